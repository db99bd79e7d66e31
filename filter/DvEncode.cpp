#include "DvEncode.h"

#include <pwd.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "DvUtil.h"

namespace {

const char kAtLine[] = "@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@\n";  // 43

char (MagRecords::*const kTracks[3])[MAG_TRACK_TEXT_LEN] = {
    &MagRecords::Track1, &MagRecords::Track2, &MagRecords::Track3};

// True when the user exists; its uid goes to uid.
bool LookUpUser(const std::string& name, uid_t& uid)
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd pw;
    struct passwd* found = nullptr;
    if (getpwnam_r(name.c_str(), &pw, buf.data(), buf.size(), &found) != 0 || found == nullptr)
        return false;
    uid = found->pw_uid;
    return true;
}

std::string Text(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Text(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// A segment was there and its records are not used: one line to CUPS, as
// the job's log alone reaches no administrator.
void NotUsed(const std::string& why)
{
    hDebugPrint("OpenSharedMem::segment not used: %s\n", why.c_str());
    std::fprintf(stderr, "WARNING: Stripe data not used: %s; the cards of this job carry no stripe data.\n",
                 why.c_str());
}

} // namespace

DvEncode::DvEncode()
    : DvEncode(DefaultKey())
{
}

DvEncode::DvEncode(key_t key)
    : m_key(key), m_shmId(-1), m_shmAddr(nullptr), m_removed(false), m_mode(0600)
{
    ReadMagDataSharedMem();
}

DvEncode::~DvEncode()
{
    if (m_shmAddr != nullptr)
        CloseSharedMem(m_shmAddr);
    DropRecords();
}

key_t DvEncode::DefaultKey()
{
    // Another key keeps runs that share the machine (tests, several
    // schedulers) out of each other's segment.
    const char* text = std::getenv("DV_MAGWRITER_KEY");
    if (text != nullptr && *text != '\0') {
        char* end = nullptr;
        errno = 0;
        const long long key = std::strtoll(text, &end, 0);
        // IPC_PRIVATE (0) would be a new segment nobody else can find.
        if (errno == 0 && *end == '\0' && key > 0 && key <= 0x7FFFFFFF)
            return static_cast<key_t>(key);
        hDebugPrint("OpenSharedMem::DV_MAGWRITER_KEY %s is not a key, the writer's own is used\n", text);
    }
    return ftok("/dev/null", 'G');
}

std::string DvEncode::WriterUser()
{
    const char* user = std::getenv("DV_MAGWRITER_USER");
    return user != nullptr ? std::string(user) : std::string();
}

void DvEncode::ReadMagDataSharedMem()
{
    m_shmAddr = OpenSharedMem();
}

// The writer's existing segment, when it may be read; -1 otherwise, and then
// CUPS has been told why.
int DvEncode::FindSegment()
{
    int id = shmget(m_key, 0, 0);
    if (id < 0) {
        hDebugPrint("OpenSharedMem::shmget of the existing segment failed: %s\n", std::strerror(errno));
        return -1;
    }
    struct shmid_ds ds;
    if (shmctl(id, IPC_STAT, &ds) != 0) {
        const int error = errno;
        hDebugPrint("OpenSharedMem::segment state unreadable: %s\n", std::strerror(error));
        // Nothing of it can be read; it is still removed where that is
        // allowed, so that its records reach no later job.
        TakeRecords(id, nullptr, false);
        NotUsed(Text("the filter may not read the stripe-data segment (key 0x%08x): %s", static_cast<unsigned>(m_key),
                     std::strerror(error)));
        return -1;
    }
    const std::string user = WriterUser();
    if (!user.empty()) {
        uid_t writer = 0;
        if (!LookUpUser(user, writer)) {
            NotUsed(Text("DV_MAGWRITER_USER names no user of this machine (%s)", user.c_str()));
            return -1;
        }
        if (ds.shm_perm.uid != writer) {
            NotUsed(Text("the stripe-data segment (key 0x%08x) belongs to uid %u, not to %s (DV_MAGWRITER_USER)",
                         static_cast<unsigned>(m_key), static_cast<unsigned>(ds.shm_perm.uid), user.c_str()));
            return -1;
        }
    }
    if (ds.shm_segsz < MAG_SEGMENT_SIZE) {
        NotUsed(Text("the stripe-data segment (key 0x%08x) has %zu bytes, not %zu", static_cast<unsigned>(m_key),
                     static_cast<size_t>(ds.shm_segsz), MAG_SEGMENT_SIZE));
        return -1;
    }
    m_mode = ds.shm_perm.mode & 0777;
    return id;
}

void* DvEncode::OpenSharedMem()
{
    hDebugPrint("OpenSharedMem\n");
    if (m_key == static_cast<key_t>(-1)) {
        hDebugPrint("OpenSharedMem::no key: %s\n", std::strerror(errno));
        hDebugPrint("OpenSharedMem::shmat FAiled NULL REturned\n");
        return nullptr;
    }

    // A segment of the filter's own is readable and writable by its user only.
    int id = shmget(m_key, MAG_SEGMENT_SIZE, IPC_CREAT | IPC_EXCL | 0600);
    const bool writers = id < 0 && errno == EEXIST;
    if (writers) {
        hDebugPrint("OpenSharedMem::already exists retry\n");
        id = FindSegment();
    } else if (id >= 0) {
        hDebugPrint("OpenSharedMem::already does not exists retry\n");
    } else {
        hDebugPrint("OpenSharedMem::shmget failed: %s\n", std::strerror(errno));
    }

    if (id < 0) {
        hDebugPrint("OpenSharedMem::shmat FAiled NULL REturned\n");
        return nullptr;
    }

    hDebugPrint("OpenSharedMem::shmget Successes\n");
    m_shmId = id;
    bool writable = true;
    void* address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1) && errno == EACCES) {
        // Readable only: the records may still be taken if the segment can
        // be removed.
        writable = false;
        address = shmat(id, nullptr, SHM_RDONLY);
    }
    const int attachError = errno;
    if (address == reinterpret_cast<void*>(-1)) {
        hDebugPrint("OpenSharedMem::shmat FAiled NULL\n");
        address = nullptr;
    }
    if (address == nullptr) {
        // Removed unread where that is allowed, so that its records reach
        // no later job; they reach this one neither.
        TakeRecords(id, nullptr, false);
        if (writers)
            NotUsed(Text("the filter may not read the stripe-data segment (key 0x%08x, mode %04o): %s",
                         static_cast<unsigned>(m_key), m_mode, std::strerror(attachError)));
    } else if (!TakeRecords(id, address, writable)) {
        // Left as it is for the next job, so nothing of it may be used: the
        // records would be taken again.
        NotUsed(Text("the filter may neither remove nor clear the stripe-data segment (key 0x%08x)",
                     static_cast<unsigned>(m_key)));
        shmdt(address);
        address = nullptr;
    }
    hDebugPrint("OpenSharedMem::Returned Memory\n");
    return address;
}

bool DvEncode::TakeRecords(int id, void* address, bool writable)
{
    const size_t bytes = MAG_RECORD_COUNT * MAG_RECORD_SIZE;
    if (address != nullptr) {
        m_records.reset(new MagRecords[MAG_RECORD_COUNT]);
        std::memcpy(m_records.get(), address, bytes);
    }
    // Removed now, it lives only as long as this attachment: neither an early
    // exit nor a crash can leave this job's data for the next job, and the
    // key is free for the next job's writer at once.
    if (shmctl(id, IPC_RMID, nullptr) == 0) {
        m_removed = true;
    } else {
        hDebugPrint("OpenSharedMem::segment not removed: %s\n", std::strerror(errno));
    }
    // Cleared as well: a segment of the writer's user stays when the removal
    // is not ours to make, and a writer may still be attached to a removed
    // one. The next job finds no record in it.
    bool cleared = false;
    if (address != nullptr && writable) {
        std::memset(address, 0, bytes);
        cleared = true;
        hDebugPrint("OpenSharedMem::records taken and cleared in the segment\n");
    }
    if (m_removed || cleared)
        return address != nullptr;

    DropRecords();
    hDebugPrint("OpenSharedMem::segment can be neither removed nor cleared, no stripe data taken\n");
    return false;
}

void DvEncode::DropRecords()
{
    if (m_records != nullptr)
        explicit_bzero(m_records.get(), MAG_RECORD_COUNT * MAG_RECORD_SIZE);
    m_records.reset();
}

int DvEncode::GetEncodingData(int page, MagRecords* out)
{
    if (m_records == nullptr || out == nullptr || page < 1 || page > MAG_LAST_PAGE)
        return 0;

    const MagRecords& rec = m_records[static_cast<size_t>(page)];

    if (rec.PageNo != page) {
        hDebugPrint("GetEncodingData :: Else Page No is :: %d :: m[PageNo] is %d\n", page, rec.PageNo);
        hDebugPrint("GetEncodingData::No MagEncoding Data is found for Page No %d\n", page);
        return 0;
    }

    hDebugPrint("GetEncodingData::MagEncoding Data is Found, Page No is :: %d :: m[PageNo] is %d\n",
                page, rec.PageNo);
    int count = 0;
    try {
        size_t lengths[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i) {
            const char* src = rec.*kTracks[i];
            char* dst = out->*kTracks[i];
            std::memset(dst, 0, MAG_TRACK_TEXT_LEN);
            if (src[0] != '\0') {
                // Drop the marker; at most 255 characters, whatever the writer left.
                lengths[i] = strnlen(src + 1, MAG_TRACK_TEXT_LEN - 1);
                std::memcpy(dst, src + 1, lengths[i]);
                ++count;
                hDebugPrint("MagData %d::%zu characters\n", i + 1, lengths[i]);
            } else {
                hDebugPrint("MagData %d:: NULL\n", i + 1);
            }
        }
        hDebugPrint("%s", kAtLine);
        hDebugPrint("~~Data is %zu, %zu, %zu characters\n", lengths[0], lengths[1], lengths[2]);
        hDebugPrint("%s", kAtLine);
    } catch (...) {
        hDebugPrint("Mag Exception while processing page %d\n", page);
    }
    return count;
}

void DvEncode::DetachMagDataShredMem()
{
    CloseSharedMem(m_shmAddr);
}

void DvEncode::CloseSharedMem(void* address)
{
    if (address == nullptr)
        return;
    if (address == m_shmAddr)
        DropRecords();
    errno = 0;
    shmdt(address);
    hDebugPrint("The Staus of the shmdt is %s\n", std::strerror(errno));
    if (!m_removed && m_shmId >= 0) {
        errno = 0;
        shmctl(m_shmId, IPC_RMID, nullptr);
        hDebugPrint("The Staus of the shmctl is %s\n", std::strerror(errno));
    } else {
        hDebugPrint("The Staus of the shmctl is %s\n", "removed when attached");
    }
    if (address == m_shmAddr)
        m_shmAddr = nullptr;
    m_shmId = -1;
}
