#ifndef DVCUPS_H
#define DVCUPS_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// The settings program's one way into CUPS (the default server: CUPS_SERVER,
// client.conf or the local scheduler). Windows take a DvCups in their
// constructor, so tests can hand in another.

// A queue's PPD as a file this user can read. CUPS hands either a link to
// the scheduler's own file (when we may read it and the server is local) or a
// downloaded copy; whatever CUPS made is removed when the object goes.
class QueuePPD {
public:
    QueuePPD() = default;
    QueuePPD(std::string readable, std::string made);
    ~QueuePPD();
    QueuePPD(QueuePPD&& other) noexcept;
    QueuePPD& operator=(QueuePPD&& other) noexcept;
    QueuePPD(const QueuePPD&) = delete;
    QueuePPD& operator=(const QueuePPD&) = delete;

    // The file to open; empty when the PPD could not be had.
    const std::string& Path() const { return m_readable; }

private:
    void Release();
    std::string m_readable;
    std::string m_made;
};

// What readlink found at a path.
enum class LinkTarget {
    NotALink,   // a plain file (or anything else that is not a link)
    Resolved,   // buffer holds the target, NUL-terminated
    Unresolved, // no such file, or a target that does not fit the buffer
};
// Reads a link's target into buffer (size bytes, at least 2): at most size - 1
// bytes and a terminating NUL. A target that fills size - 1 bytes may have been
// cut, so it counts as unresolved. The buffer holds "" unless Resolved.
LinkTarget ReadLinkTarget(const char* path, char* buffer, std::size_t size);

class DvCups {
public:
    struct Job {
        int id;
        int state; // ipp_jstate_t: 3 pending .. 9 completed
    };

    // One CUPS option of a destination: name, value.
    using Option = std::pair<std::string, std::string>;

    struct Destination {
        std::string name;
        std::string deviceUri; // the "device-uri" option; empty when absent
        std::string instance;  // empty for the queue itself
        std::vector<Option> options; // the destination's own options, in CUPS's order
    };

    // Bytes of the path buffer a PPD link is read into.
    static const std::size_t kPPDPathSize = 1024;

    virtual ~DvCups() = default;

    // Every destination, in the order CUPS gives them; empty when CUPS cannot
    // be reached.
    virtual std::vector<Destination> Destinations();
    // The queue's PPD (cupsGetPPD2); an empty path when CUPS has none for it
    // or its link cannot be resolved within kPPDPathSize bytes.
    virtual QueuePPD FetchPPD(const std::string& queue);
    // Active jobs (pending, held, processing, stopped) of the queue, of all
    // users; -1 when CUPS answered with an error.
    virtual int ActiveJobCount(const std::string& queue);
    // Every job CUPS keeps for the queue (all users, active and finished)
    // into jobs. False when the query failed (scheduler gone, queue
    // deleted): jobs is then empty, which an empty queue is too.
    virtual bool Jobs(const std::string& queue, std::vector<Job>& jobs);
    // Submits a file to the queue under a job title with these options
    // (cupsPrintFile); the new job's id, 0 when CUPS refused it.
    virtual int PrintFile(const std::string& queue, const std::string& file, const std::string& title,
                          const std::vector<Option>& options);

    // The process's real CUPS.
    static DvCups& System();
};

#endif
