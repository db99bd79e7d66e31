// The one rule of the refreshed printer states, on a clock the test moves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DvCommon.h"
#include "DvRefreshPause.h"
#include "DvWaitUnit.h"

namespace {

class RefreshPause : public testing::Test {
protected:
    void SetUp() override { DvSetWaitUnitMs(1000); }
    void TearDown() override { DvSetWaitUnitMs(0); }

    qint64 m_now = 5000;
    DvRefreshPause m_pause{[this] { return m_now; }};
};

TEST_F(RefreshPause, AFailedReadIsDueAgainExactly30SecondsLaterNeverEarlier)
{
    for (int unitMs : {1000, 50}) {
        SCOPED_TRACE(unitMs);
        DvSetWaitUnitMs(unitMs);
        const qint64 failedAt = m_now;
        m_pause.After(DvStatusRead::Failed);
        EXPECT_TRUE(m_pause.NoAnswer());
        EXPECT_TRUE(m_pause.Paused());
        EXPECT_EQ(m_pause.RetryDueMs(), failedAt + 30 * unitMs);
        m_now = failedAt + 30 * unitMs - 1;
        EXPECT_FALSE(m_pause.TickReads());
        m_now = failedAt + 30 * unitMs;
        EXPECT_TRUE(m_pause.TickReads());
        // The retry failed too: paused anew from its own end.
        m_now += 700;
        m_pause.After(DvStatusRead::Failed);
        EXPECT_EQ(m_pause.RetryDueMs(), m_now + 30 * unitMs);
        EXPECT_FALSE(m_pause.TickReads());
        m_pause.After(DvStatusRead::State);
    }
}

// Reads one after the other, from a refresh that shows its state: whether
// the words stand and the ticks read after each.
TEST_F(RefreshPause, OnlyAnAnswerWithTheStateClearsTheWords)
{
    using R = DvStatusRead;
    const struct {
        const char* name;
        std::vector<R> reads;
        bool words;
        bool ticksRead;
    } cases[] = {
        {"state", {R::State}, false, true},
        {"failed", {R::Failed}, true, false},
        {"answered then failed", {R::State, R::Failed}, true, false},
        {"failed, then an answer without the state", {R::Failed, R::NoState}, true, false},
        {"failed, then the state", {R::Failed, R::NoState, R::State}, false, true},
        {"an answer without the state alone", {R::State, R::NoState}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DvRefreshPause pause([this] { return m_now; });
        for (R read : c.reads)
            pause.After(read);
        EXPECT_EQ(pause.NoAnswer(), c.words);
        EXPECT_EQ(pause.Note(), c.words ? QString::fromUtf8(kDvNoAnswerText) : QString());
        EXPECT_EQ(pause.TickReads(), c.ticksRead);
    }
}

// A read that held the window long rests the ticks without words; choosing
// the page again reads at once, once.
TEST_F(RefreshPause, ARestKeepsTheWordsAsTheyAreAndChoosingThePageReadsAtOnce)
{
    m_pause.After(DvStatusRead::State);
    m_pause.Rest();
    EXPECT_FALSE(m_pause.NoAnswer());
    EXPECT_EQ(m_pause.RetryDueMs(), m_now + 30000);
    EXPECT_FALSE(m_pause.TickReads());
    m_pause.RetryNow();
    EXPECT_TRUE(m_pause.TickReads());
    m_pause.After(DvStatusRead::Failed);
    m_pause.Rest();
    EXPECT_TRUE(m_pause.NoAnswer());
    EXPECT_FALSE(m_pause.TickReads());
}

// Pauses built while a test's clock is set take it; later ones the steady
// clock again.
TEST(RefreshPauseClock, NewPausesTakeTheDefaultClock)
{
    DvSetWaitUnitMs(1000);
    qint64 now = 123;
    DvRefreshPause::SetDefaultClock([&now] { return now; });
    DvRefreshPause taken;
    DvRefreshPause::SetDefaultClock(nullptr);
    taken.After(DvStatusRead::Failed);
    EXPECT_EQ(taken.RetryDueMs(), 123 + 30000);
    DvRefreshPause steady;
    steady.After(DvStatusRead::Failed);
    EXPECT_GT(steady.RetryDueMs(), 123 + 30000);
    DvSetWaitUnitMs(0);
}

} // namespace
