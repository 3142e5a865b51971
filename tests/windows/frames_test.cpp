// water.exe's window under Wine beside this build's Linux program's, one after the other in
// the same Xvfb: the first frame on a test texture, the frames after h, t and f, full screen
// and back, and Esc.
#include <X11/keysym.h>

#include "wine.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kScreenWidth = 1024, kScreenHeight = 768;  // the test's Xvfb

class Frames : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(write_checker(dir.file("texture.rgb")), "");
    }

    // The same keys to both programs on the same texture.
    void side_by_side(const std::vector<Step> &steps, const std::string &texture = "texture.rgb")
    {
        {
            WaterProcess linux_run({texture}, {}, {"", dir.path()});
            linux_ = record(linux_run, steps);
        }
        WaterProcess exe(exe_args({texture}), wine_env(), in_wine(dir.path()));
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

// A texture of 3 MiB, verbatim, whose rows are padded: read through more than one of the
// reader's windows of the file, into a block from the large-block path (allocateLarge).
TEST_F(Frames, LargeTextureAsOnLinux)
{
    ASSERT_EQ(write_checker(dir.file("large.rgb"), 1030, "None"), "");
    side_by_side({}, "large.rgb");
    expect_same({"large"});
}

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
