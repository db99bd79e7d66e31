/*
 * Installs two kinds of file: a queue's PPD, handed to the CUPS scheduler, and a panel bitmap,
 * written straight into the images folder. DvClassifyDestination comes first, since it turns a
 * path into a kind and fills in the names the install functions use. DvCheckPanelBitmap judges
 * bitmap bytes on its own, and DvInstallPanelBitmap does not repeat that check, so the caller must
 * run it before. A PPD is compared with the queue's present one before it is sent. The check and
 * install functions return an empty string on success and the reason otherwise.
 */
#include "RootCopyJobs.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The scheduler's PPD calls are deprecated but are the reader CUPS ships.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/cups.h>
#include <cups/ppd.h>

#include "DvBitmaputil.h"
#include "DvPPDConfig.h"
#include "DvPaths.h"
#include "PrinterContext.h"
#include "RootCopySource.h"

namespace {

using Clock = std::chrono::steady_clock;

bool EndsWith(const std::string& text, const std::string& tail)
{
    // The size test must come first, or the subtraction would wrap for a short text.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A fresh name for a new file that no accepted destination can have (those
// never start with '.').
std::string TemporaryName()
{
    unsigned char random[8] = {};
    // A failed or short read falls back to clock bytes. The name only has to be unused, and O_EXCL
    // at the create turns a clash into an error.
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        const auto now = Clock::now().time_since_epoch().count();
        std::memcpy(random, &now, sizeof random < sizeof now ? sizeof random : sizeof now);
    }
    char name[32];
    // The prefix has 12 characters and the bytes give 16 digits, so 29 bytes with the terminator
    // fit into 32.
    std::snprintf(name, sizeof name, ".dvrootcopy.%02x%02x%02x%02x%02x%02x%02x%02x", random[0], random[1],
                  random[2], random[3], random[4], random[5], random[6], random[7]);
    return name;
}

// The values of every line of a keyword, in file order.
std::vector<std::string> Values(ppd_file_t* ppd, const char* keyword)
{
    std::vector<std::string> values;
    // ppdFindNextAttr goes on from the position kept in ppd, so no other search on it may come
    // between. A line without a value is kept as "" and still counts in comparisons.
    for (ppd_attr_t* a = ppdFindAttr(ppd, keyword, nullptr); a != nullptr; a = ppdFindNextAttr(ppd, keyword, nullptr))
        values.push_back(a->value != nullptr ? a->value : "");
    return values;
}

// What is compared between the queue's present PPD and the new one, copied into strings because
// ppdClose frees the originals.
struct PPDFacts {
    bool opened = false;
    std::string pcFileName;
    bool driver = false;
    std::vector<std::string> filters;
    std::vector<std::string> filters2;
};

PPDFacts ReadPPD(const std::string& path)
{
    PPDFacts facts;
    ppd_file_t* ppd = ppdOpenFile(path.c_str());
    if (ppd == nullptr)
        return facts;
    facts.opened = true;
    facts.pcFileName = ppd->pcfilename != nullptr ? ppd->pcfilename : "";
    // A model number above 0 marks the PPD as one of this driver's.
    facts.driver = DvDriverModelFromPCFileName(ppd->pcfilename) > 0;
    facts.filters = Values(ppd, "cupsFilter");
    facts.filters2 = Values(ppd, "cupsFilter2");
    ppdClose(ppd);
    return facts;
}

// How often a wait on the scheduler looks at the deadline: libcups waits its
// whole time-out before asking whether to go on.
const double kCheckSeconds = 0.1;

// Whether the file at path holds exactly bytes.
bool Holds(const std::string& path, const std::vector<unsigned char>& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // One byte more than expected, so that a longer file shows: for 100 bytes the buffer takes
    // 101, and a file of 150 ends with got at 101, not 100.
    std::vector<unsigned char> seen(bytes.size() + 1);
    size_t got = 0;
    ssize_t n;
    while (got < seen.size() && (n = read(fd, seen.data() + got, seen.size() - got)) != 0) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    return got == bytes.size() && std::equal(bytes.begin(), bytes.end(), seen.begin());
}

// One connection to the scheduler for a whole request, with one deadline.
class Scheduler {
public:
    // The deadline is set before connecting, so the time spent there comes off what the requests
    // have left.
    explicit Scheduler(double seconds)
        : m_deadline(Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)))
    {
        // Less than a millisecond, such as 0.0005 seconds, becomes 0 and leaves the object
        // unconnected. Callers must check Connected before sending a request.
        const int ms = static_cast<int>(seconds * 1000);
        if (ms <= 0)
            return;
        m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, ms, nullptr);
        // libcups keeps this pointer for its callback, so the object must stay where it is;
        // copying is deleted below.
        if (m_http != nullptr)
            httpSetTimeout(m_http, kCheckSeconds, &Scheduler::KeepWaiting, this);
    }
    ~Scheduler()
    {
        if (m_http != nullptr)
            httpClose(m_http);
    }
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    bool Late() const { return Clock::now() >= m_deadline; }
    bool Connected() const { return m_http != nullptr; }

    // Whether the queue is listed under exactly that name; its state then.
    bool Queue(const std::string& queue, ipp_pstate_t* state)
    {
        ipp_t* request = NewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, queue);
        static const char* const kWanted[] = {"printer-name", "printer-state"};
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, kWanted);
        // cupsDoRequest frees the request itself, so only the response is deleted here.
        ipp_t* response = cupsDoRequest(m_http, request, "/");
        bool listed = false;
        // The successful codes end at OK_CONFLICTING, so an answer that merely ignored some
        // attribute still passes.
        if (response != nullptr && ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING) {
            // The scheduler matches names regardless of case; the file does not.
            ipp_attribute_t* name = ippFindAttribute(response, "printer-name", IPP_TAG_NAME);
            ipp_attribute_t* st = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM);
            const char* text = name != nullptr ? ippGetString(name, 0, nullptr) : nullptr;
            if (text != nullptr && queue == text && st != nullptr) {
                listed = true;
                *state = static_cast<ipp_pstate_t>(ippGetInteger(st, 0));
            }
        }
        ippDelete(response);
        return listed;
    }

    // Sends the file as the queue's PPD; "" when the scheduler took it.
    // Without its answer by the deadline, the queue's PPD file itself tells
    // whether it was taken: the scheduler may yet take it after the reply.
    std::string ReplacePPD(const std::string& queue, const std::string& file, const std::string& destination,
                           const std::vector<unsigned char>& bytes)
    {
        ipp_t* request = NewRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER, queue);
        ipp_t* response = cupsDoFileRequest(m_http, request, "/admin/", file.c_str());
        std::string why;
        // Without a response the status comes from what libcups recorded about the failure.
        const ipp_status_t status = response != nullptr ? ippGetStatusCode(response) : cupsLastError();
        // Before the deadline a failure is reported with libcups' own text. After it the file on
        // disk decides, and matching bytes count as success.
        if (status > IPP_STATUS_OK_CONFLICTING) {
            if (!Late())
                why = std::string("scheduler refused the PPD: ") + cupsLastErrorString();
            else if (!Holds(destination, bytes))
                why = "scheduler did not answer in time; it may still install the new PPD";
        }
        ippDelete(response);
        return why;
    }

private:
    ipp_t* NewRequest(ipp_op_t op, const std::string& queue) const
    {
        ipp_t* request = ippNewRequest(op);
        char uri[HTTP_MAX_URI];
        // The queue name is escaped while the URI is built, so a character such as # stays part of
        // the name. "localhost" only names the printer; the connection itself goes to
        // cupsServer().
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                         queue.c_str());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        return request;
    }

    // Called when kCheckSeconds pass without data; 1 waits on, 0 gives up. A silent scheduler is
    // thus dropped about a tenth of a second after the deadline at the latest.
    static int KeepWaiting(http_t*, void* self)
    {
        return Clock::now() < static_cast<Scheduler*>(self)->m_deadline ? 1 : 0;
    }

    Clock::time_point m_deadline;
    http_t* m_http = nullptr;
};

// A private copy of bytes in the service's own folder; removed when it goes.
class PrivateCopy {
public:
    PrivateCopy(const std::string& dir, const std::vector<unsigned char>& bytes)
    {
        std::string path = DvPaths::Join(dir, "ppd.XXXXXX");
        // Replaces the XXXXXX in place, so path names the file only after this call. The file is
        // created new, with access for its owner alone.
        const int fd = mkostemp(&path[0], O_CLOEXEC);
        if (fd < 0)
            return;
        // Set as soon as the file exists, so that the destructor removes it even when the write
        // below fails.
        m_path = path;
        const bool written = DvWriteAll(fd, bytes.data(), bytes.size());
        // close stands first so that it runs after a failed write too; its own error also spoils
        // the copy.
        m_ok = close(fd) == 0 && written;
    }
    ~PrivateCopy()
    {
        if (!m_path.empty())
            unlink(m_path.c_str());
    }
    // A second owner of the same path would remove the file while the first still needs it.
    PrivateCopy(const PrivateCopy&) = delete;
    PrivateCopy& operator=(const PrivateCopy&) = delete;

    bool Ok() const { return m_ok; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    bool m_ok = false;
};

} // namespace

DvDestination DvClassifyDestination(const std::string& path)
{
    DvDestination d;
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return d;
    const std::string name = path.substr(slash + 1);
    static const std::string kPPD = ".ppd";
    // A bare ".ppd" is left out because it would give an empty queue name.
    if (EndsWith(name, kPPD) && name.size() > kPPD.size()) {
        const std::string queue = name.substr(0, name.size() - kPPD.size());
        // The path is rebuilt from the queue name and compared whole, so the same file reached by
        // another spelling, say with a doubled slash, stays None.
        if (IsUsableQueueName(queue) && path == QueuePPDPath(queue)) {
            d.kind = DvDestinationKind::QueuePPD;
            d.queue = queue;
        }
    } else if (DvIsPanelBitmapName(name) && path == DvImagesDir() + name) {
        d.kind = DvDestinationKind::PanelBitmap;
    }
    if (d.kind != DvDestinationKind::None) {
        d.path = path;
        d.name = name;
    }
    return d;
}

std::string DvCheckPanelBitmap(const std::vector<unsigned char>& bytes)
{
    DvBmpInfo info;
    const char* why = nullptr;
    // Fills info, which is read below only after success.
    if (!DvCheckBmpHeaders(bytes.data(), bytes.size(), &info, &why))
        return std::string("not a BMP file the driver reads (") + (why != nullptr ? why : "bad headers") + ")";
    if (info.bitsPerPixel != 1 && info.bitsPerPixel != 24)
        return "not a 1-bit or 24-bit bitmap";
    return std::string();
}

std::string DvInstallPanelBitmap(const DvDestination& destination, const std::vector<unsigned char>& bytes)
{
    // Create, rename and unlink all go through this descriptor, so they hit the same folder even
    // if its path changes meanwhile.
    const int dir = ::open(DvImagesDir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return "images folder cannot be opened";
    const std::string temporary = TemporaryName();
    // O_EXCL refuses a name that exists already, a symbolic link included, so nothing is
    // overwritten here.
    const int fd = openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        close(dir);
        return "cannot create a file in the images folder";
    }
    // Not narrowed by the service's umask.
    bool ok = fchmod(fd, 0644) == 0 && DvWriteAll(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
    // close comes first in the expression so that the descriptor is released after an earlier
    // failure as well.
    ok = close(fd) == 0 && ok;
    // The rename replaces the old bitmap in one step, so a reader finds either the old or the new
    // one whole. The fsync before it has put the data on disk by then.
    ok = ok && renameat(dir, temporary.c_str(), dir, destination.name.c_str()) == 0;
    // After a successful rename the temporary name is gone, so only a failure leaves something to
    // remove.
    if (!ok)
        unlinkat(dir, temporary.c_str(), 0);
    close(dir);
    return ok ? std::string() : "cannot write the bitmap into the images folder";
}

std::string DvInstallQueuePPD(const DvDestination& destination, const std::vector<unsigned char>& bytes,
                              const DvSchedulerLimits& limits)
{
    // One object serves both requests below, so they share a single deadline.
    Scheduler scheduler(limits.seconds);
    const char* const late = "scheduler did not answer in time";
    if (!scheduler.Connected())
        return scheduler.Late() ? late : "scheduler cannot be reached";
    ipp_pstate_t state = IPP_PSTATE_IDLE;
    if (!scheduler.Queue(destination.queue, &state))
        return scheduler.Late() ? late : "unknown queue";
    // Read from the installed file: a queue that is not already this driver's cannot be switched
    // to it here.
    const PPDFacts current = ReadPPD(destination.path);
    if (!current.opened || !current.driver)
        return "queue does not use this driver";

    // The PPD reader and the scheduler request both take a path, so the checks and the upload use
    // this one file. It is removed on return, after the upload has ended.
    PrivateCopy copy(limits.privateDir, bytes);
    if (!copy.Ok())
        return "cannot make a private copy";
    const PPDFacts next = ReadPPD(copy.Path());
    if (!next.opened)
        return "source is not a PPD file";
    if (next.pcFileName != current.pcFileName)
        return "source names another PCFileName";
    // The scheduler runs the programs these lines name, so they must stay the same. The order
    // counts too: the same filters listed differently are refused.
    if (next.filters != current.filters || next.filters2 != current.filters2)
        return "source names other filters";
    // The scheduler restarts a printing job when its PPD changes.
    if (state == IPP_PSTATE_PROCESSING)
        return "queue is printing; try again when it is idle";
    // The bytes go along so that a late answer can be settled against the installed file.
    return scheduler.ReplacePPD(destination.queue, copy.Path(), destination.path, bytes);
}
