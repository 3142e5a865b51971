// The real program under a storm of random keys in Xvfb: every key it knows, in both cases,
// the arrows and Space, for WATER_SOAK_SECONDS (20 by default), then Esc. It keeps running,
// ends with status 0 and only its banner on standard error, and its resident memory at the
// end is that of after the first second: nothing grows per frame or per key.
#include <X11/keysym.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "driver.h"
#include "xvfb.h"

namespace {

const auto *const server = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

// Resident memory of a process in kB (VmRSS), or -1.
long resident_kb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return atol(line.c_str() + 6);
    return -1;
}

double env_number(const char *name, double fallback)
{
    const char *text = getenv(name);
    return text && *text ? atof(text) : fallback;
}

// Every key of the two key tables, Esc aside.
const XKeySym kKeys[] = {XK_a, XK_A, XK_i, XK_I, XK_k, XK_K, XK_j, XK_J, XK_l, XK_L,
                         XK_t, XK_T, XK_f, XK_F, XK_h, XK_H, XK_m, XK_M, XK_space,
                         XK_Left, XK_Right, XK_Up, XK_Down};

TEST(ProgramSoak, KeyStormThenEscLeavesStatusZeroAndNoGrowth)
{
    const double seconds = env_number("WATER_SOAK_SECONDS", 20);
    // A bound on the count as well as the time: on a fast machine the keys come no faster
    // than one every 2 ms.
    const long max_keys = static_cast<long>(seconds * 500);
    const std::string texture = std::string(WATER_SOURCE_DIR) + "/data/pool.rgb";

    // In the sanitizer run, AddressSanitizer holds freed blocks back (256 MB by default) to
    // catch their later use; Mesa frees and allocates per frame, so that quarantine would
    // grow for minutes and look like a leak. 1 MB still catches a use soon after the free.
    std::vector<std::string> env;
    if (const char *asan = getenv("ASAN_OPTIONS")) env.push_back(std::string("ASAN_OPTIONS=") + asan + ":quarantine_size_mb=1");
    WaterProcess water({texture}, env);
    ASSERT_TRUE(water.wait_window()) << water.stderr_text();

    // Full screen and back once before the storm: the largest frame buffers and the pools
    // that hold them once freed are then part of the first measure, not counted as growth.
    for (int n = 0; n < 2; n++) {
        water.key(XK_space);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }

    std::mt19937 rng(5);
    long keys = 0, spaces = 0;
    long rss_first = -1, rss_peak = 0;
    const auto begin = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(); };
    while (elapsed() < seconds && keys < max_keys) {
        const XKeySym key = kKeys[rng() % (sizeof kKeys / sizeof *kKeys)];
        water.key(key);
        keys++;
        spaces += key == XK_space;
        if (rss_first < 0 && elapsed() >= 1.0) rss_first = resident_kb(water.pid());
        if (rss_first >= 0) rss_peak = std::max(rss_peak, resident_kb(water.pid()));
        ASSERT_TRUE(water.running()) << "ended after " << keys << " keys\n" << water.stderr_text();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Back to the window's own size, if the storm left it in full screen, so that the last
    // measure sees the same frame buffers as the first.
    if (spaces % 2) water.key(XK_space);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long rss_last = resident_kb(water.pid());
    water.key(XK_Escape);
    const int status = water.wait_exit(60);

    printf("%ld key events in %.1f s (%ld Space); resident memory %ld kB after 1 s, %ld kB at "
           "the end, peak %ld kB\n",
           keys, elapsed(), spaces, rss_first, rss_last, rss_peak);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(water.stderr_text(), kBanner);
    ASSERT_GT(rss_first, 0);
    // Allocator and driver pools settle within a few hundred kB here; 2 MB and 1% is the
    // margin. A leak of a few bytes per frame, at hundreds of frames a second, or of a few
    // hundred per key, passes it within the run.
    EXPECT_LE(rss_last, rss_first + 2048 + rss_first / 100);
}

}  // namespace
