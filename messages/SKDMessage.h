#ifndef SKDMESSAGE_H
#define SKDMESSAGE_H

// What every message class shares: taking in a printer answer, finding its
// root, and handing over a composed document.
//
// Wide text of the protocol carries one byte per wide character (a byte
// 0xC3 is the wide character 0xC3). The conversions here work byte-wise and
// do not depend on the process locale, so a byte of 0x80 or above survives
// the round trip instead of failing the whole text as the plain C locale's
// wcstombs/mbstowcs would.

#include <cstddef>
#include <string>

#include <tinyxml.h>

namespace Serak {

// ---- wide/narrow conversions -------------------------------------------

// Narrows at most `wideLen` wide characters (stopping early at a zero) into
// `dst`, which holds `dstCap` bytes and is always terminated when dstCap > 0.
// A character up to 0xFF becomes that byte; a larger one is written as its
// UTF-8 sequence (only when the whole sequence fits). Returns the bytes
// written, without the terminator.
size_t WideToBytes(const wchar_t* src, size_t wideLen, char* dst, size_t dstCap);

// Widens at most `srcLen` bytes (stopping early at a zero byte) into `dst`,
// which holds `dstCap` wide characters and is always terminated when
// dstCap > 0; each byte becomes one wide character of the same value.
// Returns the wide characters written, without the terminator.
size_t BytesToWide(const char* src, size_t srcLen, wchar_t* dst, size_t dstCap);

// ---- intake of answers -------------------------------------------------

// The narrow text of a wide answer of `length` characters (stopping at a
// zero). A null answer or a length of 0 or less gives an empty text.
std::string AnswerText(const wchar_t* answer, long length);

// Parses `text` into `doc` and returns the first top-level element named
// `rootName`, else (when given) the first named `altRootName`; null when the
// text does not parse or has neither root.
TiXmlElement* ParseAnswer(TiXmlDocument& doc, const char* text,
                          const char* rootName, const char* altRootName = nullptr);

// The same for a wide answer of `length` characters.
TiXmlElement* ParseWideAnswer(TiXmlDocument& doc, const wchar_t* answer, long length,
                              const char* rootName, const char* altRootName = nullptr);

// ---- composing and hand-over -------------------------------------------

// Adds the declaration (version "1.0", encoding "UTF-8") and the root
// element named `rootName` to `doc`; returns the root.
TiXmlElement* StartDocument(TiXmlDocument& doc, const char* rootName);

// Prints `doc` with four-space indentation and "\n" line breaks.
std::string PrintDocument(const TiXmlDocument& doc);

// Hands the printed document over into the caller's wide buffer of
// `capacity` wide characters (terminator included). False for a null buffer
// or a capacity below 1; false too when the document does not fit, the
// buffer then holding the part that fits. The buffer is always terminated
// when it has room for one character.
bool HandOverWide(const TiXmlDocument& doc, wchar_t* out, long capacity);

// The same for a narrow buffer of `capacity` bytes.
bool HandOverNarrow(const TiXmlDocument& doc, char* out, long capacity);

// Writes a debug copy named `fileName` in DvPaths::TmpDir(). The file is
// opened without following a symbolic link and without blocking, created
// with mode 0600, and used only when it is a regular file owned by the
// current user; it is then truncated and written. Anything else skips the
// copy. Returns whether the copy was written whole.
bool WriteDebugCopy(const char* fileName, const char* data, size_t len);

// Writes `doc` as a debug copy named `fileName` in DvPaths::TmpDir(),
// through TinyXML's file printer, with the same care as WriteDebugCopy.
bool WriteDocumentCopy(const TiXmlDocument& doc, const char* fileName);

// Writes `doc` to `path` (the saveJob form with a file path); false for a
// null path or when TinyXML cannot write it.
bool SaveDocument(const TiXmlDocument& doc, const char* path);

} // namespace Serak

#endif
