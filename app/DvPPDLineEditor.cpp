/*
 * Swaps whole lines in PPD text held as raw bytes and builds the lines to swap; a text that cannot
 * be quoted gives a null line, which Replace turns down without touching the text.
 */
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
    // A hit here may still be part of a longer line, so the loop below compares line by line.
    if (!m_text.contains(oldLine))
        return 0;

    QByteArray out;
    out.reserve(m_text.size() + 64);
    int replaced = 0;
    int start = 0;
    const int size = m_text.size();
    while (start < size) {
        // A line ends at LF, CR LF or a lone CR; the end is kept as it is.
        int contentEnd = start;
        while (contentEnd < size && m_text.at(contentEnd) != '\n' && m_text.at(contentEnd) != '\r')
            ++contentEnd;
        int end = contentEnd;
        // For "A\r\nB" contentEnd is 1 and end becomes 3; a last line without a break keeps end at
        // size, which ends the loop.
        if (end < size)
            end += (m_text.at(end) == '\r' && end + 1 < size && m_text.at(end + 1) == '\n') ? 2 : 1;
        const int length = contentEnd - start;
        // The length test comes first so that std::equal stays inside this line.
        if (length == oldLine.size() && std::equal(oldLine.constBegin(), oldLine.constEnd(), m_text.constData() + start)) {
            out += newLine;
            ++replaced;
        } else {
            out.append(m_text.constData() + start, length);
        }
        out.append(m_text.constData() + contentEnd, end - contentEnd);
        start = end;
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
