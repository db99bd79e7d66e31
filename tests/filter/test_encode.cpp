#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CardSetup.h"
#include "DvEncode.h"
#include "DvUtil.h"
#include "FilterChild.h"
#include "Files.h"
#include "SwitchUser.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The writer's side of the segment, written from the record layout alone:
// record N at N * 772; int32 page number, then three 256-byte track texts at
// 4, 260 and 516. It creates the segment itself and removes it when done.
class StripeWriter {
public:
    StripeWriter(key_t key, size_t size = 102400, int mode = 0666)
        : size_(size)
    {
        id_ = shmget(key, size, IPC_CREAT | IPC_EXCL | mode);
        if (id_ >= 0) {
            void* p = shmat(id_, nullptr, 0);
            base_ = p == reinterpret_cast<void*>(-1) ? nullptr : static_cast<char*>(p);
        }
    }
    ~StripeWriter()
    {
        if (base_ != nullptr)
            shmdt(base_);
        if (id_ >= 0)
            shmctl(id_, IPC_RMID, nullptr);  // fails harmlessly once the reader removed it
    }
    StripeWriter(const StripeWriter&) = delete;
    StripeWriter& operator=(const StripeWriter&) = delete;

    bool Ok() const { return base_ != nullptr; }
    // Done writing: the writer lets go of the segment, as it does before the filter runs.
    void Finish()
    {
        if (base_ != nullptr)
            shmdt(base_);
        base_ = nullptr;
    }
    // Done, and the segment stays for the filter when this writer goes.
    void Leave()
    {
        Finish();
        id_ = -1;
    }
    int Id() const { return id_; }

    // Track texts go in as given, marker included; empty = no data.
    void Put(int slot, int32_t pageNo, const std::string& t1, const std::string& t2, const std::string& t3)
    {
        const size_t at = static_cast<size_t>(slot) * 772;
        ASSERT_LE(at + 772, size_);
        std::memset(base_ + at, 0, 772);
        std::memcpy(base_ + at, &pageNo, 4);
        const std::string* texts[3] = {&t1, &t2, &t3};
        for (int i = 0; i < 3; ++i) {
            ASSERT_LE(texts[i]->size(), 256u);
            std::memcpy(base_ + at + 4 + 256 * i, texts[i]->data(), texts[i]->size());
        }
    }

private:
    int id_ = -1;
    char* base_ = nullptr;
    size_t size_;
};

bool SegmentExists(key_t key)
{
    return shmget(key, 0, 0) >= 0;
}

bool SegmentIdAlive(int id)
{
    struct shmid_ds ds;
    return shmctl(id, IPC_STAT, &ds) == 0;
}

std::string CurrentUser()
{
    struct passwd* pw = getpwuid(geteuid());
    return pw != nullptr ? pw->pw_name : std::string();
}

std::string SomeOtherUser()
{
    std::string name;
    setpwent();
    for (struct passwd* pw = getpwent(); pw != nullptr; pw = getpwent()) {
        if (pw->pw_uid != geteuid()) {
            name = pw->pw_name;
            break;
        }
    }
    endpwent();
    return name;
}

// A track field as the filter must leave it: the text, then zeros to the end.
std::string Field(const std::string& text)
{
    std::string f(text);
    f.resize(MAG_TRACK_TEXT_LEN, '\0');
    return f;
}

std::string FieldOf(const char (&track)[MAG_TRACK_TEXT_LEN])
{
    return std::string(track, MAG_TRACK_TEXT_LEN);
}

MagRecords Filled(char c)
{
    MagRecords r;
    std::memset(&r, c, sizeof(r));
    return r;
}

// Each test gets its own key (from its process id and a slot) so tests that
// run side by side never meet, a scratch log folder, and the check that no
// segment is left under its key.
class EncodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DvUtil::InstallDebugLog();
        key_ = static_cast<key_t>(0x10000000 | ((getpid() & 0xFFFFF) << 4));
        for (int slot = 0; slot < 4; ++slot)
            ASSERT_FALSE(SegmentExists(Key(slot))) << "key in use: " << Key(slot);
        char tmpl[] = "/tmp/dvencodeXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        SaveEnv("CUPS_CACHEDIR", hadCache_, oldCache_);
        SaveEnv("DV_MAGWRITER_USER", hadUser_, oldUser_);
        setenv("CUPS_CACHEDIR", dir_.c_str(), 1);
        unsetenv("DV_MAGWRITER_USER");
    }

    void TearDown() override
    {
        for (int slot = 0; slot < 4; ++slot) {
            EXPECT_FALSE(SegmentExists(Key(slot))) << "segment left under key " << Key(slot);
            int id = shmget(Key(slot), 0, 0);
            if (id >= 0)
                shmctl(id, IPC_RMID, nullptr);
        }
        RestoreEnv("CUPS_CACHEDIR", hadCache_, oldCache_);
        RestoreEnv("DV_MAGWRITER_USER", hadUser_, oldUser_);
        std::remove((dir_ + "/DvFilter.log").c_str());
        rmdir(dir_.c_str());
    }

    key_t Key(int slot = 0) const { return key_ + slot; }
    const std::string& DirForLog() const { return dir_; }

    std::string Log() const
    {
        std::ifstream in(dir_ + "/DvFilter.log");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

private:
    static void SaveEnv(const char* name, bool& had, std::string& old)
    {
        const char* v = std::getenv(name);
        had = v != nullptr;
        if (had)
            old = v;
    }
    static void RestoreEnv(const char* name, bool had, const std::string& old)
    {
        if (had)
            setenv(name, old.c_str(), 1);
        else
            unsetenv(name);
    }

    key_t key_ = 0;
    std::string dir_;
    bool hadCache_ = false, hadUser_ = false;
    std::string oldCache_, oldUser_;
};

struct ReadCase {
    const char* name;
    int page;
    int tracks;              // result; 0 = out must stay unchanged
    const char* track1;      // expected fields when tracks > 0
    const char* track2;
    const char* track3;
};

std::ostream& operator<<(std::ostream& os, const ReadCase& c) { return os << c.name; }

const std::string kLongTrack = std::string(1, '%') + std::string(255, '7');  // fills all 256 bytes

const ReadCase kReadCases[] = {
    {"MarkerDroppedEmptyTracksZero", 3, 1, "", "123", ""},
    {"AllThreeTracks", 5, 3, "ABC DEF", "12345", "9"},
    {"OneCharacterTrackCountsButIsEmpty", 8, 1, "", "", ""},
    {"UnterminatedTrackCutTo255", 9, 1, nullptr, "", ""},
    {"RecordNeverWritten", 4, 0, "", "", ""},
    {"RecordOfAnotherPage", 6, 0, "", "", ""},
    {"LastPageWithRoom", 131, 2, "LAST", "", "131"},
    {"PageZeroIsNoPage", 0, 0, "", "", ""},
    {"PageBeyondTheSegment", 132, 0, "", "", ""},
    {"FarBeyond", 100000, 0, "", "", ""},
    {"NegativePage", -1, 0, "", "", ""},
    {"MostNegativePage", INT_MIN, 0, "", "", ""},
};

class EncodeReadTest : public EncodeTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(EncodeReadTest, RecordOfThePage)
{
    const ReadCase& c = GetParam();
    {
        // A segment larger than the fixed size, so that a record past the
        // fixed size exists and must still not be read.
        StripeWriter writer(Key(), 102400 + 2 * 772);
        ASSERT_TRUE(writer.Ok());
        writer.Put(3, 3, "", "%123", "");
        writer.Put(5, 5, "%ABC DEF", ";12345", "+9");
        writer.Put(6, 7, "%NOT", "%MINE", "");
        writer.Put(8, 8, "%", "", "");
        writer.Put(9, 9, kLongTrack, "", "");
        writer.Put(131, 131, "%LAST", "", "^131");
        writer.Put(132, 132, "%OVER", "%OVER", "%OVER");
        writer.Put(0, 0, "%ZERO", "", "");
        writer.Finish();

        DvEncode encode(Key());
        ASSERT_TRUE(encode.IsAttached());

        MagRecords out = Filled('Z');
        out.PageNo = 0;
        const MagRecords before = out;
        EXPECT_EQ(encode.GetEncodingData(c.page, &out), c.tracks);
        if (c.tracks == 0) {
            EXPECT_EQ(std::memcmp(&out, &before, sizeof(out)), 0) << "out was written";
        } else {
            EXPECT_EQ(out.PageNo, 0) << "the caller's page number is kept";
            const std::string t1 = c.track1 != nullptr ? Field(c.track1) : Field(std::string(255, '7'));
            EXPECT_EQ(FieldOf(out.Track1), t1);
            EXPECT_EQ(FieldOf(out.Track2), Field(c.track2));
            EXPECT_EQ(FieldOf(out.Track3), Field(c.track3));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, EncodeReadTest, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& i) { return std::string(i.param.name); });

// Standard error of a DvEncode attaching key: what CUPS gets from the filter.
std::string AttachSays(key_t key, bool& attached, int& tracks, std::string& track1)
{
    ::testing::internal::CaptureStderr();
    {
        DvEncode encode(key);
        attached = encode.IsAttached();
        MagRecords out = Filled(0);
        tracks = encode.GetEncodingData(1, &out);
        track1 = out.Track1;
    }
    return ::testing::internal::GetCapturedStderr();
}

const char kNotUsed[] = "WARNING: Stripe data not used: ";

TEST_F(EncodeTest, TooSmallSegmentIsNotReadAndCupsIsTold)
{
    StripeWriter writer(Key(), 4 * 772);
    ASSERT_TRUE(writer.Ok());
    writer.Put(1, 1, "%SMALL", "", "");
    writer.Finish();
    bool attached = true;
    int tracks = -1;
    std::string track1;
    const std::string said = AttachSays(Key(), attached, tracks, track1);
    EXPECT_FALSE(attached);
    EXPECT_EQ(tracks, 0);
    EXPECT_EQ(filter_child::LinesStartingWith(said, kNotUsed), 1) << said;
    EXPECT_THAT(said, HasSubstr("has 3088 bytes, not 102400; the cards of this job carry no stripe data.\n"));
    EXPECT_THAT(Log(), HasSubstr("has 3088 bytes, not 102400"));
    EXPECT_TRUE(SegmentIdAlive(writer.Id())) << "a segment the filter did not take is not its to remove";
}

struct OwnerCase {
    const char* name;
    int user;  // 0 unset, 1 current user, 2 another existing user, 3 unknown name
    bool read;
    const char* said;  // why, in the one WARNING line, when not read
};

std::ostream& operator<<(std::ostream& os, const OwnerCase& c) { return os << c.name; }

const OwnerCase kOwnerCases[] = {
    {"NoWriterUserSet", 0, true, ""},
    {"OwnedByTheWriterUser", 1, true, ""},
    {"OwnedBySomeoneElse", 2, false, "belongs to uid 0, not to "},
    {"WriterUserUnknown", 3, false, "DV_MAGWRITER_USER names no user of this machine (no-such-user-dv)"},
};

class EncodeOwnerTest : public EncodeTest, public ::testing::WithParamInterface<OwnerCase> {};

TEST_P(EncodeOwnerTest, SegmentOwner)
{
    const OwnerCase& c = GetParam();
    std::string user;
    if (c.user == 1)
        user = CurrentUser();
    else if (c.user == 2)
        user = SomeOtherUser();
    else if (c.user == 3)
        user = "no-such-user-dv";
    if (c.user != 0) {
        ASSERT_FALSE(user.empty());
        setenv("DV_MAGWRITER_USER", user.c_str(), 1);
    }

    StripeWriter writer(Key());
    ASSERT_TRUE(writer.Ok());
    writer.Put(1, 1, "%OWNED", "", "");
    writer.Finish();
    bool attached = false;
    int tracks = -1;
    std::string track1;
    const std::string said = AttachSays(Key(), attached, tracks, track1);
    EXPECT_EQ(attached, c.read);
    EXPECT_EQ(tracks, c.read ? 1 : 0);
    EXPECT_EQ(track1, c.read ? "OWNED" : "");
    EXPECT_EQ(filter_child::LinesStartingWith(said, kNotUsed), c.read ? 0 : 1) << said;
    if (!c.read) {
        EXPECT_THAT(said, HasSubstr(c.said));
        EXPECT_THAT(Log(), HasSubstr(c.said));
        EXPECT_TRUE(SegmentIdAlive(writer.Id()));
    } else {
        EXPECT_FALSE(SegmentIdAlive(writer.Id())) << "a read segment is removed";
    }
}

INSTANTIATE_TEST_SUITE_P(Owners, EncodeOwnerTest, ::testing::ValuesIn(kOwnerCases),
                         [](const ::testing::TestParamInfo<OwnerCase>& i) { return std::string(i.param.name); });

// Permissions of this process's segment of the given size, from the kernel's table.
int OwnSegmentMode(size_t size)
{
    std::ifstream in("/proc/sysvipc/shm");
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        long key, id, size2, cpid;
        std::string perms;
        if (!(ls >> key >> id >> perms >> size2 >> cpid))
            continue;
        if (cpid == getpid() && static_cast<size_t>(size2) == size)
            return static_cast<int>(std::stol(perms, nullptr, 8));
    }
    return -1;
}

TEST_F(EncodeTest, MissingSegmentGivesAnEmptyPrivateOneThatGoesAway)
{
    {
        DvEncode encode(Key());
        ASSERT_TRUE(encode.IsAttached());
        EXPECT_EQ(OwnSegmentMode(102400) & 0777, 0600);
        for (int page : {1, 2, 131}) {
            MagRecords out = Filled('Z');
            EXPECT_EQ(encode.GetEncodingData(page, &out), 0) << page;
        }
        EXPECT_FALSE(SegmentExists(Key())) << "the key is free for the next job while the job runs";
    }
    EXPECT_EQ(OwnSegmentMode(102400), -1);
}

TEST_F(EncodeTest, ReleaseEndsReadingAndCanBeRepeated)
{
    StripeWriter writer(Key());
    ASSERT_TRUE(writer.Ok());
    writer.Put(2, 2, "%A", "%B", "%C");
    writer.Finish();
    DvEncode encode(Key());
    MagRecords out = Filled(0);
    EXPECT_EQ(encode.GetEncodingData(2, &out), 3);
    EXPECT_FALSE(SegmentExists(Key()));

    encode.DetachMagDataShredMem();
    EXPECT_FALSE(encode.IsAttached());
    EXPECT_EQ(encode.GetEncodingData(2, &out), 0);
    encode.DetachMagDataShredMem();
    EXPECT_FALSE(SegmentIdAlive(writer.Id()));
}

TEST_F(EncodeTest, SegmentIsGoneWhenTheFilterExitsWithoutReleasing)
{
    StripeWriter writer(Key());
    ASSERT_TRUE(writer.Ok());
    writer.Put(1, 1, "%EXIT", "", "");
    writer.Finish();
    EXPECT_EXIT(
        {
            DvEncode* encode = new DvEncode(Key());
            MagRecords out;
            std::exit(encode->GetEncodingData(1, &out) == 1 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(SegmentExists(Key()));
    EXPECT_FALSE(SegmentIdAlive(writer.Id()));
}

// The writer's user owns the segment and the filter runs as another one, so
// the filter may not remove it. The filter takes the records at attach and
// clears them; a segment it can neither remove nor clear gives nothing and
// a WARNING. Either way the next job finds nothing. The filter never
// releases the segment here: what holds must hold at attach, since a filter
// may die at any time after.
struct UsersCase {
    const char* name;
    const char* writer;  // the writer's user; the filter is daemon
    int mode;            // the writer's permissions
    bool taken;          // the filter reads the records
    bool stays;          // the segment is still there after the filter
    const char* said;    // why, in the one WARNING line, when not taken
};

std::ostream& operator<<(std::ostream& os, const UsersCase& c) { return os << c.name; }

const UsersCase kUsersCases[] = {
    {"WritableToTheFilter", "nobody", 0666, true, true, ""},
    {"ReadOnlyToTheFilter", "nobody", 0644, false, true, "may neither remove nor clear"},
    {"HiddenFromTheFilter", "nobody", 0600, false, true, "may not read the stripe-data segment"},
    {"TheFiltersOwn", "daemon", 0600, true, false, ""},
    // Not writable even by its owner, but the owner may remove it.
    {"TheFiltersOwnReadOnly", "daemon", 0444, true, false, ""},
    // Not readable even by its owner: removed unread, and CUPS is told.
    {"TheFiltersOwnUnreadable", "daemon", 0000, false, false, "may not read the stripe-data segment"},
};

class EncodeUsersTest : public EncodeTest, public ::testing::WithParamInterface<UsersCase> {
protected:
    // One filter run as daemon: "<tracks> <track 1>|<track 2>|<track 3>" of
    // pages 1 to 3, one line a page, and its standard error.
    struct Taken {
        int status = -1;
        std::string pages;
        std::string err;
    };

    Taken RunFilterAs(const switch_user::Account& account)
    {
        Taken taken;
        int out[2];
        if (pipe(out) != 0)
            return taken;
        char errPath[] = "/tmp/dvencode-errXXXXXX";
        const int err = mkstemp(errPath);
        const key_t key = Key();
        filter_child::Descriptors fds;
        fds.out = out[1];
        fds.err = err;
        const pid_t pid = filter_child::Start(fds, [&] {
            if (!switch_user::Become(account))
                return 9;
            // Never released: as a filter that dies after the attach.
            DvEncode* encode = new DvEncode(key);
            for (int page = 1; page <= 3; ++page) {
                MagRecords rec;
                std::memset(&rec, 0, sizeof(rec));
                const int n = encode->GetEncodingData(page, &rec);
                std::printf("%d %s|%s|%s\n", n, rec.Track1, rec.Track2, rec.Track3);
            }
            return 0;
        });
        close(out[1]);
        char buf[4096];
        for (ssize_t n; (n = read(out[0], buf, sizeof(buf))) > 0;)
            taken.pages.append(buf, static_cast<size_t>(n));
        close(out[0]);
        taken.status = filter_child::Wait(pid);
        taken.err = dvtest::ReadFile(errPath);
        close(err);
        unlink(errPath);
        return taken;
    }
};

TEST_P(EncodeUsersTest, RecordsAreTakenOnceOrNotAtAll)
{
    SKIP_UNLESS_USERS_CAN_SWITCH();
    const UsersCase& c = GetParam();
    switch_user::Account writer, filter;
    ASSERT_TRUE(switch_user::Find(c.writer, writer));
    ASSERT_TRUE(switch_user::Find("daemon", filter));

    const key_t key = Key();
    const int mode = c.mode;
    const pid_t pid = filter_child::Start({}, [&] {
        if (!switch_user::Become(writer))
            return 9;
        // Written first, then given the case's permissions.
        StripeWriter w(key, 102400, 0600);
        if (!w.Ok())
            return 8;
        w.Put(1, 1, "%ONE", "", "%THREE");
        w.Put(2, 2, "", "%TWO", "");
        struct shmid_ds ds;
        if (shmctl(w.Id(), IPC_STAT, &ds) != 0)
            return 7;
        ds.shm_perm.mode = static_cast<unsigned short>(mode);
        if (shmctl(w.Id(), IPC_SET, &ds) != 0)
            return 7;
        w.Leave();
        return 0;
    });
    ASSERT_EQ(filter_child::Wait(pid), 0) << "the writer did not write";
    const int id = shmget(key, 0, 0);
    ASSERT_GE(id, 0);
    struct shmid_ds ds;
    ASSERT_EQ(shmctl(id, IPC_STAT, &ds), 0);
    ASSERT_EQ(ds.shm_perm.uid, writer.uid);
    // What the writer left, to compare with what the filter leaves.
    std::string written(102400, '\0');
    {
        void* at = shmat(id, nullptr, SHM_RDONLY);
        ASSERT_NE(at, reinterpret_cast<void*>(-1));
        std::memcpy(&written[0], at, written.size());
        shmdt(at);
    }
    ASSERT_EQ(chown(DirForLog().c_str(), filter.uid, filter.gid), 0);

    const std::string fresh = "2 ONE||THREE\n1 |TWO|\n0 ||\n";
    const std::string nothing = "0 ||\n0 ||\n0 ||\n";
    const Taken first = RunFilterAs(filter);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.pages, c.taken ? fresh : nothing);
    EXPECT_EQ(filter_child::LinesStartingWith(first.err, "WARNING:"), c.taken ? 0 : 1) << first.err;
    if (!c.taken) {
        EXPECT_THAT(first.err, HasSubstr(c.said));
        EXPECT_THAT(first.err, HasSubstr("carry no stripe data"));
    }

    const int after = shmget(key, 0, 0);
    EXPECT_EQ(after >= 0, c.stays);
    if (after >= 0) {
        std::string left(102400, '\0');
        void* at = shmat(after, nullptr, SHM_RDONLY);
        ASSERT_NE(at, reinterpret_cast<void*>(-1));
        std::memcpy(&left[0], at, left.size());
        shmdt(at);
        if (c.taken) {
            // Every record's page number and tracks are zero.
            EXPECT_EQ(left.find_first_not_of('\0'), std::string::npos) << "records left in the segment";
        } else {
            EXPECT_EQ(left, written) << "a segment the filter did not take was changed";
        }
    }

    // The next job, without new data: nothing, however the first one ended.
    const Taken second = RunFilterAs(filter);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.pages, nothing);
    // Only a segment left unread tells the next job too.
    EXPECT_EQ(filter_child::LinesStartingWith(second.err, "WARNING:"), !c.taken && c.stays ? 1 : 0) << second.err;

    if (after >= 0)
        shmctl(after, IPC_RMID, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Users, EncodeUsersTest, ::testing::ValuesIn(kUsersCases),
                         [](const ::testing::TestParamInfo<UsersCase>& i) { return std::string(i.param.name); });

TEST_F(EncodeTest, TrackDataNeverReachTheLog)
{
    StripeWriter writer(Key());
    ASSERT_TRUE(writer.Ok());
    writer.Put(1, 1, "%TRACKONEDATA", ";TRACKTWODATA", "+TRACKTHREEDATA");
    writer.Finish();
    {
        DvEncode encode(Key());
        MagRecords out = Filled(0);
        ASSERT_EQ(encode.GetEncodingData(1, &out), 3);
    }
    const std::string log = Log();
    EXPECT_THAT(log, HasSubstr("MagEncoding Data is Found"));
    EXPECT_THAT(log, HasSubstr("12 characters"));
    EXPECT_THAT(log, Not(HasSubstr("DATA")));
}

} // namespace

namespace {

// The writer's key from the environment; anything that is not a usable key
// keeps the usual one.
TEST(EncodeKey, TakenFromTheEnvironment)
{
    const key_t usual = ftok("/dev/null", 'G');
    const struct {
        const char* text;  // null: unset
        key_t key;
    } cases[] = {
        {nullptr, usual},
        {"305419896", 305419896},
        {"0x4456A001", 0x4456A001},
        {"0", usual},
        {"-5", usual},
        {"12abc", usual},
        {"", usual},
        {"0x80000000", usual},
    };
    for (const auto& c : cases) {
        if (c.text != nullptr)
            setenv("DV_MAGWRITER_KEY", c.text, 1);
        else
            unsetenv("DV_MAGWRITER_KEY");
        EXPECT_EQ(DvEncode::DefaultKey(), c.key) << (c.text ? c.text : "unset");
    }
    unsetenv("DV_MAGWRITER_KEY");
}

}  // namespace
