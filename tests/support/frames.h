// Measures over grabbed frames that the Linux and the other platforms' tests share: rectangles,
// the sky colour and each platform's tolerance, pixel counts and shares, a frame that has
// settled, a run's frames after keys and their comparison, and the test texture.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "driver.h"
#include "measures.h"

// A rectangle of window pixels, x0..x1-1 by y0..y1-1, rows counted from the top as X
// stores them (GL and the overlay count from the bottom: their y is height - 1 - row).
// The empty rectangle, {0, 0, 0, 0}, holds no pixel.
struct Rect {
    int x0, y0, x1, y1;
};

struct Rgb {
    int r, g, b;
};

// The sky (where no surface is drawn) and the shared measures (measures.h, from
// measures.cmake: kColourLevels, kWineLevels, kCpuShare...).
constexpr Rgb kSky{kSkyRgb.r, kSkyRgb.g, kSkyRgb.b};

bool near(Rgb c, Rgb want, int levels);
// Whether the pixel p (R, G, B) is the sky, within kColourLevels.
bool is_sky(const unsigned char *p);

double mean_luma(const Frame &f, Rect r);
// (max - min) / max of each pixel's channels, averaged: 0 for grey, 1 for pure colours.
double mean_saturation(const Frame &f, Rect r);
double fraction(const Frame &f, Rect r, const std::function<bool(const unsigned char *)> &pick);

// The pixels of r less the hole whose colour differs by more than `levels` in some channel
// between a and b; every pixel of r when the frames differ in size.
long differing_pixels(const Frame &a, const Frame &b, Rect r, int levels = 0, Rect hole = {});
// The same as a share of the pixels compared; 1 when the frames differ in size.
double share_differing(const Frame &a, const Frame &b, Rect r, int levels = 0, Rect hole = {});

// Grabs the window until two grabs in a row agree exactly over r less the hole; that frame.
// A test failure when they still differ after timeout_s.
Frame settled(const WaterProcess &water, Rect r, Rect hole = {}, double timeout_s = 30);

// Waits until the program has drawn `frames` frames after this call: it paints the window
// black and waits for a frame over it, that many times (the sky, at the top middle, is never
// black). Two by default: a window whose size has just changed shows a stale picture until
// the program draws at the new size, and the frame in flight then may still be of the old
// size; the one after it is drawn after the program has seen the change. False when a frame
// did not come within timeout_s.
bool redrawn(const WaterProcess &water, double timeout_s = 30, int frames = 2);
// Where redrawn looks for the black to be drawn over.
int redrawn_x(const WaterProcess &water);
constexpr int kRedrawnY = 10;

// Whether the program has drawn a frame there: the overlay's pure red text shows (red at
// least kRedLeast, the other channels at most kRedOthers), at any window size, help shown or
// not (the frame rate is always written).
bool drawn(const Frame &f);

// The share of the window's lower third that shows the bundled texture's pool-blue tiles
// (green and blue well above red). The fog colour has less green than red; the untextured,
// grey-shaded surface has none above it. The texture shows where it is above kTilesShown.
double tile_share(const Frame &f);

// Writes frame as a binary PPM, for a look at a failing comparison.
void save_ppm(const Frame &frame, const std::string &path);

// What two platforms' frames are compared over: all but the outer pixels (with no window
// manager a row and a column of the window are off the screen, the first ones in a window,
// the last ones in full screen), less the frame-rate text at the bottom left (rewritten every
// 50 frames, different from run to run).
Rect compared(const Frame &f);
Rect frame_rate(const Frame &f);

// The sky at the top of a frame that has one.
bool shows_sky(const Frame &f);
// The frame once the program has drawn after this call (redrawn: not the stale picture of a
// window whose size has just changed) and two grabs in a row agree outside the frame-rate
// text.
Frame settled(const WaterProcess &water);

// A key and the window size it leaves.
struct Step {
    XKeySym key;
    int width = kWindowWidth, height = kWindowHeight;
};

// One run of a program: the first frame, then the frame after each step, then Esc's status
// and what the program wrote to standard error.
struct Recording {
    std::vector<Frame> frames;
    int status = -1;
    std::string err;
};

// Records a run of the program started as water: each frame once the program has drawn after
// the key and two grabs in a row agree (outside the frame-rate text). Test failures where no
// first frame comes or a key leaves the frame as it was.
Recording record(WaterProcess &water, const std::vector<Step> &steps);

// Every frame of b against a's frame of the same step (named by steps): at most `share` of the
// pixels compared may differ by more than `levels` in some channel. A pair that fails is kept
// as dir/failed-STEP-NAME.ppm, with the names of a's and b's programs, to be looked at.
struct Sides {
    std::string dir, a, b;
};
void expect_same_frames(const Recording &a, const Recording &b, const std::vector<const char *> &steps,
                        int levels, double share, const Sides &kept);

// ImageMagick's checkerboard with its grey squares made red and green (lime): the test
// texture. The options that colour it, and what writes it at path, side x side, with the
// given SGI compression ("RLE" or "None"): empty on success, otherwise what went wrong.
extern const char *const kCheckerColours;
std::string write_checker(const std::string &path, int side = 120, const std::string &compression = "RLE");
// The test photos, written into dir by ImageMagick and Pillow, each beside the SGI file
// ImageMagick converts it into, upright (NAME.rgb): photo.png (RGBA), photo.jpg and side.jpg,
// stored on its side with the EXIF orientation 6 that stands it up. A colourful plasma, so
// that a picture turned or mirrored shows it. Empty on success, otherwise what went wrong.
extern const char *const kPhotos[3];
std::string write_photos(const TempDir &dir);

// The 120 x 120 RLE checker as dir/checker.rgb, its squares 15 pixels wide; its path. A test
// failure when it cannot be written.
std::string make_checker(const TempDir &dir);
