#include "DvPPDLineEditor.h"

#include <algorithm>

namespace {

bool HoldsLineBreak(const QByteArray& line)
{
    return line.contains('\n') || line.contains('\r');
}

} // namespace

int DvPPDLineEditor::Replace(const QByteArray& oldLine, const QByteArray& newLine)
{
    if (oldLine.isEmpty() || newLine.isEmpty() || HoldsLineBreak(oldLine) || HoldsLineBreak(newLine))
        return 0;
    if (!m_text.contains(oldLine))
        return 0;

    QByteArray out;
    out.reserve(m_text.size() + 64);
    int replaced = 0;
    int start = 0;
    const int size = m_text.size();
    while (start < size) {
        int end = m_text.indexOf('\n', start);
        const bool lastLine = end < 0;
        if (lastLine)
            end = size;
        // The line's own bytes: without its LF and the CR before it.
        int contentEnd = end;
        if (!lastLine && contentEnd > start && m_text.at(contentEnd - 1) == '\r')
            --contentEnd;
        const int length = contentEnd - start;
        if (length == oldLine.size() && std::equal(oldLine.constBegin(), oldLine.constEnd(), m_text.constData() + start)) {
            out += newLine;
            out.append(m_text.constData() + contentEnd, end - contentEnd);
            ++replaced;
        } else {
            out.append(m_text.constData() + start, end - start);
        }
        if (!lastLine)
            out += '\n';
        start = end + 1;
    }
    if (replaced > 0)
        m_text = out;
    return replaced;
}

QByteArray PPDNumberLine(const char* key, int value)
{
    return QByteArray("*") + key + ':' + QByteArray::number(value);
}

QByteArray PPDTextLine(const char* key, const QByteArray& text)
{
    if (text.contains('"') || HoldsLineBreak(text))
        return QByteArray();
    return QByteArray("*") + key + ":\"" + text + '"';
}
