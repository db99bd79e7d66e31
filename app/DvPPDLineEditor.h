// Whole-line edits on the bytes of a PPD file. The file stays byte for byte
// as it was but for the lines replaced: no decoding, no re-encoding, zero
// bytes and line ends (LF, CR LF or a lone CR) kept.
#ifndef DV_DVPPDLINEEDITOR_H
#define DV_DVPPDLINEEDITOR_H

#include <QByteArray>

class DvPPDLineEditor {
public:
    explicit DvPPDLineEditor(QByteArray text) : m_text(std::move(text)) {}

    // Replaces every line that is exactly oldLine (its line end aside) by
    // newLine, keeping that line's end. A line that merely contains oldLine
    // ("*FrontOffset:55" for "*FrontOffset:5") is left alone. A null or
    // empty line on either side, or one holding a line break, changes
    // nothing. Returns the number of lines replaced.
    int Replace(const QByteArray& oldLine, const QByteArray& newLine);

    const QByteArray& Text() const { return m_text; }

private:
    QByteArray m_text;
};

// "*key:value" with the value as "%d".
QByteArray PPDNumberLine(const char* key, int value);
// "*key:\"text\""; a null array when the text holds a double quote, CR or
// LF, which the quoted form cannot carry (the PPD reader would take the rest
// of the file, or a following line, as part of the value).
QByteArray PPDTextLine(const char* key, const QByteArray& text);

#endif
