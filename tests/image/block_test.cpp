// The reader's pixel block: blocks below, at and around the huge-page size hold every byte
// asked for with their row padding zero, and rows interleave channel by channel.
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/block.h"
#include "image/system.h"

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

struct BlockCase {
    const char *name;
    size_t rows, stride, used;
};
void PrintTo(const BlockCase &c, std::ostream *os) { *os << c.name; }

class BlockSize : public testing::TestWithParam<BlockCase> {};

// The allocator's usable size covers the whole block (AddressSanitizer's is exactly what was
// asked; glibc's may pass it by a little, never by a huge page), every byte of it can be
// written, and the padding after `used` in each row reads zero before that.
TEST_P(BlockSize, HoldsEveryRowAndZeroPadding)
{
    const BlockCase c = GetParam();
    const size_t bytes = c.rows * c.stride;
    // The system layer's large block first, which allocateBlock writes the padding of.
    if (bytes >= kHugePage) {
        unsigned char *large = allocateLarge(bytes);
        ASSERT_NE(large, nullptr);
        const size_t usable = malloc_usable_size(large);
        free(large);
        ASSERT_GE(usable, bytes) << "allocateLarge(" << bytes << ")";
    }
    unsigned char *block = allocateBlock(c.rows, c.stride, c.used);
    ASSERT_NE(block, nullptr);
    ASSERT_GE(malloc_usable_size(block), bytes) << "a block of " << bytes << " bytes";
    for (size_t y = 0; y < c.rows; y++)
        for (size_t x = c.used; x < c.stride; x++)
            ASSERT_EQ(block[y * c.stride + x], 0) << "row " << y << " byte " << x;
    memset(block, 0xA5, bytes);
    EXPECT_EQ(block[bytes - 1], 0xA5);
    free(block);
}

// Rows of 1030 RGB pixels (3090 bytes, padded to 3092) are the Wine tests' large texture.
INSTANTIATE_TEST_SUITE_P(
    Sizes, BlockSize,
    testing::Values(BlockCase{"UnderHugePage", 1, kHugePage - 4, kHugePage - 4},
                    BlockCase{"ExactlyHugePage", 512, 4096, 4096},
                    BlockCase{"HugePageAndOneRow", 513, 4096, 4093},
                    BlockCase{"HugePageAndOneByte", 1, kHugePage + 4, kHugePage + 1},
                    BlockCase{"JustUnderTwoHugePages", 1023, 4100, 4097},
                    BlockCase{"TwoHugePages", 1024, 4096, 4096},
                    BlockCase{"Rgb1030Square", 1030, 3092, 3090},
                    BlockCase{"JustUnderThreeHugePages", 3, kHugePage - 4, kHugePage - 7},
                    BlockCase{"ManyHugePagesAndABit", 4099, 8196, 8195}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BlockInterleave, EveryChannelCountPutsByteZOfPixelXFromChannelZ)
{
    // Widths that leave remainders for the 4- and 16-pixel steps.
    for (unsigned sizeZ = 1; sizeZ <= 4; sizeZ++)
        for (unsigned sizeX : {1u, 3u, 4u, 5u, 15u, 16u, 17u, 33u, 100u}) {
            std::vector<std::vector<unsigned char>> planes(sizeZ, std::vector<unsigned char>(sizeX));
            std::vector<const unsigned char *> channels;
            for (unsigned z = 0; z < sizeZ; z++) {
                for (unsigned x = 0; x < sizeX; x++) planes[z][x] = static_cast<unsigned char>(x * 7 + z * 61 + 1);
                channels.push_back(planes[z].data());
            }
            std::vector<unsigned char> out(sizeX * sizeZ + 1, 0xEE);
            interleaveRow(channels.data(), sizeZ, sizeX, out.data());
            for (unsigned x = 0; x < sizeX; x++)
                for (unsigned z = 0; z < sizeZ; z++)
                    ASSERT_EQ(out[x * sizeZ + z], planes[z][x]) << sizeZ << " channels, " << sizeX << " wide, pixel " << x;
            EXPECT_EQ(out.back(), 0xEE) << "written past the row: " << sizeZ << " channels, " << sizeX << " wide";
        }
}

}  // namespace
