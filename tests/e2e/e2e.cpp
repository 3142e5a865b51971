// What the end-to-end tests share: one Xvfb for the test program, measures over frames.
#include "e2e.h"

#include <algorithm>
#include <cstdlib>

#include "xvfb.h"

namespace {

XvfbEnvironment *const xvfb =
    static_cast<XvfbEnvironment *>(::testing::AddGlobalTestEnvironment(new XvfbEnvironment));

template <typename F>
double average(const Frame &f, Region r, F value)
{
    double sum = 0;
    long n = 0;
    for (int y = r.y0; y < r.y1; y++)
        for (int x = r.x0; x < r.x1; x++, n++) sum += value(f.at(x, y));
    return n ? sum / n : 0;
}

}  // namespace

const std::string &test_display() { return xvfb->display(); }

double mean_luma(const Frame &f, Region r)
{
    return average(f, r, [](const unsigned char *p) { return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]; });
}

double mean_saturation(const Frame &f, Region r)
{
    return average(f, r, [](const unsigned char *p) {
        const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
        return hi ? static_cast<double>(hi - lo) / hi : 0.0;
    });
}

double fraction(const Frame &f, Region r, const std::function<bool(const unsigned char *)> &pick)
{
    return average(f, r, [&](const unsigned char *p) { return pick(p) ? 1.0 : 0.0; });
}

int differing_pixels(const Frame &a, const Frame &b, Region r)
{
    if (a.width != b.width || a.height != b.height) return r.x1 * r.y1;
    int n = 0;
    for (int y = r.y0; y < r.y1; y++)
        for (int x = r.x0; x < r.x1; x++)
            if (!std::equal(a.at(x, y), a.at(x, y) + 3, b.at(x, y))) n++;
    return n;
}

bool is_sky(const unsigned char *p)
{
    return std::abs(p[0] - 102) <= 3 && std::abs(p[1] - 77) <= 3 && std::abs(p[2] - 204) <= 3;
}

std::string make_checker(const TempDir &dir)
{
    const std::string path = dir.file("checker.rgb");
    const std::string error = make_sgi(path, "pattern:checkerboard", 120, 120,
                                       "-fill red -opaque '#999999' -fill lime -opaque '#666666' "
                                       "-compress RLE");
    if (!error.empty()) ADD_FAILURE() << error;
    return path;
}
