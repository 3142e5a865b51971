// The rendering tests' GL side: one GLUT window per test process on the tests' private Xvfb,
// images built in memory, and frames read back from the front buffer after Draw's swap.
#pragma once

#include <GL/gl.h>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "frames.h"
#include "image/image.h"

// A frame read back bottom row first, as GL numbers rows.
struct GlFrame {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    Rgb at(int x, int y) const
    {
        const uint8_t *p = &rgb[3 * (static_cast<size_t>(y) * width + x)];
        return {p[0], p[1], p[2]};
    }
};

// An IMAGE in memory: sizeZ channels, rows padded to 4 bytes as the reader lays them out.
// pixel(x, y) gives the channels of one pixel (row 0 is texture t = 0).
struct TestImage {
    IMAGE image{};
    std::vector<unsigned char> bytes;
};
template <class Pixel>
TestImage make_image(int width, int height, int channels, Pixel pixel)
{
    TestImage t;
    t.image.sizeX = static_cast<uint16_t>(width);
    t.image.sizeY = static_cast<uint16_t>(height);
    t.image.sizeZ = static_cast<uint16_t>(channels);
    const int row = 4 * ((width * channels + 3) / 4);
    t.bytes.assign(static_cast<size_t>(row) * (height > 0 ? height : 1), 0xEE);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const std::vector<unsigned char> c = pixel(x, y);
            for (int k = 0; k < channels; k++) t.bytes[y * row + x * channels + k] = c[k];
        }
    t.image.data = t.bytes.data();
    return t;
}

// Checkerboard of 4 x 4 squares over the image, square (0, 0) in colour a.
TestImage checkerboard(int width, int height, int channels, std::vector<unsigned char> a,
                       std::vector<unsigned char> b);

// The red and blue checkerboard that the texture tests look at, square (0, 0) red.
constexpr Rgb kRed{230, 40, 40}, kBlue{40, 40, 230};
TestImage red_blue_board();

// Expects the matrices that Reshape loads, whatever the window's shape: glFrustum(-0.5, 0.5,
// -0.5, 0.5, 0.5, 5.0) and the viewer 2.0 back.
void expect_reshape_matrices();

// Reads the window's front buffer: what the last Draw swapped onto the screen.
GlFrame read_front(int width, int height);

::testing::AssertionResult ColourNear(const char *, const char *, const char *, Rgb c, Rgb want,
                                      int tolerance);
#define EXPECT_COLOUR(c, want, tol) EXPECT_PRED_FORMAT3(ColourNear, c, want, tol)

// Puts the demo state and the height field back to the program's start before each test, then
// help, fog and texturing off, a white 64 x 64 texture and the projection of a 640 x 480
// window. Tests switch on what they look at.
class GlTest : public ::testing::Test {
protected:
    void SetUp() override;
    // Makes img the texture and builds its mipmaps.
    static void use_image(TestImage &img);
    // Resizes the real window and waits until the X server has done it.
    static void resize_window(int width, int height);
    // Draws one frame at the window's current size and reads it back.
    static GlFrame draw(int width = 640, int height = 480);
    // Sets every height of layer current.
    static void fill(double height);

    TestImage white_;
};
