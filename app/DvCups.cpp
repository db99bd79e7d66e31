/*
 * Wraps the CUPS client calls and copies their results into standard containers, so the lists CUPS
 * allocates are freed before a method returns. A PPD is different: FetchPPD leaves CUPS's
 * temporary file on disk and hands its name to a QueuePPD, which unlinks it when destroyed, so the
 * caller must keep that object while it reads Path(). ReadLinkTarget decides whether the file to
 * read is the temporary one or the one it links to.
 */
#include "DvCups.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include <cups/cups.h>
#include <cups/ppd.h> // cupsGetPPD2

// cupsGetPPD2 is deprecated with the rest of the PPD API; CUPS 2 has no other
// way to a queue's PPD.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include <QtDebug>

QueuePPD::QueuePPD(std::string readable, std::string made)
    : m_readable(std::move(readable)), m_made(std::move(made))
{
}

QueuePPD::~QueuePPD()
{
    Release();
}

QueuePPD::QueuePPD(QueuePPD&& other) noexcept
    : m_readable(std::move(other.m_readable)), m_made(std::move(other.m_made))
{
    // A moved-from string may still hold its text, so both names are cleared; otherwise two
    // objects would unlink the same file.
    other.m_readable.clear();
    other.m_made.clear();
}

QueuePPD& QueuePPD::operator=(QueuePPD&& other) noexcept
{
    // Assigning an object to itself must skip Release, which would delete the file and forget its
    // name.
    if (this != &other) {
        Release();
        m_readable = std::move(other.m_readable);
        m_made = std::move(other.m_made);
        other.m_readable.clear();
        other.m_made.clear();
    }
    return *this;
}

void QueuePPD::Release()
{
    // A link is removed, never the scheduler's file it points at.
    if (!m_made.empty())
        unlink(m_made.c_str());
    m_made.clear();
    m_readable.clear();
}

LinkTarget ReadLinkTarget(const char* path, char* buffer, std::size_t size)
{
    if (buffer == nullptr || size < 2)
        return LinkTarget::Unresolved;
    buffer[0] = '\0';
    if (path == nullptr)
        return LinkTarget::Unresolved;
    // readlink writes no terminating NUL, so one byte is held back for it. With 1024 bytes it may
    // fill 1023: a target of 1022 is accepted, one of 1023 is refused.
    const ssize_t n = readlink(path, buffer, size - 1);
    if (n < 0) {
        buffer[0] = '\0';
        // EINVAL is how readlink reports a path that exists but is not a link.
        return errno == EINVAL ? LinkTarget::NotALink : LinkTarget::Unresolved;
    }
    if (static_cast<std::size_t>(n) >= size - 1) {
        buffer[0] = '\0';
        return LinkTarget::Unresolved;
    }
    buffer[n] = '\0';
    return LinkTarget::Resolved;
}

std::vector<DvCups::Destination> DvCups::Destinations()
{
    std::vector<Destination> list;
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests(&dests);
    for (int i = 0; i < count; ++i) {
        const cups_dest_t& d = dests[i];
        if (d.name == nullptr)
            continue;
        // The returned pointer leads into d's options, so the value is copied before
        // cupsFreeDests.
        const char* uri = cupsGetOption("device-uri", d.num_options, d.options);
        Destination dest{d.name, uri != nullptr ? uri : "", d.instance != nullptr ? d.instance : "", {}};
        for (int o = 0; o < d.num_options; ++o) {
            const cups_option_t& option = d.options[o];
            if (option.name != nullptr)
                dest.options.emplace_back(option.name, option.value != nullptr ? option.value : "");
        }
        list.push_back(std::move(dest));
    }
    cupsFreeDests(count, dests);
    return list;
}

QueuePPD DvCups::FetchPPD(const std::string& queue)
{
    const char* got = cupsGetPPD2(CUPS_HTTP_DEFAULT, queue.c_str());
    if (got == nullptr || got[0] == '\0')
        return QueuePPD();
    std::string made = got; // CUPS's buffer is reused by its next call
    char target[kPPDPathSize] = {0};
    switch (ReadLinkTarget(made.c_str(), target, sizeof target)) {
    case LinkTarget::Resolved:
        // The target is read, but the link is what gets removed.
        return QueuePPD(target, made);
    case LinkTarget::NotALink:
        return QueuePPD(made, made);
    case LinkTarget::Unresolved:
        break;
    }
    qDebug("PPD of %s: link %s not resolved", queue.c_str(), made.c_str());
    // The path stays empty, yet the link's name is passed on so that it is still removed.
    return QueuePPD(std::string(), made);
}

int DvCups::ActiveJobCount(const std::string& queue)
{
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs(&jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
    // An error gives a count of -1, which must not reach cupsFreeJobs as a length.
    cupsFreeJobs(count > 0 ? count : 0, jobs);
    return count;
}

bool DvCups::Jobs(const std::string& queue, std::vector<Job>& jobs)
{
    jobs.clear();
    cups_job_t* list = nullptr;
    const int count = cupsGetJobs(&list, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
    if (count < 0) {
        qDebug("Jobs of %s: %s", queue.c_str(), cupsLastErrorString());
        return false;
    }
    for (int i = 0; i < count; ++i)
        jobs.push_back({list[i].id, static_cast<int>(list[i].state)});
    cupsFreeJobs(count, list);
    return true;
}

int DvCups::PrintFile(const std::string& queue, const std::string& file, const std::string& title,
                      const std::vector<Option>& options)
{
    cups_option_t* list = nullptr;
    int count = 0;
    // cupsAddOption may move the array and returns the new count, so both are carried through the
    // loop. A repeated name replaces the earlier value.
    for (const Option& option : options)
        count = cupsAddOption(option.first.c_str(), option.second.c_str(), count, &list);
    const int job = cupsPrintFile(queue.c_str(), file.c_str(), title.c_str(), count, list);
    cupsFreeOptions(count, list);
    if (job == 0)
        qDebug("print of %s on %s refused: %s", file.c_str(), queue.c_str(), cupsLastErrorString());
    return job;
}

DvCups& DvCups::System()
{
    static DvCups cups;
    return cups;
}
