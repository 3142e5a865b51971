// What the photo decoders share: EXIF orientation read from its TIFF block and applied as
// ImageMagick and Pillow apply it, the malformed pictures with the one line each gives, and
// "Out of memory!" wherever a decode's memory runs out.
#include <string>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "built.h"
#include "image/photo.h"
#include "picture_files.h"
#include "reference.h"
#include "temp_dir.h"

namespace {

using namespace reference;
using picture_files::kMalformedPictures;
using picture_files::MalformedPicture;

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
    std::ofstream(path, std::ios::binary) << std::string(
        [&] {
            const Bytes b = picture_files::png(1, 70000, 8, 0, Bytes(2 * 70000, 0),
                                               picture_files::pngChunk("eXIf", exif));
            return std::string(b.begin(), b.end());
        }());
    EXPECT_EXIT(ImageLoad(path.c_str()), testing::ExitedWithCode(255),
                "^" + path + ": unsupported PNG image \\(70000 x 1 pixels; sides of up to 65535 are read\\)\n$");
}

// A progressive grey JPEG of 8192 x 8192, a million blocks: its DC scan codes each block in
// one bit, and each later scan codes all of them as empty in runs of 32767, some sixty bytes
// that walk a million blocks. A picture that large may have 64 scans (2^26 block walks), not
// the 100 of a small one, so that such a file is refused in a fraction of a second.
TEST(JpegScans, ALargePictureIsAllowedFewer)
{
    using picture_files::Bytes;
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
    std::ofstream(path, std::ios::binary) << std::string(b.begin(), b.end());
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
class PhotoMemory : public testing::TestWithParam<const char *> {};

TEST_P(PhotoMemory, EveryRefusedAllocationIsOutOfMemoryAnd255)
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

INSTANTIATE_TEST_SUITE_P(Formats, PhotoMemory, testing::Values("png", "jpg"),
                         [](const auto &info) { return std::string(info.param); });

}  // namespace
