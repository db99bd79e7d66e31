// Magnetic-stripe data of the job's pages, read from the System V shared-memory
// segment that the magnetic-data writer fills before the filter starts.
//
// Segment: key ftok("/dev/null", 'G'), 102400 bytes, an array of 772-byte
// records; record N (at N x 772) belongs to page N (pages start at 1):
//   0   int32 page number (machine byte order), valid only when it equals N
//   4   track 1 text, 256 bytes, NUL-terminated
//   260 track 2 text
//   516 track 3 text
// A non-empty track text starts with a marker character that is not data.
//
// The records are taken when the segment is attached: copied into the
// filter's own memory, which every read of the job uses, and cleared in the
// segment (page numbers and tracks zeroed) besides the removal. So no way a
// job ends (a crash included) leaves them for the next job, also where the
// writer's user owns the segment and the filter may not remove it. A segment
// the filter can neither remove nor clear gives nothing. Each segment that is
// there but not used (unreadable, of the wrong size or owner) gives one
// WARNING line to CUPS that says why.
//
// The writer's user: when the environment variable DV_MAGWRITER_USER names a
// user, a segment owned by anyone else is ignored; DV_MAGWRITER_KEY gives
// the writer's key when it is not the usual one. Track data never reach the
// log; only their lengths do.
#ifndef DVENCODE_H
#define DVENCODE_H

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>

#include "CardSetup.h"

constexpr size_t MAG_SEGMENT_SIZE = 102400;
constexpr size_t MAG_RECORD_SIZE = 772;
constexpr size_t MAG_RECORD_COUNT = MAG_SEGMENT_SIZE / MAG_RECORD_SIZE;   // 132
constexpr int MAG_LAST_PAGE = static_cast<int>(MAG_RECORD_COUNT) - 1;  // 131

static_assert(sizeof(MagRecords) == MAG_RECORD_SIZE, "a segment record is one MagRecords");

class DvEncode {
public:
    // Attaches the writer's segment (or an empty one of the filter's own).
    DvEncode();
    // The same on another key; tests use keys of their own.
    explicit DvEncode(key_t key);
    // Releases the segment if it is still attached.
    ~DvEncode();

    DvEncode(const DvEncode&) = delete;
    DvEncode& operator=(const DvEncode&) = delete;

    // The writer's key: ftok("/dev/null", 'G'), or the number in
    // DV_MAGWRITER_KEY (decimal, or hexadecimal with 0x) when that is set;
    // -1 when ftok fails.
    static key_t DefaultKey();
    // The user named by DV_MAGWRITER_USER; empty when unset.
    static std::string WriterUser();

    // Finds or creates the segment, stores its id, attaches it and takes the
    // job's records; the address, or null when nothing was taken. An accepted
    // segment is marked for removal at once, so it goes away with the filter
    // however the filter ends.
    void* OpenSharedMem();

    // Copies page's tracks (without their markers) from the records taken
    // at attach into out; the number of tracks with data (0..3). 0 also when
    // there is no record for the page; out is then not written.
    int GetEncodingData(int page, MagRecords* out);

    // Detaches and removes the segment; the taken records go with it.
    void DetachMagDataShredMem();
    // The release itself; does nothing when nothing is attached.
    void CloseSharedMem(void* address);

    bool IsAttached() const { return m_shmAddr != nullptr; }

private:
    void ReadMagDataSharedMem();
    int FindSegment();
    // Copies the records of segment id, attached at address (null when it
    // could not be), then clears them there and removes it. False when
    // nothing was taken: nothing attached, or a segment that could be
    // neither removed nor cleared.
    bool TakeRecords(int id, void* address, bool writable);
    void DropRecords();

    key_t m_key;
    int m_shmId;
    void* m_shmAddr;
    bool m_removed;  // IPC_RMID already done
    unsigned m_mode; // permissions of the segment found
    // The job's records as they were at attach (pages 0..131); null when
    // nothing was taken.
    std::unique_ptr<MagRecords[]> m_records;
};

#endif
