// water.exe's window under Wine beside this build's Linux program's, one after the other in
// the same Xvfb: the first frame on a test texture, the frames after h, t and f, full screen
// and back, and Esc.
#include <X11/keysym.h>
#include <algorithm>

#include "wine.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kScreenWidth = 1024, kScreenHeight = 768;  // the test's Xvfb

// Where the picture changes between two frames (outside the frame-rate text): the middle of
// the pixels that differ, and how many do.
struct Change {
    double x = 0, y = 0;
    long pixels = 0;
};

Change change(const Frame &a, const Frame &b)
{
    Change c;
    const Rect r = compared(a), hole = frame_rate(a);
    for (int y = r.y0; y < r.y1; y++)
        for (int x = r.x0; x < r.x1; x++) {
            if (x >= hole.x0 && x < hole.x1 && y >= hole.y0 && y < hole.y1) continue;
            if (std::equal(a.at(x, y), a.at(x, y) + 3, b.at(x, y))) continue;
            c.x += x, c.y += y, c.pixels++;
        }
    if (c.pixels) c.x /= c.pixels, c.y /= c.pixels;
    return c;
}

// The first change that the a key's random drop makes to the still water, help hidden.
Change random_drop(WaterProcess &water)
{
    Change drop;
    if (!water.wait_window(60) ||
        !wait_until([&] { return shows_sky(water.grab()) || !water.running(); }, 60) || !water.running()) {
        ADD_FAILURE() << "no first frame: " << water.stderr_text();
        return drop;
    }
    const Frame with_help = settled(water);
    water.key(XK_h);
    EXPECT_TRUE(wait_until([&] { return change(with_help, water.grab()).pixels > 10000; }, 30))
        << "the help panel did not go";
    const Frame still = settled(water);
    water.key(XK_a);
    EXPECT_TRUE(wait_until([&] { return (drop = change(still, water.grab())).pixels > 200; }, 30))
        << "the water did not move after a";
    water.key(XK_Escape);
    EXPECT_EQ(water.wait_exit(), 0);
    return drop;
}

class Frames : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(write_checker(dir.file("texture.rgb")), "");
    }

    // The same keys to both programs on the same texture (or the exe on a texture of its own).
    void side_by_side(const std::vector<Step> &steps, const std::string &texture = "texture.rgb",
                      const std::string &exe_texture = "")
    {
        {
            WaterProcess linux_run({texture}, {}, {"", dir.path()});
            linux_ = record(linux_run, steps);
        }
        WaterProcess exe(exe_args({exe_texture.empty() ? texture : exe_texture}), wine_env(), in_wine(dir.path()));
        exe_ = record(exe, steps);
    }

    // Every frame of the exe against the Linux frame of the same step, and the exit.
    void expect_same(const std::vector<const char *> &steps)
    {
        expect_same_frames(linux_, exe_, steps, kWineLevels, kWineShare, {WATER_TEST_OUTPUT_DIR, "linux", "exe"});
        EXPECT_EQ(exe_.status, 0);
        EXPECT_EQ(linux_.status, 0);
        EXPECT_EQ(lf_lines(exe_.err), kBanner);
    }

    TempDir dir;
    Recording linux_, exe_;
};

TEST_F(Frames, FirstFrameAndTheFramesAfterHTFAsOnLinux)
{
    side_by_side({{XK_h}, {XK_t}, {XK_f}});
    expect_same({"first", "h", "t", "f"});
}

// Space fills the screen and the picture follows the window; a second Space brings back the
// 640 x 480 window.
TEST_F(Frames, SpaceGoesFullScreenAndBackAsOnLinux)
{
    side_by_side({{XK_space, kScreenWidth, kScreenHeight}, {XK_space}});
    ASSERT_EQ(exe_.frames.size(), 3u);
    EXPECT_EQ(exe_.frames[1].width, kScreenWidth);
    EXPECT_EQ(exe_.frames[1].height, kScreenHeight);
    EXPECT_EQ(exe_.frames[2].width, kWidth);
    EXPECT_EQ(exe_.frames[2].height, kHeight);
    expect_same({"first", "full-screen", "window"});
}

// The first random drop of a run falls where Linux's does: the rand of water.exe runs the
// desktop C library's sequence. (msvcrt's stops at 32767: the drop fell on corner cell (0, 0)
// with no height, and nothing moved.) Each program's first changed frame comes a step or a
// few after the key, as its timing allows: the drop's rows stay put as it spreads, while its
// middle moves across by up to 65 pixels in the first five steps, since it wraps past the
// pond's side and its two parts there spread unlike.
TEST_F(Frames, RandomDropFallsWhereItFallsOnLinux)
{
    Change linux_drop, exe_drop;
    {
        WaterProcess linux_run({"texture.rgb"}, {}, {"", dir.path()});
        linux_drop = random_drop(linux_run);
    }
    WaterProcess exe(exe_args({"texture.rgb"}), wine_env(), in_wine(dir.path()));
    exe_drop = random_drop(exe);
    EXPECT_NEAR(exe_drop.y, linux_drop.y, 10) << exe_drop.pixels << " and " << linux_drop.pixels << " pixels";
    EXPECT_NEAR(exe_drop.x, linux_drop.x, 80) << exe_drop.pixels << " and " << linux_drop.pixels << " pixels";
}

// A texture of 3 MiB, verbatim, whose rows are padded: read through more than one of the
// reader's windows of the file, into a block from the large-block path (allocateLarge).
TEST_F(Frames, LargeTextureAsOnLinux)
{
    ASSERT_EQ(write_checker(dir.file("large.rgb"), 1030, "None"), "");
    side_by_side({}, "large.rgb");
    expect_same({"large"});
}

class Photos : public Frames, public ::testing::WithParamInterface<const char *> {};

// The exe on a photo (a PNG, a JPEG, a JPEG stored on its side) shows the frames the Linux
// program shows on the SGI file ImageMagick converts the photo into, upright.
TEST_P(Photos, ShowTheFramesOfTheirSgiConversionOnLinux)
{
    ASSERT_EQ(write_photos(dir), "");
    side_by_side({{XK_h}}, std::string(GetParam()) + ".rgb", GetParam());
    expect_same({"first", "h"});
}

INSTANTIATE_TEST_SUITE_P(Exe, Photos, ::testing::ValuesIn(kPhotos), [](const auto &info) {
    std::string name = info.param;
    name[name.find('.')] = '_';
    return name;
});

// start-water.cmd, from another folder as a double click starts it: the demo on the bundled
// texture, the same frame as the Linux program's on data/pool.rgb, and Esc gives 0.
TEST_F(Frames, StarterShowsTheBundledTextureAsLinuxDoes)
{
    {
        WaterProcess linux_run({WATER_SOURCE_DIR "/data/pool.rgb"}, {}, {"", dir.path()});
        linux_ = record(linux_run, {});
    }
    Launch starter = in_wine(dir.path());
    starter.window_of_child = true;
    WaterProcess exe({"cmd", "/c", windows_path(unpacked() + "/start-water.cmd")}, wine_env(), starter);
    exe_ = record(exe, {});
    expect_same({"pool"});
}

}  // namespace
