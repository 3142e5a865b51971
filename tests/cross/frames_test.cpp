// A cross build's program for another processor, under qemu, beside the native program of
// build-ci, one after the other in the same Xvfb: the first frame and the frames after h, t, f and t again on the test texture,
// and on the bundled one, and Esc's status and standard error.
#include <X11/keysym.h>
#include <filesystem>

#include "frames.h"
#include "xvfb.h"

namespace {

const auto *const xvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

// The frames of a recording at the steps named.
Recording only(const Recording &run, const std::vector<size_t> &steps)
{
    Recording part{{}, run.status, run.err};
    for (size_t i : steps)
        if (i < run.frames.size()) part.frames.push_back(run.frames[i]);
    return part;
}

class CrossFrames : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::filesystem::is_regular_file(WATER_NATIVE_BINARY))
            << WATER_NATIVE_BINARY << " is missing: cmake --build --preset ci builds it";
        ASSERT_EQ(write_checker(dir.file("texture.rgb")), "");
    }

    // The same keys to both programs on the same texture, and the same exit.
    void side_by_side(const std::string &texture, const std::vector<Step> &steps)
    {
        {
            WaterProcess native({texture}, {}, {WATER_NATIVE_BINARY, dir.path()});
            native_ = record(native, steps);
        }
        WaterProcess emulated({texture}, {}, {"", dir.path()});
        emulated_ = record(emulated, steps);
        EXPECT_EQ(native_.status, 0);
        EXPECT_EQ(emulated_.status, 0);
        EXPECT_EQ(emulated_.err, kBanner);
    }

    void expect_same(const std::vector<size_t> &steps, const std::vector<const char *> &names, int levels,
                     double share)
    {
        expect_same_frames(only(native_, steps), only(emulated_, steps), names, levels, share,
                           {WATER_TEST_OUTPUT_DIR, "native", WATER_CPU});
    }

    TempDir dir;
    Recording native_, emulated_;
};

// The grey shading alone is the same doubles through the same Mesa: pixel for pixel. With the
// texture, GLU's mipmaps and llvmpipe's sampling come within kCpuLevels.
TEST_F(CrossFrames, FramesAfterHTFAsNatively)
{
    side_by_side("texture.rgb", {{XK_h}, {XK_t}, {XK_f}, {XK_t}});
    expect_same({2, 3}, {"t", "f"}, 0, 0);
    expect_same({0, 1, 4}, {"first", "h", "t-again"}, kCpuLevels, kCpuShare);
}

// The bundled texture, as the package starts it: its tiles and grout as natively.
TEST_F(CrossFrames, BundledTextureAsNatively)
{
    side_by_side(WATER_SOURCE_DIR "/data/pool.rgb", {{XK_h}, {XK_t}});
    expect_same({2}, {"pool-t"}, 0, 0);
    expect_same({0, 1}, {"pool", "pool-h"}, kCpuLevels, kCpuShare);
}

}  // namespace
