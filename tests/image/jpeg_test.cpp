// JPEG pictures: files written by Pillow and ImageMagick (grey, colour in every chroma
// subsampling, progressive, optimised, CMYK) load as the SGI file ImageMagick converts them
// into; a file cut in its data gives its one line.
#include <string>

#include <gtest/gtest.h>

#include "reference.h"
#include "temp_dir.h"

namespace {

using namespace reference;

struct Written {
    const char *name;
    // Writes the picture to the path that follows it: a Python statement with Pillow's Image
    // as `Image`, a colourful picture `picture` (a smooth gradient with noise over it, so that
    // the blocks have detail and the colours spread) and `noise(n)`, n seeded bytes; or an
    // ImageMagick command line (starting "convert").
    const char *writer;
    int channels;
    // How far the texture may stray from ImageMagick's reading: none, but for CMYK, which
    // ImageMagick turns into RGB in 16-bit arithmetic and rounds once more.
    int levels;
};

const Written kWritten[] = {
    {"PillowGrey", "picture.convert('L').save(out, quality=90)", 1, 0},
    {"PillowColour420", "picture.save(out, quality=85)", 3, 0},
    {"PillowColour444", "picture.save(out, quality=95, subsampling=0)", 3, 0},
    {"PillowColour422", "picture.save(out, quality=75, subsampling=1)", 3, 0},
    {"PillowProgressive", "picture.save(out, quality=80, progressive=True)", 3, 0},
    {"PillowOptimised", "picture.save(out, quality=60, optimize=True)", 3, 0},
    {"PillowCmyk", "picture.convert('CMYK').save(out, quality=95)", 3, 1},
    {"MagickGrey", "convert -seed 3 -size 97x61 plasma:fractal -colorspace Gray -quality 80 jpg:", 1, 0},
    {"MagickColour", "convert -seed 4 -size 97x61 plasma:fractal -quality 70 jpg:", 3, 0},
    {"MagickProgressive", "convert -seed 5 -size 97x61 plasma:fractal -interlace JPEG jpg:", 3, 0},
    {"MagickCmyk", "convert -seed 6 -size 97x61 plasma:fractal -colorspace CMYK -quality 90 jpg:", 3, 1},
};

testing::AssertionResult write(const Written &c, const TempDir &dir, const std::string &path)
{
    const std::string writer = c.writer;
    if (writer.rfind("convert ", 0) == 0) return run("/usr/bin/" + writer + path);
    return python(dir.file("write.py"),
                  "import random, sys\nfrom PIL import Image\nrandom.seed(sys.argv[2])\n"
                  "w, h = 97, 61\nout = sys.argv[1]\n"
                  "noise = lambda n: bytes(random.getrandbits(8) for _ in range(n))\n"
                  "grain = Image.frombytes('RGB', (w, h), noise(3 * w * h))\n"
                  "red = Image.linear_gradient('L').resize((w, h))\n"
                  "green = Image.linear_gradient('L').rotate(90).resize((w, h))\n"
                  "smooth = Image.merge('RGB', (red, green, Image.new('L', (w, h), 90)))\n"
                  "picture = Image.blend(smooth, grain, 0.25)\n" + writer + "\n",
                  path + " " + c.name);
}

class JpegWritten : public testing::TestWithParam<Written> {
protected:
    TempDir dir;
};

TEST_P(JpegWritten, LoadsAsItsSgiConversion)
{
    ASSERT_TRUE(toolsPresent());
    const std::string jpeg = dir.file("picture.jpg"), sgi = dir.file("converted.rgb");
    ASSERT_TRUE(write(GetParam(), dir, jpeg));
    expectAsItsConversion(jpeg, sgi, 97, 61, GetParam().channels, GetParam().levels);
}

INSTANTIATE_TEST_SUITE_P(Writers, JpegWritten, testing::ValuesIn(kWritten),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Jpeg, CutInItsDataIsTruncated)
{
    ASSERT_TRUE(toolsPresent());
    TempDir dir;
    expectCutIsTruncated(dir.path(), "-quality 90", "jpg", 9000);
}

}  // namespace
