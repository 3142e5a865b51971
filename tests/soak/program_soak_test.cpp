// The real program under a storm of random keys in Xvfb: every key it knows, in both cases,
// the arrows and Space, for WATER_SOAK_SECONDS (20 by default), then Esc. It keeps running,
// ends with status 0 and only its banner on standard error, and its resident memory does not
// grow with the keys: read at stops in the display state of the start, it does not rise from
// each quarter of the storm to the next.
#include <X11/keysym.h>
#include <algorithm>
#include <chrono>
#include <climits>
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
    // A bound on the count as well as the time, for a machine much faster than this one.
    const long max_keys = static_cast<long>(seconds * 500);
    const std::string texture = std::string(WATER_SOURCE_DIR) + "/data/pool.rgb";

    // In the sanitizer run, AddressSanitizer holds freed blocks back (256 MB by default) to
    // catch their later use; Mesa frees and allocates per frame, so that quarantine would
    // grow for minutes and look like a leak. 1 MB still catches a use soon after the free.
    // In the plain run, glibc's malloc raises its mmap threshold to the largest block freed
    // so far: the frame buffers given up on leaving full screen then come back from the
    // heap, which keeps their pages, and a leak fills that unseen. A fixed threshold gives
    // large blocks back to the system when they are freed, so resident memory follows what
    // is in use.
    std::vector<std::string> env = {"GLIBC_TUNABLES=glibc.malloc.mmap_threshold=131072"};
    if (const char *asan = getenv("ASAN_OPTIONS")) env.push_back(std::string("ASAN_OPTIONS=") + asan + ":quarantine_size_mb=1");
    WaterProcess water({texture}, env);
    ASSERT_TRUE(water.wait_window()) << water.stderr_text();

    // Every display state the keys can reach, before the storm: each of the eight
    // combinations of texture, fog and help (a Gray code, one key a step), in the window and
    // in full screen, with the view spinning. Mesa builds a shader for each combination the
    // first time it draws it and keeps buffers as large as the largest frame needed; both
    // fill once.
    const auto pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    // Space, then the wait until the window has changed size.
    long spaces = 0;
    auto full_screen_toggle = [&] {
        const int width = water.geometry().width;
        water.key(XK_space);
        spaces++;
        return wait_until([&] { return water.geometry().width != width; }, 10);
    };
    for (const XKeySym spin : {XK_i, XK_i, XK_i, XK_l, XK_l}) water.key(spin);
    for (const XKeySym toggle : {XK_t, XK_f, XK_t, XK_h, XK_t, XK_f, XK_t, XK_h}) {
        for (int n = 0; n < 2; n++) {
            ASSERT_TRUE(full_screen_toggle()) << "Space " << spaces << " did not resize the window";
            pause(150);
        }
        water.key(toggle);
        pause(100);
    }
    for (const XKeySym spin : {XK_k, XK_k, XK_k, XK_j, XK_j}) water.key(spin);

    // The storm, as fast as the program takes the keys, with a stop to measure every 0.75 s.
    // Each Space waits for the window to change size before the next key: freeglut without a
    // window manager moves the window itself, and toggles that come faster than it resizes
    // leave the window at the screen's size for good. A stop brings the display back to the
    // start's state (the window's own size, texture, fog and help on), since Mesa's use
    // follows the display state, lets the program catch up, and reads resident memory 21
    // times over 40 ms: the least reading is the level between the frames' own buffers. The
    // level of a quarter of the storm is the median of its stops.
    std::mt19937 rng(5);
    long keys = 0;
    double next_stop = 0.75;
    bool full_screen = false, texture_on = true, fog_on = true, help_on = true;
    std::vector<long> quarters[4];
    const auto begin = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(); };
    auto stop = [&] {
        if (full_screen) {
            ASSERT_TRUE(full_screen_toggle()) << "Space " << spaces << " did not resize the window";
        }
        if (!texture_on) water.key(XK_t);
        if (!fog_on) water.key(XK_f);
        if (!help_on) water.key(XK_h);
        full_screen = false;
        texture_on = fog_on = help_on = true;
        pause(150);
        long least = resident_kb(water.pid());
        for (int n = 0; n < 20; n++) {
            pause(2);
            least = std::min(least, resident_kb(water.pid()));
        }
        const double done = std::max(elapsed() / seconds, static_cast<double>(keys) / max_keys);
        quarters[std::min(3, static_cast<int>(4 * done))].push_back(least);
    };
    while (elapsed() < seconds && keys < max_keys) {
        const XKeySym key = kKeys[rng() % (sizeof kKeys / sizeof *kKeys)];
        keys++;
        if (key == XK_space) {
            ASSERT_TRUE(full_screen_toggle()) << "Space " << spaces << " did not resize the window";
            full_screen = !full_screen;
        } else {
            water.key(key);
            texture_on ^= key == XK_t || key == XK_T;
            fog_on ^= key == XK_f || key == XK_F;
            help_on ^= key == XK_h || key == XK_H;
        }
        ASSERT_TRUE(water.running()) << "ended after " << keys << " keys\n" << water.stderr_text();
        if (elapsed() >= next_stop) {
            stop();
            next_stop += 0.75;
        }
    }
    water.key(XK_Escape);
    const int status = water.wait_exit(60);

    long level[4], least_rise = LONG_MAX;
    for (int q = 0; q < 4; q++) {
        std::vector<long> &v = quarters[q];
        ASSERT_FALSE(v.empty()) << "no stop in quarter " << q + 1;
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        level[q] = v[v.size() / 2];
        if (q) least_rise = std::min(least_rise, level[q] - level[q - 1]);
    }
    printf("%ld key events in %.1f s (%ld Space); resident memory at the stops, median of each "
           "quarter: %ld, %ld, %ld, %ld kB\n",
           keys, elapsed(), spaces, level[0], level[1], level[2], level[3]);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(water.stderr_text(), kBanner);
    // A leak raises every quarter over the one before it; a cache that fills late, as Mesa's
    // do now and then by a MB or two, raises one. Sound code's smallest rise stays under
    // 200 kB here, under load too; a leak of 1 kB a key (some 1500 keys a quarter) makes it
    // 500 kB or more.
    EXPECT_LT(least_rise, 384) << "resident memory rose in every quarter of the storm";
}

}  // namespace
