// Measures over grabbed frames that the Linux and the other platforms' tests share.
#include "frames.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include <X11/keysym.h>

namespace {

// Turns grabbed frames into numbers and runs the program through a list of key presses, so that
// two runs can be compared picture by picture. The brightness, saturation and fraction measures
// rest on one averaging loop, and the comparisons on one pixel count that can leave out a hole.
// record() takes a settled frame at the start and after each key, and expect_same_frames() then
// judges two such recordings. Settling needs the window repainted first, so that a stale picture
// is not taken for a finished one. The last functions write the test images with external
// commands.
template <typename F>
double average(const Frame &f, Rect r, F value)
{
    double sum = 0;
    long n = 0;
    for (int y = r.y0; y < r.y1; y++)
        for (int x = r.x0; x < r.x1; x++, n++) sum += value(f.at(x, y));
    return n ? sum / n : 0;
}

// Half-open, as the loops are: a rectangle from 0 to 320 holds column 319 but not 320.
bool inside(Rect r, int x, int y) { return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1; }

// Differing and compared pixels of r less the hole; compared is 0 when the sizes differ.
std::pair<long, long> count(const Frame &a, const Frame &b, Rect r, int levels, Rect hole)
{
    // Frames of different sizes count the whole of r as differing, so a caller waiting for 0 keeps
    // waiting while the window changes size.
    if (a.width != b.width || a.height != b.height)
        return {static_cast<long>(std::max(0, r.x1 - r.x0)) * std::max(0, r.y1 - r.y0), 0};
    long differ = 0, all = 0;
    for (int y = r.y0; y < r.y1; y++)
        for (int x = r.x0; x < r.x1; x++) {
            if (inside(hole, x, y)) continue;
            all++;
            const unsigned char *p = a.at(x, y), *q = b.at(x, y);
            // One channel over the limit is enough, and the break keeps a pixel from being counted
            // up to three times.
            for (int c = 0; c < 3; c++)
                if (std::abs(p[c] - q[c]) > levels) {
                    differ++;
                    break;
                }
        }
    return {differ, all};
}

}  // namespace

// The single quotes must stay: the text goes through a shell, where a bare # at the start of a
// word begins a comment.
const char *const kCheckerColours = "-fill red -opaque '#999999' -fill lime -opaque '#666666'";

// The limit is inclusive and per channel: with levels 5, 105 is near 100 and 106 is not.
bool near(Rgb c, Rgb want, int levels)
{
    return std::abs(c.r - want.r) <= levels && std::abs(c.g - want.g) <= levels &&
           std::abs(c.b - want.b) <= levels;
}

bool is_sky(const unsigned char *p) { return near({p[0], p[1], p[2]}, kSky, kColourLevels); }

double mean_luma(const Frame &f, Rect r)
{
    return average(f, r, [](const unsigned char *p) { return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]; });
}

double mean_saturation(const Frame &f, Rect r)
{
    return average(f, r, [](const unsigned char *p) {
        // Spread over the strongest channel: (200, 100, 50) gives 150 / 200 = 0.75. Black has no
        // strongest channel to divide by and counts as 0.
        const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
        return hi ? static_cast<double>(hi - lo) / hi : 0.0;
    });
}

double fraction(const Frame &f, Rect r, const std::function<bool(const unsigned char *)> &pick)
{
    return average(f, r, [&](const unsigned char *p) { return pick(p) ? 1.0 : 0.0; });
}

long differing_pixels(const Frame &a, const Frame &b, Rect r, int levels, Rect hole)
{
    return count(a, b, r, levels, hole).first;
}

double share_differing(const Frame &a, const Frame &b, Rect r, int levels, Rect hole)
{
    // Must come before count(), whose compared total of 0 for unequal sizes would otherwise end as
    // a share of 0, that is, as identical.
    if (a.width != b.width || a.height != b.height) return 1;
    const auto [differ, all] = count(a, b, r, levels, hole);
    return all ? static_cast<double>(differ) / all : 0;
}

// Settled means two grabs in a row match exactly within r, outside the hole. On timeout the
// failure is recorded and the latest grab is still returned.
Frame settled(const WaterProcess &water, Rect r, Rect hole, double timeout_s)
{
    Frame last = water.grab(), now;
    EXPECT_TRUE(wait_until(
        [&] {
            now = water.grab();
            const bool same = now.width > 0 && differing_pixels(last, now, r, 0, hole) == 0;
            last = now;
            return same;
        },
        timeout_s))
        << "the window's picture did not settle within " << timeout_s << " s";
    return now;
}

int redrawn_x(const WaterProcess &water) { return water.geometry().width / 2; }

bool redrawn(const WaterProcess &water, double timeout_s, int frames)
{
    for (int frame = 0; frame < frames; frame++) {
        const int x = redrawn_x(water);
        // Blackened anew each round, so every non-black reading proves a fresh frame. The timeout
        // applies to each frame, not to the whole loop.
        water.paint_black();
        // Looked at every 0.2 ms: a frame takes some 4 ms at the most here.
        if (!wait_until([&] { return !water.black_at(x, kRedrawnY); }, timeout_s, 0.0002)) return false;
    }
    return true;
}

bool drawn(const Frame &f)
{
    for (size_t i = 0; i + 2 < f.rgb.size(); i += 3)
        if (f.rgb[i] >= kRedLeast && f.rgb[i + 1] <= kRedOthers && f.rgb[i + 2] <= kRedOthers) return true;
    return false;
}

double tile_share(const Frame &f)
{
    long tiles = 0, all = 0;
    // Only the bottom third is looked at: from row 400 in a frame 600 high.
    for (int y = 2 * f.height / 3; y < f.height; y++)
        for (int x = 0; x < f.width; x++) {
            const unsigned char *p = f.at(x, y);
            all++;
            // Green and blue must both stand out from red: (100, 140, 150) counts, an even grey
            // does not.
            if (p[1] > p[0] + 30 && p[2] > p[0] + 40) tiles++;
        }
    return all ? static_cast<double>(tiles) / all : 0;
}

void save_ppm(const Frame &frame, const std::string &path)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << frame.width << " " << frame.height << "\n255\n";
    out.write(reinterpret_cast<const char *>(frame.rgb.data()),
              static_cast<std::streamsize>(frame.rgb.size()));
}

// Drops the outermost pixel on each side, since a window at -1,-1 has its first row and column off
// the screen, where they read black.
Rect compared(const Frame &f) { return {1, 1, f.width - 1, f.height - 1}; }
Rect frame_rate(const Frame &f) { return {0, f.height - 50, 320, f.height}; }

// The size is tested first because at() does not check its bounds.
bool shows_sky(const Frame &f) { return f.width > 320 && f.height > 10 && is_sky(f.at(320, 10)); }

Frame settled(const WaterProcess &water)
{
    EXPECT_TRUE(redrawn(water)) << "no frame drawn over the black window";
    const Frame f = water.grab();
    return settled(water, compared(f), frame_rate(f));
}

Recording record(WaterProcess &water, const std::vector<Step> &steps)
{
    Recording run;
    // The wait also ends when the program does, so an early exit is reported at once; running() is
    // then asked again to tell the two endings apart.
    if (!water.wait_window(60) ||
        !wait_until([&] { return shows_sky(water.grab()) || !water.running(); }, 60) || !water.running()) {
        ADD_FAILURE() << "no first frame: " << water.stderr_text();
        return run;
    }
    // The frame before any key comes first, so n steps give n + 1 frames.
    run.frames.push_back(settled(water));
    for (const Step &step : steps) {
        water.key(step.key);
        const Frame before = run.frames.back();
        // The size first (Wine passes through others on the way to full screen), then a
        // picture of its own.
        EXPECT_TRUE(wait_until(
            [&] {
                const Frame now = water.grab();
                // A changed size makes the share 1 and passes at once; at an unchanged size more
                // than 1% of the pixels must differ from the previous frame.
                return now.width == step.width && now.height == step.height &&
                       share_differing(before, now, compared(now), 0, frame_rate(now)) > 0.01;
            },
            30))
            << "key " << step.key << " did not change the frame";
        run.frames.push_back(settled(water));
    }
    water.key(XK_Escape);
    run.status = water.wait_exit();
    // Read after the exit, so that the text is complete.
    run.err = water.stderr_text();
    return run;
}

void expect_same_frames(const Recording &a, const Recording &b, const std::vector<const char *> &steps,
                        int levels, double share, const Sides &kept)
{
    // A recording that gave up early has too few frames and stops here, before the loop indexes
    // past its end.
    ASSERT_EQ(a.frames.size(), steps.size());
    ASSERT_EQ(b.frames.size(), steps.size());
    for (size_t i = 0; i < steps.size(); i++) {
        const Frame &fa = a.frames[i], &fb = b.frames[i];
        const double differ = share_differing(fa, fb, compared(fa), levels, frame_rate(fa));
        const std::string path = kept.dir + "/failed-" + steps[i];
        if (differ > share) {
            save_ppm(fa, path + "-" + kept.a + ".ppm");
            save_ppm(fb, path + "-" + kept.b + ".ppm");
        }
        EXPECT_LE(differ, share) << steps[i] << ": " << differ << " of the pixels differ by more than "
                                 << levels << " levels (" << fb.width << " x " << fb.height << " against "
                                 << fa.width << " x " << fa.height << "); frames in " << path << "-*.ppm";
    }
}

std::string write_checker(const std::string &path, int side, const std::string &compression)
{
    return make_sgi(path, "pattern:checkerboard", side, side,
                    std::string(kCheckerColours) + " -compress " + compression);
}

const char *const kPhotos[3] = {"photo.png", "photo.jpg", "side.jpg"};

std::string write_photos(const TempDir &dir)
{
    const std::string plasma = dir.file("plasma.png");
    // Order matters: the first command makes the picture the others read. side.jpg is stored
    // turned a quarter, 120x160, with an Exif orientation tag that turns it back.
    const std::string commands[] = {
        "/usr/bin/convert -seed 11 -size 160x120 plasma:fractal -alpha set -channel A -evaluate set 80% "
        "+channel " + plasma,
        "/usr/bin/convert " + plasma + " -alpha off -quality 90 " + dir.file("photo.jpg"),
        "/usr/bin/convert " + plasma + " png32:" + dir.file("photo.png"),
        "/usr/bin/python3 -c 'import sys\nfrom PIL import Image\nexif = Image.Exif()\nexif[0x0112] = 6\n"
        "Image.open(sys.argv[1]).convert(\"RGB\").rotate(90, expand=True).save(sys.argv[2], exif=exif.tobytes(), "
        "quality=90)' " + plasma + " " + dir.file("side.jpg"),
    };
    for (const std::string &command : commands)
        if (std::system((command + " 2>/dev/null").c_str()) != 0) return command + " failed";
    for (const char *photo : kPhotos) {
        // Each photo gets an upright SGI copy beside it, such as side.jpg.rgb, with the
        // orientation tag already applied.
        const std::string command = "/usr/bin/convert " + dir.file(photo) + " -auto-orient sgi:" +
                                    dir.file(std::string(photo) + ".rgb");
        if (std::system(command.c_str()) != 0) return command + " failed";
    }
    return "";
}

std::string make_checker(const TempDir &dir)
{
    const std::string path = dir.file("checker.rgb");
    const std::string error = write_checker(path);
    // The failure is recorded but the path is returned all the same, so the calling test goes on.
    if (!error.empty()) ADD_FAILURE() << error;
    return path;
}
