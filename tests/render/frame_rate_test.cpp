// gettime and the frame-rate text, driven by a clock the test sets.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "built.h"
#include "render/overlay.h"

namespace {

// The readings the fake clock gives, one per call, and how often it was read.
double readings[8];
int reads = 0;
double fake_clock() { return readings[reads++ < 8 ? reads - 1 : 7]; }

class FrameRateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reads = 0;
        overlay_clock = fake_clock;
    }
    void TearDown() override { overlay_clock = monotonic_seconds; }
    static void clock_reads(std::initializer_list<double> values)
    {
        int i = 0;
        for (double v : values) readings[i++] = v;
        reads = 0;
    }
};

TEST_F(FrameRateTest, GettimeGivesSecondsSinceThePreviousCall)
{
    clock_reads({10.0, 10.5, 13.0, 13.0, 13.125});
    gettime();  // lines the clock up, whatever earlier tests left
    EXPECT_FLOAT_EQ(gettime(), 0.5f);
    EXPECT_FLOAT_EQ(gettime(), 2.5f);
    EXPECT_FLOAT_EQ(gettime(), 0.0f);
    EXPECT_FLOAT_EQ(gettime(), 0.125f);
}

// In a fresh process (the "threadsafe" style runs the program again for the statement) the
// first rewrite divides 50 by the time since the process started.
TEST_F(FrameRateTest, FirstTextCountsFromTheProcessStart)
{
    threadsafe_death_tests();
    EXPECT_EXIT(
        {
            clock_reads({0.25});
            char frbuf[80] = "";
            update_frame_rate(0, frbuf, sizeof frbuf);
            fprintf(stderr, "[%s]\n", frbuf);
            exit(0);
        },
        ::testing::ExitedWithCode(0), "\\[Frame rate: 200\\.00\\]");
}

TEST_F(FrameRateTest, RewritesOnEvery50thFrameOnly)
{
    clock_reads({1.0, 1.5, 2.5, 2.5});
    gettime();
    char frbuf[80] = "kept";
    for (int count = 1; count < 50; count++) update_frame_rate(count, frbuf, sizeof frbuf);
    EXPECT_STREQ(frbuf, "kept");
    EXPECT_EQ(reads, 1) << "the clock is read only on the frames that rewrite";

    update_frame_rate(50, frbuf, sizeof frbuf);
    EXPECT_STREQ(frbuf, "Frame rate: 100.00");
    for (int count = 51; count < 100; count++) update_frame_rate(count, frbuf, sizeof frbuf);
    EXPECT_STREQ(frbuf, "Frame rate: 100.00");
    update_frame_rate(100, frbuf, sizeof frbuf);
    EXPECT_STREQ(frbuf, "Frame rate: 50.00");
    // No time between two rewrites: the quotient is infinite and is shown as such.
    update_frame_rate(150, frbuf, sizeof frbuf);
    EXPECT_STREQ(frbuf, "Frame rate: inf");
    EXPECT_EQ(reads, 4);
}

TEST_F(FrameRateTest, TextStaysInsideAShortBuffer)
{
    clock_reads({5.0, 5.001});
    gettime();
    char buf[12];
    std::memset(buf, 'x', sizeof buf);
    update_frame_rate(0, buf, 8);
    EXPECT_STREQ(buf, "Frame r");
    EXPECT_EQ(buf[8], 'x');
}

// The rate counts wall-clock time: time spent waiting is part of every frame the window
// shows, though the process uses no processor time then.
TEST(FrameRateClock, MonotonicClockCountsWaiting)
{
    overlay_clock = monotonic_seconds;
    const double start = monotonic_seconds();
    EXPECT_GE(start, 0.0);
    gettime();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_GE(gettime(), 0.19f);
    EXPECT_GE(monotonic_seconds(), start + 0.19);
}

}  // namespace
