// PNG and JPEG pictures, one table over both formats: files written by Pillow and ImageMagick
// (every PNG colour type and depth; JPEG grey, colour in every chroma subsampling,
// progressive, optimised, CMYK) load as the SGI file ImageMagick converts them into; files at
// the edges of the reader's limits (a side of 65535, the scan bound, a colour subsampled
// header claiming more blocks than its file holds) load or give their one line. Then what the
// picture decoders share: EXIF orientation read from its TIFF block and applied as ImageMagick
// and Pillow apply it, the malformed pictures with the one line each gives, and "Out of
// memory!" wherever a decode's memory runs out.
#include <string>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "built.h"
#include "image/picture.h"
#include "picture_files.h"
#include "reference.h"
#include "temp_dir.h"

namespace {

using namespace reference;
using picture_files::jpegHead;
using picture_files::jpegScan;
using picture_files::kMalformedPictures;
using picture_files::MalformedPicture;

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
    // ImageMagick turns into RGB in 16-bit arithmetic and rounds once more; -1 where only the
    // size is compared (a file that fails, or the hand-built scans, which no tool writes).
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

// ---- The orientation tag ----

struct Tiff {
    const char *name;
    Bytes bytes;
    int orientation;
};

// II / MM, a directory of one entry at byte 8: tag, type, count, value.
Bytes tiff(bool big, uint16_t tag, uint16_t type, uint32_t count, uint32_t value, uint32_t directory = 8)
{
    Bytes out = big ? Bytes{'M', 'M', 0, 42} : Bytes{'I', 'I', 42, 0};
    auto put = [&](uint32_t v, int width) {
        for (int i = 0; i < width; i++)
            out.push_back(static_cast<uint8_t>(v >> (big ? 8 * (width - 1 - i) : 8 * i)));
    };
    put(directory, 4);
    put(1, 2);
    put(tag, 2);
    put(type, 2);
    put(count, 4);
    if (type == 3) {
        put(value, 2);
        put(0, 2);
    } else {
        put(value, 4);
    }
    return out;
}

const Tiff kTiffs[] = {
    {"LittleEndianShort", tiff(false, 0x0112, 3, 1, 6), 6},
    {"BigEndianShort", tiff(true, 0x0112, 3, 1, 8), 8},
    {"LittleEndianLong", tiff(false, 0x0112, 4, 1, 3), 3},
    {"BigEndianLong", tiff(true, 0x0112, 4, 1, 5), 5},
    {"ValueZero", tiff(false, 0x0112, 3, 1, 0), 1},
    {"ValueNine", tiff(true, 0x0112, 3, 1, 9), 1},
    {"TwoValues", tiff(false, 0x0112, 3, 2, 6), 1},
    {"AsciiType", tiff(false, 0x0112, 2, 1, 6), 1},
    {"OtherTag", tiff(false, 0x0110, 3, 1, 6), 1},
    {"DirectoryPastTheEnd", tiff(false, 0x0112, 3, 1, 6, 4000), 1},
    {"DirectoryOffsetWrapsAround", tiff(true, 0x0112, 3, 1, 6, 0xFFFFFFFF), 1},
    {"EntryCutShort", [] { Bytes b = tiff(false, 0x0112, 3, 1, 6); b.resize(b.size() - 1); return b; }(), 1},
    {"NoByteOrderMark", [] { Bytes b = tiff(false, 0x0112, 3, 1, 6); b[0] = 'X'; return b; }(), 1},
    {"HeaderOnly", Bytes{'I', 'I', 42, 0, 8, 0, 0}, 1},
};

class ExifOrientation : public testing::TestWithParam<Tiff> {};

TEST_P(ExifOrientation, IsTheTagOrOne)
{
    EXPECT_EQ(exifOrientation(GetParam().bytes.data(), GetParam().bytes.size()), GetParam().orientation);
}

INSTANTIATE_TEST_SUITE_P(Blocks, ExifOrientation, testing::ValuesIn(kTiffs),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Orientation applied ----

// Pillow writes a 7 x 5 picture of noise (JPEG at quality 100 without subsampling, so that
// the decoders agree exactly) with the orientation tag; ImageMagick's -auto-orient turns the
// JPEG upright into an SGI file, Pillow's exif_transpose the PNG (ImageMagick does not read
// PNG's eXIf).
class Oriented : public testing::TestWithParam<int> {
protected:
    TempDir dir;
};

TEST_P(Oriented, PictureStandsAsTheToolsTurnIt)
{
    ASSERT_TRUE(toolsPresent());
    const int o = GetParam();
    const std::string stem = dir.file("picture"), turned = dir.file("turned.rgb");
    ASSERT_TRUE(python(dir.file("write.py"),
                       "import random, sys\nfrom PIL import Image, ImageOps\nrandom.seed(7)\n"
                       "stem, o = sys.argv[1], int(sys.argv[2])\n"
                       "im = Image.frombytes('RGB', (7, 5), bytes(random.getrandbits(8) for _ in range(105)))\n"
                       "exif = Image.Exif()\nexif[0x0112] = o\n"
                       "im.save(stem + '.jpg', exif=exif.tobytes(), quality=100, subsampling=0)\n"
                       "im.save(stem + '.png', exif=exif.tobytes())\n"
                       "ImageOps.exif_transpose(Image.open(stem + '.png')).save(stem + '-png.rgb', format='SGI')\n",
                       stem + " " + std::to_string(o)));
    ASSERT_TRUE(run(std::string(kConvert) + " " + stem + ".jpg -auto-orient sgi:" + stem + "-jpg.rgb"));
    for (const char *format : {"jpg", "png"}) {
        SCOPED_TRACE(format);
        const std::string picture = stem + "." + format, reference = stem + "-" + format + ".rgb";
        Loaded image(ImageLoad(picture.c_str())), upright(ImageLoad(reference.c_str()));
        EXPECT_EQ(image->sizeX, o >= 5 ? 5 : 7);
        EXPECT_EQ(image->sizeY, o >= 5 ? 7 : 5);
        EXPECT_EQ(image->sizeZ, 3);
        EXPECT_EQ(largestDifference(rgba(*image), rgba(*upright)), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Tags, Oriented, testing::Range(1, 9),
                         [](const auto &info) { return "Orientation" + std::to_string(info.param); });

// A picture on its side whose turned block is the one too large for a texture: the sides
// named are those it is shown with, as for the texture.
TEST(Orientation, LimitsApplyToTheShownPicture)
{
    TempDir dir;
    const Bytes exif = tiff(false, 0x0112, 3, 1, 6);
    const std::string path = dir.file("tall.png");
    ASSERT_TRUE(writeFile(path, picture_files::png(1, 70000, 8, 0, Bytes(2 * 70000, 0),
                                                   picture_files::pngChunk("eXIf", exif))));
    EXPECT_EXIT(ImageLoad(path.c_str()), testing::ExitedWithCode(255),
                "^" + path + ": unsupported PNG image \\(70000 x 1 pixels; sides of up to 65535 are read\\)\n$");
}

// A progressive grey JPEG of 8192 x 8192, a million blocks: its DC scan codes each block in
// one bit, and each later scan codes all of them as empty in runs of 32767, some sixty bytes
// that walk a million blocks. A picture that large may have 64 scans (2^26 block walks), not
// the 100 of a small one, so that such a file is refused in a fraction of a second.
TEST(JpegScans, ALargePictureIsAllowedFewer)
{
    constexpr int kSide = 8192, kBlocks = (kSide / 8) * (kSide / 8);
    Bytes b = {0xFF, 0xD8};
    Bytes dqt(65, 1);
    dqt[0] = 0;
    picture_files::marker(b, 0xDB, dqt);
    picture_files::marker(b, 0xC2, {8, kSide >> 8, 0, kSide >> 8, 0, 1, 1, 0x11, 0});
    // DC: one code, "0", for a difference of 0; AC: one code, "0", for symbol 0xE0, a run of
    // 2^14 empty blocks and 14 more bits of it.
    Bytes dht = {0x00, 1};
    dht.resize(17, 0);
    dht.insert(dht.end(), {0, 0x10, 1});
    dht.resize(dht.size() + 15, 0);
    dht.push_back(0xE0);
    picture_files::marker(b, 0xC4, dht);
    picture_files::jpegScan(b, 0, 0);
    b.insert(b.end(), kBlocks / 8, 0);
    std::string bits;
    for (int run = 0; run < (kBlocks + 32766) / 32767; run++) bits += "0" + std::string(14, '1');
    bits += std::string((8 - bits.size() % 8) % 8, '1');
    Bytes runs;
    for (size_t i = 0; i < bits.size(); i += 8) {
        runs.push_back(static_cast<uint8_t>(std::stoi(bits.substr(i, 8), nullptr, 2)));
        if (runs.back() == 0xFF) runs.push_back(0x00);
    }
    for (int scan = 0; scan < 70; scan++) {
        picture_files::jpegScan(b, 1, 63);
        b.insert(b.end(), runs.begin(), runs.end());
    }
    b.insert(b.end(), {0xFF, 0xD9});
    TempDir dir;
    const std::string path = dir.file("scans.jpg");
    ASSERT_TRUE(writeFile(path, b));
    EXPECT_EXIT(ImageLoad(path.c_str()), testing::ExitedWithCode(255),
                "^" + path + ": bad JPEG image \\(more than 64 scans\\)\n$");
}

// ---- Malformed pictures (the table is in picture_files.h) ----

class MalformedPictures : public testing::TestWithParam<MalformedPicture> {};

TEST_P(MalformedPictures, StopWithOneLineAndStatus255)
{
    TempDir dir;
    const std::string path = dir.file("bad.img");
    const Bytes bytes = GetParam().bytes();
    ASSERT_TRUE(writeFile(path, bytes));
    expectFailsWith(path, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Files, MalformedPictures, testing::ValuesIn(kMalformedPictures),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Memory ----

// water_load_limited on path under headroom bytes over the child's address space: its status
// and standard error.
std::pair<int, std::string> loadUnder(const std::string &path, size_t headroom)
{
    const std::string command = built_shell_command(WATER_LOAD_LIMITED) + " " + path + " " + std::to_string(headroom) + " 2>&1";
    FILE *out = popen(command.c_str(), "r");
    if (!out) return {-1, "popen failed"};
    std::string err;
    char buffer[256];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, out)) > 0;) err.append(buffer, got);
    const int status = pclose(out);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, err};
}

// A 1024 x 1024 picture under a limit on the address space raised step by step: every
// allocation the decode makes (its chunk, the library's state and rows, the block, and for a
// picture on its side the stored copy) fails in turn as "Out of memory!" and 255, never a
// crash or another line, until the picture loads.
class PictureMemory : public testing::TestWithParam<const char *> {};

TEST_P(PictureMemory, EveryRefusedAllocationIsOutOfMemoryAnd255)
{
    ASSERT_TRUE(toolsPresent());
    TempDir dir;
    const std::string path = dir.file(std::string("big.") + GetParam());
    ASSERT_TRUE(python(dir.file("write.py"),
                       "import sys\nfrom PIL import Image\nexif = Image.Exif()\nexif[0x0112] = 6\n"
                       "Image.effect_noise((1024, 1024), 60).convert('RGB').save(sys.argv[1], exif=exif.tobytes())\n",
                       path));
    int refused = 0, loaded = 0;
    for (size_t headroom = 0; headroom <= (size_t(12) << 20); headroom += 256 << 10) {
        const auto [status, err] = loadUnder(path, headroom);
        EXPECT_TRUE((status == 255 && err == "Out of memory!\n") || (status == 0 && err.empty()))
            << (headroom >> 10) << " KiB over the child's address space: status " << status << ", \"" << err << "\"";
        refused += status == 255;
        loaded += status == 0;
    }
    EXPECT_GT(refused, 0) << "no limit refused an allocation";
    EXPECT_GT(loaded, 0) << "no limit left room for the picture";
}

INSTANTIATE_TEST_SUITE_P(Formats, PictureMemory, testing::Values("png", "jpg"),
                         [](const auto &info) { return std::string(info.param); });

}  // namespace
