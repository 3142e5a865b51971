// PNG and JPEG pictures, one table over both formats: files written by Pillow and ImageMagick
// (every PNG colour type and depth; JPEG grey, colour in every chroma subsampling,
// progressive, optimised, CMYK) load as the SGI file ImageMagick converts them into; files at
// the edges of the reader's limits (a side of 65535, the scan bound, a colour subsampled
// header claiming more blocks than its file holds) load or give their one line.
#include <string>

#include <gtest/gtest.h>

#include "picture_files.h"
#include "reference.h"
#include "temp_dir.h"

namespace {

using namespace reference;
using picture_files::jpegHead;
using picture_files::jpegScan;

struct Case {
    const char *name;
    const char *extension;  // "png" or "jpg"
    // Writes the picture to the path that follows it: Python statements with Pillow's Image
    // as `Image`, the path `out`, the size `size` (w, h), `noise(n)`, n seeded bytes, a
    // colourful `picture` (a smooth gradient with noise over it, so that the blocks have
    // detail and the colours spread), `convert()`, which writes its SGI conversion by Pillow
    // instead of ImageMagick, and `patch(w, h, pad)`, which makes the JPEG at `out`
    // declare w x h and pads it with zeros to pad bytes; or an ImageMagick command line
    // (starting "convert"). Null for a file built here, by bytes.
    const char *writer;
    picture_files::Bytes (*bytes)();
    int width, height, channels;
    // How far the texture may stray from ImageMagick's reading: none, but for CMYK, which
    // ImageMagick turns into RGB in 16-bit arithmetic and rounds once more; -1 where it is
    // not compared (a file that only this reader's library settings take).
    int levels;
    size_t cut;        // when not 0, the file is cut after this many bytes
    const char *line;  // when set, the load ends with this line after "path: " and 255
};

// ctest names a case by its name, not its bytes.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

// A progressive grey 8 x 8 picture of the given number of scans, each its DC band.
picture_files::Bytes scans(int count)
{
    picture_files::Bytes b = jpegHead(8, 8, true);
    for (int i = 0; i < count; i++) {
        jpegScan(b, 0, 0);
        b.push_back(0x7F);
    }
    b.insert(b.end(), {0xFF, 0xD9});
    return b;
}

constexpr const char *kTooWide = "unsupported PNG image (65536 x 1 pixels; sides of up to 65535 are read)";
constexpr const char *kTooTall = "unsupported PNG image (1 x 65536 pixels; sides of up to 65535 are read)";
// libjpeg takes no side over 65500, and says so before the reader sees the header.
constexpr const char *kPastLibjpeg = "bad JPEG image (Maximum supported image dimension is 65500 pixels)";

const Case kCases[] = {
    // PNG in every colour type and depth.
    {"PngPillowGrey", "png", "Image.frombytes('L', size, noise(w * h)).save(out)", nullptr, 37, 23, 1, 0, 0, nullptr},
    {"PngPillowGrey16Bit", "png", "Image.frombytes('I;16', size, noise(2 * w * h)).save(out)", nullptr, 37, 23, 1, 0, 0,
     nullptr},
    {"PngPillowGreyOneBit", "png", "Image.frombytes('L', size, noise(w * h)).convert('1').save(out)", nullptr, 37, 23,
     1, 0, 0, nullptr},
    {"PngPillowGreyAlpha", "png", "Image.frombytes('LA', size, noise(2 * w * h)).save(out)", nullptr, 37, 23, 2, 0, 0,
     nullptr},
    {"PngPillowRgb", "png", "Image.frombytes('RGB', size, noise(3 * w * h)).save(out)", nullptr, 37, 23, 3, 0, 0,
     nullptr},
    {"PngPillowRgba", "png", "Image.frombytes('RGBA', size, noise(4 * w * h)).save(out)", nullptr, 37, 23, 4, 0, 0,
     nullptr},
    {"PngPillowPalette", "png",
     "p = Image.frombytes('P', size, bytes(b % 16 for b in noise(w * h))); p.putpalette(noise(48)); p.save(out)",
     nullptr, 37, 23, 3, 0, 0, nullptr},
    {"PngPillowPaletteWithTransparency", "png",
     "p = Image.frombytes('P', size, bytes(b % 16 for b in noise(w * h))); p.putpalette(noise(48)); "
     "p.save(out, transparency=bytes(range(0, 256, 16)))",
     nullptr, 37, 23, 4, 0, 0, nullptr},
    {"PngPillowGreyWithTransparentShade", "png",
     "Image.frombytes('L', size, bytes(b % 8 * 32 for b in noise(w * h))).save(out, transparency=64)", nullptr, 37,
     23, 2, 0, 0, nullptr},
    {"PngPillowRgbInterlaced", "png", "Image.frombytes('RGB', size, noise(3 * w * h)).save(out, interlace=1)", nullptr,
     37, 23, 3, 0, 0, nullptr},
    {"PngMagickGreyTwoBit", "png", "convert -seed 3 -size 37x23 plasma:fractal -colorspace Gray -depth 2 png:",
     nullptr, 37, 23, 1, 0, 0, nullptr},
    {"PngMagickGreyFourBit", "png", "convert -seed 4 -size 37x23 plasma:fractal -colorspace Gray -depth 4 png:",
     nullptr, 37, 23, 1, 0, 0, nullptr},
    {"PngMagickRgb16Bit", "png", "convert -seed 5 -size 37x23 plasma:fractal -depth 16 png48:", nullptr, 37, 23, 3, 0,
     0, nullptr},
    {"PngMagickRgba16Bit", "png",
     "convert -seed 6 -size 37x23 plasma:fractal -alpha set -channel A -evaluate set 40% +channel -depth 16 png64:",
     nullptr, 37, 23, 4, 0, 0, nullptr},
    {"PngMagickRgbInterlaced", "png", "convert -seed 7 -size 37x23 plasma:fractal -interlace PNG png24:", nullptr, 37,
     23, 3, 0, 0, nullptr},
    {"PngMagickPalette", "png", "convert -seed 8 -size 37x23 plasma:fractal -colors 12 png8:", nullptr, 37, 23, 3, 0,
     0, nullptr},
    // JPEG grey, colour in every subsampling, progressive, optimised, CMYK.
    {"JpegPillowGrey", "jpg", "picture.convert('L').save(out, quality=90)", nullptr, 97, 61, 1, 0, 0, nullptr},
    {"JpegPillowColour420", "jpg", "picture.save(out, quality=85)", nullptr, 97, 61, 3, 0, 0, nullptr},
    {"JpegPillowColour444", "jpg", "picture.save(out, quality=95, subsampling=0)", nullptr, 97, 61, 3, 0, 0, nullptr},
    {"JpegPillowColour422", "jpg", "picture.save(out, quality=75, subsampling=1)", nullptr, 97, 61, 3, 0, 0, nullptr},
    {"JpegPillowProgressive", "jpg", "picture.save(out, quality=80, progressive=True)", nullptr, 97, 61, 3, 0, 0,
     nullptr},
    {"JpegPillowOptimised", "jpg", "picture.save(out, quality=60, optimize=True)", nullptr, 97, 61, 3, 0, 0, nullptr},
    {"JpegPillowCmyk", "jpg", "picture.convert('CMYK').save(out, quality=95)", nullptr, 97, 61, 3, 1, 0, nullptr},
    {"JpegMagickGrey", "jpg", "convert -seed 3 -size 97x61 plasma:fractal -colorspace Gray -quality 80 jpg:", nullptr,
     97, 61, 1, 0, 0, nullptr},
    {"JpegMagickColour", "jpg", "convert -seed 4 -size 97x61 plasma:fractal -quality 70 jpg:", nullptr, 97, 61, 3, 0,
     0, nullptr},
    {"JpegMagickProgressive", "jpg", "convert -seed 5 -size 97x61 plasma:fractal -interlace JPEG jpg:", nullptr, 97,
     61, 3, 0, 0, nullptr},
    {"JpegMagickCmyk", "jpg", "convert -seed 6 -size 97x61 plasma:fractal -colorspace CMYK -quality 90 jpg:", nullptr,
     97, 61, 3, 1, 0, nullptr},
    // Cut in their data: the file's end.
    {"PngCutInItsData", "png", "convert -seed 9 -size 300x200 plasma:fractal png:", nullptr, 300, 200, 3, -1, 20000,
     "truncated PNG image (the file ends at byte 20000, before the picture does)"},
    {"JpegCutInItsData", "jpg", "convert -seed 9 -size 300x200 plasma:fractal -quality 90 jpg:", nullptr, 300, 200, 3,
     -1, 9000, "truncated JPEG image (the file ends at byte 9000, before the picture does)"},
    // A side of 65535 is read, one of 65536 is not; JPEG stops at libjpeg's 65500.
    {"PngWideAtTheSideLimit", "png", "Image.frombytes('L', size, noise(w * h)).save(out); convert()", nullptr, 65535, 1, 1, 0, 0,
     nullptr},
    {"PngTallAtTheSideLimit", "png", "Image.frombytes('L', size, noise(w * h)).save(out); convert()", nullptr, 1, 65535, 1, 0, 0,
     nullptr},
    {"PngWidePastTheSideLimit", "png", "Image.new('L', size).save(out)", nullptr, 65536, 1, 1, -1, 0, kTooWide},
    {"PngTallPastTheSideLimit", "png", "Image.new('L', size).save(out)", nullptr, 1, 65536, 1, -1, 0, kTooTall},
    {"JpegWideAtLibjpegsLimit", "jpg", "Image.frombytes('L', size, noise(w * h)).save(out, quality=90); convert()", nullptr,
     65500, 1, 1, 0, 0, nullptr},
    {"JpegWideAtTheSideLimit", "jpg", "Image.new('L', (8, 1)).save(out); patch(w, h, 0)", nullptr, 65535, 1, 1, -1, 0,
     kPastLibjpeg},
    {"JpegTallAtTheSideLimit", "jpg", "Image.new('L', (1, 8)).save(out); patch(w, h, 0)", nullptr, 1, 65535, 1, -1, 0,
     kPastLibjpeg},
    // A small progressive picture may have 100 scans, not 101.
    {"JpegOfExactlyTheScanBound", "jpg", nullptr, [] { return scans(100); }, 8, 8, 1, -1, 0, nullptr},
    {"JpegOfOneScanPastTheBound", "jpg", nullptr, [] { return scans(101); }, 8, 8, 1, -1, 0,
     "bad JPEG image (more than 100 scans)"},
    // Colour 4:2:0 declaring 32000 x 16: 2000 blocks in each colour component besides the
    // 8000 of the brightness, which 1200 bytes hold without them (8000 / 8) but not with them.
    {"JpegColour420ShortForItsHeader", "jpg", "Image.new('RGB', (16, 16), (200, 90, 30)).save(out); patch(w, h, 1200)",
     nullptr, 32000, 16, 3, -1, 0,
     "truncated JPEG image (the file has 1200 bytes, too few for 32000 x 16 pixels: at least 1500)"},
};

// Writes the case's picture into path; dir holds the writer's script.
testing::AssertionResult write(const Case &c, const TempDir &dir, const std::string &path)
{
    if (c.bytes) return writeFile(path, c.bytes());
    const std::string writer = c.writer;
    if (writer.rfind("convert ", 0) == 0) return run("/usr/bin/" + writer + path);
    return python(dir.file("write.py"),
                  "import random, sys\nfrom PIL import Image\nrandom.seed(sys.argv[2])\n"
                  "out, w, h = sys.argv[1], int(sys.argv[3]), int(sys.argv[4])\nsize = (w, h)\n"
                  "noise = random.randbytes\n"
                  "grain = Image.frombytes('RGB', size, noise(3 * w * h))\n"
                  "red = Image.linear_gradient('L').resize(size)\n"
                  "green = Image.linear_gradient('L').rotate(90).resize(size)\n"
                  "smooth = Image.merge('RGB', (red, green, Image.new('L', size, 90)))\n"
                  "picture = Image.blend(smooth, grain, 0.25)\n"
                  "convert = lambda: Image.open(out).save(out + '.rgb', format='SGI')\n"
                  "def patch(w, h, pad):\n"
                  "    b = bytearray(open(out, 'rb').read()); i = 2\n"
                  "    while b[i + 1] not in (0xC0, 0xC1, 0xC2): i += 2 + (b[i + 2] << 8 | b[i + 3])\n"
                  "    b[i + 5:i + 9] = bytes([h >> 8, h & 255, w >> 8, w & 255])\n"
                  "    open(out, 'wb').write(b + bytes(max(0, pad - len(b))))\n" +
                      writer + "\n",
                  path + " " + c.name + " " + std::to_string(c.width) + " " + std::to_string(c.height));
}

class Pictures : public testing::TestWithParam<Case> {
protected:
    TempDir dir;
};

TEST_P(Pictures, LoadAsTheirSgiConversionOrGiveTheirLine)
{
    ASSERT_TRUE(toolsPresent());
    const Case &c = GetParam();
    const std::string path = dir.file(std::string("picture.") + c.extension);
    ASSERT_TRUE(write(c, dir, path));
    if (c.cut) {
        ASSERT_TRUE(run("truncate -s " + std::to_string(c.cut) + " " + path));
    }
    if (c.line) {
        expectFailsWith(path, c.line);
        return;
    }
    if (c.levels >= 0) {
        expectAsItsConversion(path, path + ".rgb", c.width, c.height, c.channels, c.levels);
        return;
    }
    Loaded picture(ImageLoad(path.c_str()));
    EXPECT_EQ(picture->sizeX, c.width);
    EXPECT_EQ(picture->sizeY, c.height);
    EXPECT_EQ(picture->sizeZ, c.channels);
}

INSTANTIATE_TEST_SUITE_P(Files, Pictures, testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
