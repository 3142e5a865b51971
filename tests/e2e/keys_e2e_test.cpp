// The keyboard end to end: real key events from XTest reach the running program in Xvfb and
// change what its window shows.
#include <X11/keysym.h>

#include "e2e.h"

namespace {

// Inside the help panel, clear of its text: sky above, surface below.
constexpr Rect kPanel{430, 50, 590, 430};
// Everything above the frame-rate text at the bottom of the 640 x 480 window.
constexpr Rect kAboveText{0, 0, 640, 430};
// The frame-rate text, rewritten every 50 frames.
constexpr Rect kFrameRate{0, 445, 200, 480};
// The nearer part of the surface, under the panel while it shows.
constexpr Rect kSurface{160, 330, 480, 430};

class Keys : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(water.wait_window());
        ASSERT_TRUE(wait_until([&] { return is_sky(water.grab().at(320, 10)); }, 30)) << "no first frame";
    }

    // Every test ends with Esc: the process ends with status 0 and has written nothing
    // but the banner, whatever the keys before.
    void TearDown() override
    {
        if (!water.running()) return;
        water.key(XK_Escape);
        EXPECT_EQ(water.wait_exit(), 0);
        EXPECT_EQ(water.stderr_text(), kBanner);
    }

    // Presses h and waits until the panel's half-transparent black has gone.
    void hide_help()
    {
        const double shown = mean_luma(water.grab(), kPanel);
        water.key(XK_h);
        double now = 0;
        ASSERT_TRUE(wait_until([&] { return (now = mean_luma(water.grab(), kPanel)) > 1.6 * shown; }, 20))
            << "panel luma " << shown << " -> " << now;
    }

    // Waits until two grabs in a row agree over r; that frame.
    Frame settled(Rect r) { return ::settled(water, r, {}, 20); }

    TempDir dir;
    WaterProcess water{{make_checker(dir)}};
};

TEST_F(Keys, HelpPanelHidesAndShowsAgain)
{
    const double shown = mean_luma(water.grab(), kPanel);
    hide_help();
    if (HasFatalFailure()) return;
    // Upper case acts alike: H brings the panel back, halving the brightness again.
    water.key(XK_H);
    double now = 0;
    EXPECT_TRUE(wait_until([&] { return (now = mean_luma(water.grab(), kPanel)) < 1.2 * shown; }, 20))
        << "panel luma " << shown << " at start, " << now << " after H";
}

// Before any key the water is flat and still: frames keep coming (the frame-rate text
// changes) while the rest of the picture does not.
TEST_F(Keys, WaterStaysStillUntilAKey)
{
    const Frame first = settled(kAboveText);
    Frame rate = first;
    for (int change = 0; change < 2; change++) {
        ASSERT_TRUE(wait_until(
            [&] {
                const Frame now = water.grab();
                EXPECT_EQ(differing_pixels(first, now, kAboveText), 0);
                if (differing_pixels(rate, now, kFrameRate) == 0) return false;
                rate = now;
                return true;
            },
            30))
            << "the frame-rate text never changed";
    }
}

// The arrow drops its box at the focus; the following wave steps spread it over the
// surface, so the picture changes and keeps changing from frame to frame.
TEST_F(Keys, ArrowDropSpreadsOnScreen)
{
    hide_help();
    if (HasFatalFailure()) return;
    const Frame still = settled(kAboveText);
    water.key(XK_Up);
    int moved = 0;
    ASSERT_TRUE(wait_until([&] { return (moved = differing_pixels(still, water.grab(), kAboveText)) > 200; }, 20))
        << moved << " pixels changed after Up";
    Frame last = water.grab();
    for (int step = 0; step < 3; step++) {
        ASSERT_TRUE(wait_until(
            [&] {
                const Frame now = water.grab();
                moved = differing_pixels(last, now, kAboveText);
                last = now;
                return moved > 100;
            },
            20))
            << "the picture stopped changing after " << step << " further frames";
    }
}

TEST_F(Keys, TextureTogglesToGreyAndBack)
{
    hide_help();
    if (HasFatalFailure()) return;
    double saturation = mean_saturation(water.grab(), kSurface);
    EXPECT_GT(saturation, 0.6) << "red and green squares at start";
    water.key(XK_t);
    EXPECT_TRUE(wait_until([&] { return (saturation = mean_saturation(water.grab(), kSurface)) < 0.3; }, 20))
        << "saturation " << saturation << " after t";
    water.key(XK_T);
    EXPECT_TRUE(wait_until([&] { return (saturation = mean_saturation(water.grab(), kSurface)) > 0.6; }, 20))
        << "saturation " << saturation << " after T";
}

// Space toggles full screen; the reshape callback then fits the picture to the window, so
// the sky reaches the far corner.
TEST_F(Keys, SpaceTogglesFullScreen)
{
    const int screen_w = 1024, screen_h = 768;  // XvfbEnvironment's screen
    water.key(XK_space);
    Geometry g;
    ASSERT_TRUE(wait_until([&] { g = water.geometry(); return g.width == screen_w && g.height == screen_h; }, 20))
        << g.width << "x" << g.height << " after Space";
    EXPECT_TRUE(wait_until([&] { return is_sky(water.grab().at(screen_w - 20, 10)); }, 20));
    water.key(XK_space);
    ASSERT_TRUE(wait_until([&] { g = water.geometry(); return g.width == 640 && g.height == 480; }, 20))
        << g.width << "x" << g.height << " after the second Space";
    EXPECT_TRUE(wait_until([&] { return is_sky(water.grab().at(620, 10)); }, 20));
}

TEST_F(Keys, EscEndsWithStatusZero)
{
    water.key(XK_Escape);
    EXPECT_EQ(water.wait_exit(), 0);
    EXPECT_EQ(water.stderr_text(), kBanner);
}

}  // namespace
