// PNG pictures: files written by Pillow and ImageMagick in every colour type and depth load
// as the SGI file ImageMagick converts them into, with their channels as they are; a file cut
// in its data gives its one line.
#include <string>

#include <gtest/gtest.h>

#include "reference.h"
#include "temp_dir.h"

namespace {

using namespace reference;

struct Written {
    const char *name;
    // Writes the picture to the path that follows it: a Python statement with Pillow's Image
    // as `Image`, a size `size` and `noise(n)`, n seeded bytes; or an ImageMagick command
    // line (starting "convert").
    const char *writer;
    int channels;  // what the picture holds as it is
};

const Written kWritten[] = {
    {"PillowGrey", "Image.frombytes('L', size, noise(w * h)).save(out)", 1},
    {"PillowGrey16Bit", "Image.frombytes('I;16', size, noise(2 * w * h)).save(out)", 1},
    {"PillowGreyOneBit", "Image.frombytes('L', size, noise(w * h)).convert('1').save(out)", 1},
    {"PillowGreyAlpha", "Image.frombytes('LA', size, noise(2 * w * h)).save(out)", 2},
    {"PillowRgb", "Image.frombytes('RGB', size, noise(3 * w * h)).save(out)", 3},
    {"PillowRgba", "Image.frombytes('RGBA', size, noise(4 * w * h)).save(out)", 4},
    {"PillowPalette",
     "p = Image.frombytes('P', size, bytes(b % 16 for b in noise(w * h))); p.putpalette(noise(48)); "
     "p.save(out)",
     3},
    {"PillowPaletteWithTransparency",
     "p = Image.frombytes('P', size, bytes(b % 16 for b in noise(w * h))); p.putpalette(noise(48)); "
     "p.save(out, transparency=bytes(range(0, 256, 16)))",
     4},
    {"PillowGreyWithTransparentShade",
     "Image.frombytes('L', size, bytes(b % 8 * 32 for b in noise(w * h))).save(out, transparency=64)",
     2},
    {"PillowRgbInterlaced", "Image.frombytes('RGB', size, noise(3 * w * h)).save(out, interlace=1)", 3},
    {"MagickGreyTwoBit", "convert -seed 3 -size 37x23 plasma:fractal -colorspace Gray -depth 2 png:", 1},
    {"MagickGreyFourBit", "convert -seed 4 -size 37x23 plasma:fractal -colorspace Gray -depth 4 png:", 1},
    {"MagickRgb16Bit", "convert -seed 5 -size 37x23 plasma:fractal -depth 16 png48:", 3},
    {"MagickRgba16Bit",
     "convert -seed 6 -size 37x23 plasma:fractal -alpha set -channel A -evaluate set 40% +channel "
     "-depth 16 png64:",
     4},
    {"MagickRgbInterlaced", "convert -seed 7 -size 37x23 plasma:fractal -interlace PNG png24:", 3},
    {"MagickPalette", "convert -seed 8 -size 37x23 plasma:fractal -colors 12 png8:", 3},
};

// Writes the picture with its writer into path; dir holds the writer's script.
testing::AssertionResult write(const Written &c, const TempDir &dir, const std::string &path)
{
    const std::string writer = c.writer;
    if (writer.rfind("convert ", 0) == 0) return run("/usr/bin/" + writer + path);
    return python(dir.file("write.py"),
                  "import random, sys\nfrom PIL import Image\nrandom.seed(sys.argv[2])\n"
                  "w, h = 37, 23\nsize = (w, h)\nout = sys.argv[1]\n"
                  "noise = lambda n: bytes(random.getrandbits(8) for _ in range(n))\n" + writer + "\n",
                  path + " " + c.name);
}

class PngWritten : public testing::TestWithParam<Written> {
protected:
    TempDir dir;
};

TEST_P(PngWritten, LoadsAsItsSgiConversion)
{
    ASSERT_TRUE(toolsPresent());
    const std::string png = dir.file("picture.png"), sgi = dir.file("converted.rgb");
    ASSERT_TRUE(write(GetParam(), dir, png));
    expectAsItsConversion(png, sgi, 37, 23, GetParam().channels, 0);
}

INSTANTIATE_TEST_SUITE_P(Writers, PngWritten, testing::ValuesIn(kWritten),
                         [](const auto &info) { return std::string(info.param.name); });

// ImageMagick's file cut short in its pixel data: one line, the file's end, and 255.
TEST(Png, CutInItsDataIsTruncated)
{
    ASSERT_TRUE(toolsPresent());
    TempDir dir;
    expectCutIsTruncated(dir.path(), "", "png", 20000);
}

}  // namespace
