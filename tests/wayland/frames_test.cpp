// The program under headless Weston's Xwayland beside the same program in Xvfb: the first
// frame and the frames after h, t, f and in full screen are the same pixels, and Esc ends it
// with status 0 and nothing but the banner on standard error.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <cstdlib>

#include "frames.h"
#include "weston.h"

namespace {

// One run of the program in Xvfb, or under Weston, with the keys of steps.
Recording run_on(bool wayland, const std::string &texture, const std::vector<Step> &steps)
{
    setenv("DISPLAY", (wayland ? xwayland_display() : xvfb_display()).c_str(), 1);
    WaterProcess water({texture});
    if (wayland) water.send_keys_to_window();
    return record(water, steps);
}

// Full screen fills Weston's output as it fills the Xvfb's screen. (Back from it, Weston puts
// the window partly off its output, where X reads no pixels back: that frame is not compared.)
TEST(Wayland, FramesAfterKeysAndFullScreenAsInXvfb)
{
    TempDir dir;
    const std::string texture = dir.file("texture.rgb");
    ASSERT_EQ(write_checker(texture), "");
    const std::vector<Step> steps{{XK_h}, {XK_t}, {XK_f}, {XK_space, kScreenWidth, kScreenHeight}};
    const Recording xvfb = run_on(false, texture, steps);
    const Recording xwayland = run_on(true, texture, steps);
    expect_same_frames(xvfb, xwayland, {"first", "h", "t", "f", "full-screen"}, 0, 0,
                       {WATER_TEST_OUTPUT_DIR, "xvfb", "xwayland"});
    EXPECT_EQ(xvfb.status, 0);
    EXPECT_EQ(xwayland.status, 0) << "weston's log:\n" << weston_log();
    EXPECT_EQ(xwayland.err, kBanner);
}

// The bundled texture as a desktop's menu entry starts it: the same first frame, and Esc.
TEST(Wayland, BundledTextureAsInXvfb)
{
    const std::string texture = WATER_SOURCE_DIR "/data/pool.rgb";
    const Recording xvfb = run_on(false, texture, {});
    const Recording xwayland = run_on(true, texture, {});
    expect_same_frames(xvfb, xwayland, {"pool"}, 0, 0, {WATER_TEST_OUTPUT_DIR, "xvfb", "xwayland"});
    EXPECT_EQ(xwayland.status, 0);
    EXPECT_EQ(xwayland.err, kBanner);
}

}  // namespace
