// Measures over grabbed frames that the Linux and the Wine tests share.
#include "frames.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

namespace {

template <typename F>
double average(const Frame &f, Rect r, F value)
{
    double sum = 0;
    long n = 0;
    for (int y = r.y0; y < r.y1; y++)
        for (int x = r.x0; x < r.x1; x++, n++) sum += value(f.at(x, y));
    return n ? sum / n : 0;
}

bool inside(Rect r, int x, int y) { return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1; }

// Differing and compared pixels of r less the hole; compared is 0 when the sizes differ.
std::pair<long, long> count(const Frame &a, const Frame &b, Rect r, int levels, Rect hole)
{
    if (a.width != b.width || a.height != b.height)
        return {static_cast<long>(std::max(0, r.x1 - r.x0)) * std::max(0, r.y1 - r.y0), 0};
    long differ = 0, all = 0;
    for (int y = r.y0; y < r.y1; y++)
        for (int x = r.x0; x < r.x1; x++) {
            if (inside(hole, x, y)) continue;
            all++;
            const unsigned char *p = a.at(x, y), *q = b.at(x, y);
            for (int c = 0; c < 3; c++)
                if (std::abs(p[c] - q[c]) > levels) {
                    differ++;
                    break;
                }
        }
    return {differ, all};
}

}  // namespace

const char *const kCheckerColours = "-fill red -opaque '#999999' -fill lime -opaque '#666666'";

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
    if (a.width != b.width || a.height != b.height) return 1;
    const auto [differ, all] = count(a, b, r, levels, hole);
    return all ? static_cast<double>(differ) / all : 0;
}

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

bool redrawn(const WaterProcess &water, double timeout_s)
{
    for (int frame = 0; frame < 2; frame++) {
        water.paint_black();
        // The sky, at the top middle, is never black.
        if (!wait_until(
                [&] {
                    const Frame f = water.grab();
                    if (f.width <= 0 || f.height <= 10) return false;
                    const unsigned char *p = f.at(f.width / 2, 10);
                    return p[0] || p[1] || p[2];
                },
                timeout_s))
            return false;
    }
    return true;
}

void save_ppm(const Frame &frame, const std::string &path)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << frame.width << " " << frame.height << "\n255\n";
    out.write(reinterpret_cast<const char *>(frame.rgb.data()),
              static_cast<std::streamsize>(frame.rgb.size()));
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
    if (!error.empty()) ADD_FAILURE() << error;
    return path;
}
