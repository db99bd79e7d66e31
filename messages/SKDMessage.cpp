/*
 * Turns printer answers into TinyXML trees, and composed trees back into text for a caller's
 * buffer or a file. On the way in, AnswerText narrows the wide answer and ParseAnswer builds the
 * tree and finds its root. On the way out, StartDocument begins a tree, the caller fills it, and
 * the hand-over functions copy what PrintInto prints. Debug copies first pass OpenDebugCopy, which
 * decides whether the target may be written. The caller owns the document, and a returned root is
 * valid only while that document holds it.
 */
#include "SKDMessage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "DvPaths.h"

namespace Serak {
namespace {

// Zero bytes put behind a text before it is parsed; more than the longest
// UTF-8 sequence TinyXML steps over.
const size_t kParsePadding = 8;

// Bytes of one wide character: itself up to 0xFF, else its UTF-8 form.
// Returns 0 for a value that is no character at all.
size_t EncodeWide(wchar_t wc, char (&out)[4])
{
    // The cast turns a negative wchar_t into a large value, which falls through the range tests to
    // the 0 return.
    const uint32_t c = static_cast<uint32_t>(wc);
    if (c <= 0xFF) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    // The three bytes carry 4, 6 and 6 bits: 0x20AC gives 0xE2, 0x82, 0xAC.
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    if (c <= 0x10FFFF) {
        out[0] = static_cast<char>(0xF0 | (c >> 18));
        out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[3] = static_cast<char>(0x80 | (c & 0x3F));
        return 4;
    }
    return 0;
}

bool PrintInto(const TiXmlDocument& doc, std::string& text)
{
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    printer.SetLineBreak("\n");
    bool ok = doc.Accept(&printer);
    text = printer.Str();
    return ok;
}

// Opens a debug copy in the scratch folder for writing, refusing links,
// FIFOs, devices and files of other users. -1 when the copy is skipped.
int OpenDebugCopy(const char* fileName)
{
    if (fileName == nullptr || fileName[0] == '\0' || std::strchr(fileName, '/') != nullptr)
        return -1;
    const std::string path = DvPaths::Join(DvPaths::TmpDir(), fileName);
    // Without O_TRUNC the open leaves existing content alone, so a file that fails the checks
    // below is not emptied. O_NONBLOCK keeps a FIFO without a reader from hanging the call.
    int fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat st;
    // fstat examines the file that was really opened, not whatever the path names by now.
    // ftruncate has to stay last: the chain stops at the first failed check, so only a file that
    // passed them is emptied.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || st.st_nlink != 1
        || ftruncate(fd, 0) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

size_t WideToBytes(const wchar_t* src, size_t wideLen, char* dst, size_t dstCap)
{
    if (dst == nullptr || dstCap == 0)
        return 0;
    size_t used = 0;
    if (src != nullptr) {
        for (size_t i = 0; i < wideLen && src[i] != L'\0'; ++i) {
            char bytes[4];
            size_t n = EncodeWide(src[i], bytes);
            // One byte stays reserved for the terminator, and a sequence is never split. With
            // dstCap 4, "ab" followed by 0x20AC stops after "ab", since 2 + 3 exceeds 3.
            if (used + n > dstCap - 1)
                break;
            std::memcpy(dst + used, bytes, n);
            used += n;
        }
    }
    dst[used] = '\0';
    return used;
}

size_t BytesToWide(const char* src, size_t srcLen, wchar_t* dst, size_t dstCap)
{
    if (dst == nullptr || dstCap == 0)
        return 0;
    size_t used = 0;
    if (src != nullptr) {
        // The step through unsigned char prevents sign extension: where char is signed, byte 0xC3
        // would otherwise widen to a negative value.
        for (size_t i = 0; i < srcLen && src[i] != '\0' && used < dstCap - 1; ++i)
            dst[used++] = static_cast<wchar_t>(static_cast<unsigned char>(src[i]));
    }
    dst[used] = L'\0';
    return used;
}

std::string AnswerText(const wchar_t* answer, long length)
{
    std::string text;
    if (answer == nullptr || length <= 0)
        return text;
    for (long i = 0; i < length && answer[i] != L'\0'; ++i) {
        char bytes[4];
        size_t n = EncodeWide(answer[i], bytes);
        text.append(bytes, n);
    }
    return text;
}

TiXmlElement* ParseAnswer(TiXmlDocument& doc, const char* text,
                          const char* rootName, const char* altRootName)
{
    if (text == nullptr || rootName == nullptr)
        return nullptr;
    // TinyXML steps over a whole UTF-8 sequence once it sees its lead byte,
    // even when the text ends inside it, and reads on behind the terminator.
    // Zero bytes behind the text stop it there: what follows the answer in
    // the caller's buffer never gets into the document.
    std::string padded(text);
    padded.append(kParsePadding, '\0');
    doc.Parse(padded.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    TiXmlHandle handle(&doc);
    TiXmlElement* root = handle.FirstChildElement(rootName).ToElement();
    if (root == nullptr && altRootName != nullptr)
        root = handle.FirstChildElement(altRootName).ToElement();
    return root;
}

TiXmlElement* ParseWideAnswer(TiXmlDocument& doc, const wchar_t* answer, long length,
                              const char* rootName, const char* altRootName)
{
    const std::string text = AnswerText(answer, length);
    return ParseAnswer(doc, text.c_str(), rootName, altRootName);
}

TiXmlElement* StartDocument(TiXmlDocument& doc, const char* rootName)
{
    // LinkEndChild gives the node to the document, which deletes it later. The declaration is
    // linked first so that it prints ahead of the root; it is already in `doc` when a null name
    // returns null.
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    if (rootName == nullptr)
        return nullptr;
    TiXmlElement* root = new TiXmlElement(rootName);
    doc.LinkEndChild(root);
    return root;
}

std::string PrintDocument(const TiXmlDocument& doc)
{
    std::string text;
    PrintInto(doc, text);
    return text;
}

bool HandOverWide(const TiXmlDocument& doc, wchar_t* out, long capacity)
{
    if (out == nullptr || capacity < 1)
        return false;
    std::string text;
    bool printed = PrintInto(doc, text);
    size_t n = BytesToWide(text.data(), text.size(), out, static_cast<size_t>(capacity));
    return printed && n == text.size();
}

bool HandOverNarrow(const TiXmlDocument& doc, char* out, long capacity)
{
    if (out == nullptr || capacity < 1)
        return false;
    std::string text;
    bool printed = PrintInto(doc, text);
    size_t n = text.size();
    // The cut leaves room for the terminator: a 12-byte text with capacity 10 copies 9 bytes, puts
    // the zero at out[9] and returns false.
    if (n > static_cast<size_t>(capacity) - 1)
        n = static_cast<size_t>(capacity) - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return printed && n == text.size();
}

bool WriteDebugCopy(const char* fileName, const char* data, size_t len)
{
    if (data == nullptr && len > 0)
        return false;
    int fd = OpenDebugCopy(fileName);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < len) {
        // write may take only part of the data, so `done` advances by what was taken. An
        // interrupted call is repeated; another error leaves `done` short of `len`.
        ssize_t n = write(fd, data + done, len - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    bool ok = close(fd) == 0 && done == len;
    return ok;
}

bool WriteDocumentCopy(const TiXmlDocument& doc, const char* fileName)
{
    int fd = OpenDebugCopy(fileName);
    if (fd < 0)
        return false;
    // Once fdopen succeeds the stream owns `fd` and fclose closes it, so only the failure path
    // closes `fd` directly.
    FILE* file = fdopen(fd, "w");
    if (file == nullptr) {
        close(fd);
        return false;
    }
    doc.Print(file);
    bool ok = std::ferror(file) == 0;
    // fclose flushes what is still buffered, so a late write error shows up here. It stands first
    // in the condition so that it also runs after an earlier error.
    return std::fclose(file) == 0 && ok;
}

bool SaveDocument(const TiXmlDocument& doc, const char* path)
{
    if (path == nullptr)
        return false;
    return doc.SaveFile(path);
}

} // namespace Serak
