// The SGI reader: files written by ImageMagick, Pillow and oiiotool, hand-built files for what
// those never write, and malformed files with the one line and status each must give.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "built.h"
#include "image/image.h"
#include "sgi_files.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace sgi_files;

const char *const kConvert = "/usr/bin/convert";
const char *const kPython = "/usr/bin/python3";
const char *const kOiiotool = "/usr/bin/oiiotool";

// ImageLoad's result, released at the end of each test so that the leak check sees only
// what the reader itself failed to release.
struct Release {
    void operator()(IMAGE *image) const
    {
        free(image->data);
        free(image);
    }
};
using Loaded = std::unique_ptr<IMAGE, Release>;

void writeFile(const std::string &path, const Bytes &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The block's pixels without the padding at the end of each row.
Bytes unpadded(const IMAGE &image)
{
    const size_t row = size_t{image.sizeX} * image.sizeZ, stride = 4 * ((row + 3) / 4);
    Bytes out;
    for (size_t y = 0; y < image.sizeY; y++)
        out.insert(out.end(), image.data + y * stride, image.data + y * stride + row);
    return out;
}

// Channel planes (plane z, row y, pixel x) as the block interleaves them.
Bytes interleaved(int sizeX, int sizeY, int sizeZ, const Bytes &planes)
{
    Bytes out;
    for (int y = 0; y < sizeY; y++)
        for (int x = 0; x < sizeX; x++)
            for (int z = 0; z < sizeZ; z++) out.push_back(planes[(z * sizeY + y) * sizeX + x]);
    return out;
}

testing::AssertionResult sameBytes(const Bytes &got, const Bytes &want)
{
    if (got.size() != want.size())
        return testing::AssertionFailure() << got.size() << " bytes, expected " << want.size();
    for (size_t i = 0; i < got.size(); i++)
        if (got[i] != want[i])
            return testing::AssertionFailure() << "byte " << i << " is " << int{got[i]}
                                               << ", expected " << int{want[i]};
    return testing::AssertionSuccess();
}

uint16_t hostMagic(const Bytes &file)
{
    uint16_t m;
    memcpy(&m, file.data(), 2);
    return m;
}

class ImageTest : public testing::Test {
protected:
    Loaded load(const Bytes &file, const std::string &name = "x.rgb")
    {
        const std::string path = dir.file(name);
        writeFile(path, file);
        return Loaded(ImageLoad(path.c_str()));
    }
    TempDir dir;
};

// ---- Hand-built files ----

// Any bytes-per-sample byte but 2 reads as one byte per sample: 1 as files have it, and 0,
// 3, 4 and 0xFF alike.
TEST_F(ImageTest, BothByteOrdersAndStoragesGiveTheSameBlock)
{
    const int sx = 5, sy = 2, sz = 3;
    std::vector<uint16_t> samples;
    for (int i = 0; i < sx * sy * sz; i++) samples.push_back(static_cast<uint16_t>((i * 37 + 11) & 0xFF));
    samples[3] = samples[4] = samples[2];  // a run in row 0 of channel 0
    const Bytes want = interleaved(sx, sy, sz, Bytes(samples.begin(), samples.end()));
    for (uint16_t low : {0x01, 0x00, 0x03, 0x04, 0xFF})
        for (Order order : {Order::Big, Order::Little})
            for (bool rle : {false, true}) {
                SCOPED_TRACE("bytes per sample " + std::to_string(low) +
                             (order == Order::Big ? ", big-endian" : ", little-endian") +
                             (rle ? " encoded" : " verbatim"));
                Bytes file = rle ? encodedPlanes(order, 1, sx, sy, sz, samples)
                                 : verbatim(order, 1, sx, sy, sz, samples);
                const uint16_t type = static_cast<uint16_t>((rle ? 0x0100 : 0) | low);
                put16(file, 2, type, order);
                Loaded image = load(file);
                EXPECT_EQ(image->imagic, hostMagic(file));  // as read, never swapped
                EXPECT_EQ(image->type, type);
                EXPECT_EQ(image->sizeX, sx);
                EXPECT_EQ(image->sizeY, sy);
                EXPECT_EQ(image->sizeZ, sz);
                EXPECT_TRUE(sameBytes(unpadded(*image), want));
            }
}

TEST_F(ImageTest, DecodesLiteralAndRunPacketsAndIgnoresBytesAfterTheZeroCount)
{
    Loaded image = load(encoded(Order::Big, 1, 5, 1, 1,
                                {{0x83, 0x10, 0x20, 0x30, 0x02, 0x40, 0x00, 0x85, 0x99}}));
    EXPECT_TRUE(sameBytes(unpadded(*image), {0x10, 0x20, 0x30, 0x40, 0x40}));
}

TEST_F(ImageTest, EarlyZeroCountLeavesZerosNotThePreviousRow)
{
    // Row 0 fills the reused channel buffer with 0xAA; rows 1 and 2 end early, the second
    // with 0x80, which ends a row as 0x00 does (read as a literal of 0 the 0x99 after it
    // would overflow the row).
    Loaded image = load(encoded(Order::Big, 1, 4, 3, 1,
                                {{0x04, 0xAA, 0x00}, {0x81, 0x11, 0x00}, {0x02, 0x22, 0x80, 0x99}}));
    EXPECT_TRUE(sameBytes(unpadded(*image),
                          {0xAA, 0xAA, 0xAA, 0xAA, 0x11, 0, 0, 0, 0x22, 0x22, 0, 0}));
}

TEST_F(ImageTest, RowThatEndsWithItsBytesAfterAllSamplesIsAccepted)
{
    Loaded image = load(encoded(Order::Big, 1, 5, 2, 1, {{0x05, 0x44}, {0x85, 1, 2, 3, 4, 5}}));
    EXPECT_TRUE(sameBytes(unpadded(*image), {0x44, 0x44, 0x44, 0x44, 0x44, 1, 2, 3, 4, 5}));
}

TEST_F(ImageTest, RowsInAnyOrderAndSharedRowsDecodeByTheirTableEntries)
{
    // sizeY 2, sizeZ 3: entry y + 2z. The rows lie in the file in reverse entry order, and
    // entries 1 and 4 (row 1 of channel 0, row 0 of channel 2) name the same bytes.
    const std::vector<Bytes> rows = {{0x03, 0x01, 0x00}, {0x83, 7, 8, 9, 0x00},
                                     {0x03, 0x02, 0x00}, {0x83, 4, 5, 6, 0x00},
                                     {0x83, 7, 8, 9, 0x00}, {0x83, 0xF0, 0xF1, 0xF2, 0x00}};
    const uint32_t tablesEnd = 512 + 8 * 6;
    std::vector<uint32_t> starts(6), sizes(6);
    Bytes tail;
    for (int e : {5, 3, 2, 1, 0}) {
        starts[e] = tablesEnd + static_cast<uint32_t>(tail.size());
        sizes[e] = static_cast<uint32_t>(rows[e].size());
        tail.insert(tail.end(), rows[e].begin(), rows[e].end());
    }
    starts[4] = starts[1];
    sizes[4] = sizes[1];
    Loaded image = load(encodedWithTables(Order::Big, 1, 3, 2, 3, starts, sizes, tail));
    EXPECT_TRUE(sameBytes(unpadded(*image),
                          interleaved(3, 2, 3, {1, 1, 1, 7, 8, 9, 2, 2, 2, 4, 5, 6, 7, 8, 9,
                                                0xF0, 0xF1, 0xF2})));
}

// Blocks of 2 MiB and more are allocated apart from the small ones (on huge pages, their
// padding zeroed row by row); the last case is one, 4 MiB with a padding byte on every row.
// Before each load the heap holds non-zero bytes where the block will lie: malloc is kept
// from taking large blocks straight from the system, whose fresh pages are zero anyway. The
// last two blocks come from the large-block path: 4 MiB, two huge pages exactly, and
// 3184760 bytes, one and a half.
TEST_F(ImageTest, RowsArePaddedToWholeWordsAndThePaddingIsZero)
{
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    struct Case { int sizeX, sizeY, sizeZ; size_t stride; };
    for (const Case c : {Case{5, 2, 1, 8}, Case{5, 2, 2, 12}, Case{5, 2, 3, 16}, Case{5, 2, 4, 20},
                         Case{4, 2, 3, 12}, Case{1, 2, 1, 4}, Case{7, 2, 2, 16},
                         Case{1023, 4096, 1, 1024}, Case{1030, 1030, 3, 3092}}) {
        SCOPED_TRACE("sizeX " + std::to_string(c.sizeX) + ", sizeY " + std::to_string(c.sizeY) +
                     ", sizeZ " + std::to_string(c.sizeZ));
        // Byte i of the file is i mod 251: every sample tells where it was read from.
        std::vector<uint16_t> samples;
        for (int i = 0; i < c.sizeX * c.sizeY * c.sizeZ; i++) samples.push_back((512 + i) % 251);
        const std::string path = dir.file("padded.rgb");
        writeFile(path, verbatim(Order::Big, 1, c.sizeX, c.sizeY, c.sizeZ, samples));
        const size_t dirty = size_t(16) << 20;
        void *const heap = malloc(dirty);
        ASSERT_NE(heap, nullptr);
        memset(heap, 0xA5, dirty);
        free(heap);
        Loaded image(ImageLoad(path.c_str()));
        for (int y = 0; y < c.sizeY; y++) {
            const unsigned char *row = image->data + y * c.stride;
            for (int x = 0; x < c.sizeX; x++)
                for (int z = 0; z < c.sizeZ; z++)
                    if (row[x * c.sizeZ + z] != (512 + (y + z * c.sizeY) * c.sizeX + x) % 251)
                        FAIL() << "row " << y << " pixel " << x << " channel " << z << " is "
                               << int{row[x * c.sizeZ + z]};
            for (size_t pad = size_t(c.sizeX * c.sizeZ); pad < c.stride; pad++)
                if (row[pad] != 0) FAIL() << "padding byte " << pad << " of row " << y << " is " << int{row[pad]};
        }
    }
}

TEST_F(ImageTest, SixteenBitSamplesKeepTheirHighByteInBothOrdersAndStorages)
{
    const int sx = 5, sy = 2, sz = 2;
    // High and low bytes differ everywhere, so taking the wrong one shows.
    std::vector<uint16_t> samples;
    for (int i = 0; i < sx * sy * sz; i++) samples.push_back(static_cast<uint16_t>((0x10 + i) << 8 | (0xE0 + i)));
    samples[3] = samples[4] = samples[2];  // a run packet
    Bytes high;
    for (uint16_t s : samples) high.push_back(static_cast<uint8_t>(s >> 8));
    for (Order order : {Order::Big, Order::Little})
        for (bool rle : {false, true}) {
            SCOPED_TRACE(std::string(order == Order::Big ? "big-endian" : "little-endian") +
                         (rle ? " encoded" : " verbatim"));
            Loaded image = load(rle ? encodedPlanes(order, 2, sx, sy, sz, samples)
                                    : verbatim(order, 2, sx, sy, sz, samples));
            EXPECT_EQ(image->type, rle ? 0x0102 : 0x0002);
            EXPECT_TRUE(sameBytes(unpadded(*image), interleaved(sx, sy, sz, high)));
        }
}

TEST_F(ImageTest, StorageIsTheTypeHighByteAndTheMagicIsNotChecked)
{
    // High byte 1 is run-length encoding, any other value verbatim. A file whose magic is
    // neither 0x01DA nor 0xDA01 is read with its fields in host order.
    const std::vector<uint16_t> samples = {0x83, 0x10, 0x20, 0x30, 0x00, 0x00};
    const Bytes row = {0x83, 0x10, 0x20, 0x30, 0x00};
    struct Case { uint16_t type; bool rle; };
    for (const Case c : {Case{0x0001, false}, Case{0x0201, false}, Case{0xFF01, false},
                         Case{0x0101, true}}) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        const Order host = std::endian::native == std::endian::big ? Order::Big : Order::Little;
        Bytes file = c.rle ? encoded(host, 1, 3, 1, 1, {row}) : verbatim(host, 1, 6, 1, 1, samples);
        put16(file, 2, c.type, host);
        file[0] = 0x12;  // magic 0x1234 in file order
        file[1] = 0x34;
        Loaded image = load(file);
        EXPECT_EQ(image->imagic, hostMagic(file));
        EXPECT_EQ(image->type, c.type);
        const Bytes want = c.rle ? Bytes{0x10, 0x20, 0x30} : Bytes{0x83, 0x10, 0x20, 0x30, 0x00, 0x00};
        EXPECT_TRUE(sameBytes(unpadded(*image), want));
    }
}

// ---- Malformed files (the table is in sgi_files.h) ----

std::string regexQuote(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (strchr(".[]()*+?{}|^$\\", c)) out += '\\';
        out += c;
    }
    return out;
}

// Exactly one line on standard error: "path: message".
std::string oneLine(const std::string &path, const std::string &message)
{
    return "^" + regexQuote(path + ": " + message) + "\n$";
}

class ImageMalformedTest : public ImageTest, public testing::WithParamInterface<Malformed> {};

TEST_P(ImageMalformedTest, StopsWithOneLineAndStatus255)
{
    const std::string path = dir.file("bad.rgb");
    writeFile(path, GetParam().bytes());
    EXPECT_EXIT(ImageLoad(path.c_str()), testing::ExitedWithCode(255),
                oneLine(path, GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(Files, ImageMalformedTest, testing::ValuesIn(kMalformed),
                         [](const auto &info) { return std::string(info.param.name); });

// The texture's limit on the padded pixel block, 2^31 bytes, at both sides. Every row of these
// files is empty, so an image under the limit passes the size check (its block is allocated,
// never filled) and stops at its first row; one at or over it stops before.
struct LimitCase {
    const char *name;
    uint16_t sizeX, sizeY, sizeZ;
    uint64_t block;  // sizeY * padded stride
    bool refused;    // the block is 2^31 bytes or more
};

class ImageLimitTest : public ImageTest, public testing::WithParamInterface<LimitCase> {};

TEST_P(ImageLimitTest, BlocksOf2To31BytesOrMoreAreRefusedBeforeAllocation)
{
    const LimitCase c = GetParam();
    const size_t entries = size_t{c.sizeY} * c.sizeZ;
    const uint32_t tablesEnd = static_cast<uint32_t>(512 + 8 * entries);
    const std::string path = dir.file("big.rgb");
    writeFile(path, encodedWithTables(Order::Big, 1, c.sizeX, c.sizeY, c.sizeZ,
                                      std::vector<uint32_t>(entries, tablesEnd),
                                      std::vector<uint32_t>(entries, 0), {}));
    const std::string size = std::to_string(c.sizeX) + " x " + std::to_string(c.sizeY) + " x " +
                             std::to_string(c.sizeZ);
    const std::string message =
        c.refused ? "image too large for a texture (" + size + ": " + std::to_string(c.block) +
                        " bytes; the mipmap builder takes less than 2147483648)"
                  : "bad SGI image (row 0 of channel 0 ends after 0 of " + std::to_string(c.sizeX) +
                        " samples)";
    EXPECT_EXIT(ImageLoad(path.c_str()), testing::ExitedWithCode(255), oneLine(path, message));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ImageLimitTest,
    testing::Values(LimitCase{"GreyUnder", 46340, 46341, 1, 2147441940, false},
                    LimitCase{"GreyOver", 46340, 46342, 1, 2147488280, true},
                    LimitCase{"GreyOverOnlyWithItsPadding", 46339, 46342, 1, 2147488280, true},
                    LimitCase{"RgbUnder", 26752, 26757, 3, 2147409792, false},
                    LimitCase{"RgbOver", 26752, 26758, 3, 2147490048, true},
                    LimitCase{"RgbaUnder", 23170, 23170, 4, 2147395600, false},
                    LimitCase{"RgbaOver", 23170, 23171, 4, 2147488280, true},
                    LimitCase{"RgbaExactly2To31", 16384, 32768, 4, 2147483648, true},
                    LimitCase{"RgbaLargest", 65535, 65535, 4, 17179344900, true}),
    [](const auto &info) { return std::string(info.param.name); });

// Every buffer the reader allocates fails to come in turn, under a limit on the address space
// (RLIMIT_AS) raised step by step over what a fresh process has (water_load_limited): the file's windows, the
// encoded and channel rows, the row tables, the IMAGE and its block. Each refusal gives
// "Out of memory!" and 255, never a crash; once the limit leaves room for all, the image
// loads. In one file the channel rows are the largest buffers (256 x 16384 bytes each, the
// block 1 MiB), in another the row tables (512 KiB each) and the block (8 MiB), in the third,
// verbatim, the windows (4 x 256 KiB): a buffer that is not checked is then written through
// while the smaller ones after it still fit.
struct MemoryCase {
    const char *name;
    bool rle;
    uint16_t sizeX, sizeY, sizeZ;
    size_t step, top;  // the limit's steps and the highest limit, over what the child has
};
void PrintTo(const MemoryCase &c, std::ostream *os) { *os << c.name; }

struct Outcome {
    int status;  // exit status, or -signal
    std::string err;
};

// water_load_limited on path: its status (or -signal) and standard error.
Outcome loadUnder(const std::string &path, size_t headroom)
{
    int fds[2];
    if (pipe(fds) != 0) return {-1000, "pipe failed"};
    std::vector<std::string> words = built_argv(WATER_LOAD_LIMITED);
    words.insert(words.end(), {path, std::to_string(headroom)});
    std::vector<char *> argv;
    for (std::string &word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    std::string err;
    char buffer[256];
    for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;) err.append(buffer, static_cast<size_t>(got));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status), err};
}

class ImageMemoryTest : public ImageTest, public testing::WithParamInterface<MemoryCase> {};

TEST_P(ImageMemoryTest, EveryRefusedAllocationIsOutOfMemoryAnd255)
{
    const MemoryCase c = GetParam();
    const size_t entries = size_t{c.sizeY} * c.sizeZ;
    const uint32_t tablesEnd = static_cast<uint32_t>(512 + 8 * entries);
    const Bytes row = encodeRow(std::vector<uint16_t>(c.sizeX, 7), Order::Big, 1);
    const std::string path = dir.file("big.rgb");
    writeFile(path, c.rle ? encodedWithTables(Order::Big, 1, c.sizeX, c.sizeY, c.sizeZ,
                                              std::vector<uint32_t>(entries, tablesEnd),
                                              std::vector<uint32_t>(entries, static_cast<uint32_t>(row.size())), row)
                          : verbatim(Order::Big, 1, c.sizeX, c.sizeY, c.sizeZ,
                                     std::vector<uint16_t>(entries * c.sizeX, 7)));
    int refused = 0, loaded = 0;
    for (size_t headroom = 0; headroom <= c.top; headroom += c.step) {
        const Outcome o = loadUnder(path, headroom);
        const bool ok = (o.status == 255 && o.err == "Out of memory!\n") || (o.status == 0 && o.err.empty());
        EXPECT_TRUE(ok) << (headroom >> 10) << " KiB over the child's address space: status " << o.status
                        << ", standard error \"" << o.err << "\"";
        refused += o.status == 255;
        loaded += o.status == 0;
    }
    EXPECT_GT(refused, 0) << "no limit refused an allocation";
    EXPECT_GT(loaded, 0) << "no limit left room for the image";
}

INSTANTIATE_TEST_SUITE_P(
    Limits, ImageMemoryTest,
    testing::Values(MemoryCase{"WideRows", true, 16384, 16, 4, 1 << 20, 28 << 20},
                    MemoryCase{"LongTables", true, 64, 32768, 4, 256 << 10, 16 << 20},
                    MemoryCase{"VerbatimWindows", false, 512, 512, 1, 128 << 10, 3 << 20}),
    [](const auto &info) { return std::string(info.param.name); });

// A row past 2 GiB, in a sparse file: read at its 64-bit offset, it gives its sample; a row
// there that decodes to too many samples is named as such, so it too was read.
TEST_F(ImageTest, RowPast2GiBIsReadAtItsOffset)
{
    const std::string path = dir.file("far.rgb");
    ASSERT_TRUE(writeFarRow(path, {0x81, 0x5A, 0x00}));
    Loaded image(ImageLoad(path.c_str()));
    EXPECT_TRUE(sameBytes(unpadded(*image), {0x5A}));
    EXPECT_EQ((Bytes{image->data, image->data + 4}), (Bytes{0x5A, 0, 0, 0}));
    ASSERT_TRUE(writeFarRow(path, {0x82, 0x5A, 0x5B, 0x00}));
    EXPECT_EXIT(ImageLoad(path.c_str()), testing::ExitedWithCode(255),
                oneLine(path, "bad SGI image (row 0 of channel 0 decodes to more than 1 samples)"));
}

TEST_F(ImageTest, MissingFileGivesThePerrorLine)
{
    const std::string path = dir.file("missing.rgb");
    EXPECT_EXIT(ImageLoad(path.c_str()), testing::ExitedWithCode(255),
                oneLine(path, "No such file or directory"));
}

TEST_F(ImageTest, DirectoryIsAnError)
{
    const std::string path = dir.file("folder.rgb");
    fs::create_directory(path);
    EXPECT_EXIT(ImageLoad(path.c_str()), testing::ExitedWithCode(255),
                oneLine(path, "is a directory, not an SGI image"));
}

// ---- Files written by other programs ----

enum class Tool { Magick, Pillow, Oiio };

struct Written {
    const char *name;
    Tool tool;
    bool rle;
    int channels, width, height, depth;
};

const Written kWritten[] = {
    {"MagickRleGrey1x1", Tool::Magick, true, 1, 1, 1, 8},
    {"MagickRleGrey5x3", Tool::Magick, true, 1, 5, 3, 8},
    {"MagickRleGrey333x7", Tool::Magick, true, 1, 333, 7, 8},
    {"MagickRleRgb7x4", Tool::Magick, true, 3, 7, 4, 8},
    {"MagickRleRgb129x5", Tool::Magick, true, 3, 129, 5, 8},
    {"MagickRleRgba127x2", Tool::Magick, true, 4, 127, 2, 8},
    {"MagickRleRgba333x3", Tool::Magick, true, 4, 333, 3, 8},
    {"MagickGrey7x3", Tool::Magick, false, 1, 7, 3, 8},
    {"MagickRgb5x2", Tool::Magick, false, 3, 5, 2, 8},
    {"MagickRgb333x2", Tool::Magick, false, 3, 333, 2, 8},
    {"MagickRgba129x3", Tool::Magick, false, 4, 129, 3, 8},
    // ImageMagick writes 16-bit files verbatim whatever -compress says.
    {"MagickGrey16Bit5x3", Tool::Magick, false, 1, 5, 3, 16},
    {"MagickRgb16Bit129x2", Tool::Magick, false, 3, 129, 2, 16},
    {"MagickRgba16Bit7x3", Tool::Magick, false, 4, 7, 3, 16},
    {"PillowGrey1x1", Tool::Pillow, false, 1, 1, 1, 8},
    {"PillowGrey127x3", Tool::Pillow, false, 1, 127, 3, 8},
    {"PillowRgb5x2", Tool::Pillow, false, 3, 5, 2, 8},
    {"PillowRgb333x4", Tool::Pillow, false, 3, 333, 4, 8},
    {"PillowRgba7x3", Tool::Pillow, false, 4, 7, 3, 8},
    {"PillowRgba129x2", Tool::Pillow, false, 4, 129, 2, 8},
    {"OiioGreyAlpha5x3", Tool::Oiio, false, 2, 5, 3, 8},
    {"OiioGreyAlpha7x2", Tool::Oiio, false, 2, 7, 2, 8},
    {"OiioGreyAlpha333x3", Tool::Oiio, false, 2, 333, 3, 8},
    {"OiioGreyAlpha16Bit129x4", Tool::Oiio, false, 2, 129, 4, 16},
};

// Interleaved pixels, top row first as the tools take raw input, depth / 8 bytes per sample
// with the high byte first. Stretches of one repeated pixel alternate with noise, so that
// the encoders write both kinds of packet.
Bytes picture(const Written &c)
{
    uint32_t seed = 2166136261u;
    for (const char *p = c.name; *p; p++) seed = (seed ^ static_cast<uint8_t>(*p)) * 16777619u;
    auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 24; };
    const int bytes = c.channels * c.depth / 8;
    Bytes out;
    for (int pixels = c.width * c.height; pixels > 0;) {
        const int length = std::min<int>(pixels, 1 + next() % 40);
        const bool run = next() & 1;
        Bytes pixel;
        for (int k = 0; k < bytes; k++) pixel.push_back(static_cast<uint8_t>(next()));
        for (int i = 0; i < length; i++) {
            if (!run)
                for (auto &b : pixel) b = static_cast<uint8_t>(next());
            out.insert(out.end(), pixel.begin(), pixel.end());
        }
        pixels -= length;
    }
    return out;
}

testing::AssertionResult run(const std::string &command)
{
    const int status = std::system(command.c_str());
    if (status == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "failed (" << status << "): " << command;
}

// The pixels oiiotool decodes from a file, top row first, one value per sample.
std::vector<unsigned> oiioPixels(const std::string &dump)
{
    std::vector<unsigned> values;
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find("): ");
        if (line.find("Pixel (") == std::string::npos || at == std::string::npos) continue;
        std::istringstream fields(line.substr(at + 3));
        for (unsigned v; fields >> v;) values.push_back(v);
        // the normalised values in brackets stop the extraction
    }
    return values;
}

class ImageWrittenTest : public ImageTest, public testing::WithParamInterface<Written> {};

TEST_P(ImageWrittenTest, BlockMatchesWhatTheWriterDecodes)
{
    const Written &c = GetParam();
    const char *tool = c.tool == Tool::Magick ? kConvert : c.tool == Tool::Pillow ? kPython : kOiiotool;
    ASSERT_EQ(access(tool, X_OK), 0) << tool << " is missing: scripts/deps test installs it";
    if (c.tool != Tool::Magick) {
        ASSERT_EQ(access(kPython, X_OK), 0) << kPython << " is missing: scripts/deps test installs it";
    }

    const std::string source = dir.file("source.raw"), sgi = dir.file("written.rgb"),
                      decoded = dir.file("decoded.raw"), size = std::to_string(c.width) + "x" +
                                                                std::to_string(c.height);
    writeFile(source, picture(c));
    const char *const pillowMode[] = {"", "L", "LA", "RGB", "RGBA"};
    const char *const magickMap[] = {"", "gray", "", "rgb", "rgba"};
    // Each writer writes the file, then decodes it again: its own reading is the reference.
    switch (c.tool) {
    case Tool::Magick: {
        const std::string map = std::string(magickMap[c.channels]) + ":";
        const std::string depth = " -depth " + std::to_string(c.depth) + " -endian MSB ";
        ASSERT_TRUE(run(std::string(kConvert) + " -size " + size + depth + map + source +
                        " -compress " + (c.rle ? "RLE" : "None") + " sgi:" + sgi));
        ASSERT_TRUE(run(std::string(kConvert) + " " + sgi + depth + map + decoded));
        break;
    }
    case Tool::Pillow:
        ASSERT_TRUE(run(std::string(kPython) + " -c 'import sys\nfrom PIL import Image\n"
                        "m, w, h, src, out, dec = sys.argv[1:]\n"
                        "Image.frombytes(m, (int(w), int(h)), open(src, \"rb\").read()).save(out, format=\"SGI\")\n"
                        "open(dec, \"wb\").write(Image.open(out).tobytes())' " +
                        pillowMode[c.channels] + " " + std::to_string(c.width) + " " +
                        std::to_string(c.height) + " " + source + " " + sgi + " " + decoded));
        break;
    case Tool::Oiio: {
        // oiiotool reads no raw pixels: Pillow makes a PNG of them first.
        const std::string png = dir.file("source.png"), dump = dir.file("dump.txt");
        ASSERT_TRUE(run(std::string(kPython) + " -c 'import sys\nfrom PIL import Image\n"
                        "w, h, src, out = sys.argv[1:]\n"
                        "Image.frombytes(\"LA\", (int(w), int(h)), open(src, \"rb\").read()).save(out)' " +
                        std::to_string(c.width) + " " + std::to_string(c.height) + " " + source +
                        " " + png));
        ASSERT_TRUE(run(std::string(kOiiotool) + " " + png + " -d uint" + std::to_string(c.depth) +
                        " -o " + sgi));
        ASSERT_TRUE(run(std::string(kOiiotool) + " --dumpdata " + sgi + " > " + dump));
        Bytes raw;
        const Bytes text = readFile(dump);
        for (unsigned v : oiioPixels(std::string(text.begin(), text.end())))
            append(raw, v, c.depth / 8, Order::Big);
        writeFile(decoded, raw);
        break;
    }
    }

    // The writer's raw pixels go top row first; the file stores the bottom row first and the
    // block keeps the file's order. A 16-bit sample loads as its high byte.
    const Bytes raw = readFile(decoded);
    const size_t rowBytes = size_t(c.width) * c.channels * (c.depth / 8);
    ASSERT_EQ(raw.size(), rowBytes * c.height) << "the writer decoded an unexpected size";
    Bytes want;
    for (int y = c.height - 1; y >= 0; y--)
        for (size_t i = 0; i < rowBytes; i += c.depth / 8) want.push_back(raw[y * rowBytes + i]);

    const Bytes file = readFile(sgi);
    Loaded image(ImageLoad(sgi.c_str()));
    EXPECT_EQ(image->imagic, hostMagic(file));
    EXPECT_EQ(image->type >> 8, c.rle ? 1 : 0) << "the writer chose another storage";
    EXPECT_EQ(image->type & 0xFF, c.depth / 8);
    EXPECT_EQ(image->sizeX, c.width);
    EXPECT_EQ(image->sizeY, c.height);
    ASSERT_EQ(image->sizeZ, c.channels) << "the writer chose another channel count";
    EXPECT_TRUE(sameBytes(unpadded(*image), want));
}

INSTANTIATE_TEST_SUITE_P(Writers, ImageWrittenTest, testing::ValuesIn(kWritten),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
