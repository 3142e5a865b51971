// Init and Reshape in a real window: the clear colour, the GLU refusal, the projection, and
// windows of other shapes and of no size at all.
#include <GL/glu.h>
#include <GL/glut.h>
#include <cstdlib>
#include <string>

#include "app/demo.h"
#include "gl_fixture.h"
#include "render/render.h"

namespace {

using GlStateTest = GlTest;

TEST_F(GlStateTest, CornersShowTheClearColour)
{
    // From above, the surface (x and z within 1.45 at distance 2) leaves every corner empty.
    ang_x = 90.0;
    GlFrame f = draw();
    for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {0, 479}, {639, 479}}) {
        SCOPED_TRACE("corner " + std::to_string(x) + "," + std::to_string(y));
        EXPECT_COLOUR(f.at(x, y), kSky, kColourLevels);
    }
    // At the starting tilt the near edge runs below the window; the top corners stay empty.
    ang_x = 50.0;
    f = draw();
    EXPECT_COLOUR(f.at(0, 479), kSky, kColourLevels);
    EXPECT_COLOUR(f.at(639, 479), kSky, kColourLevels);
    EXPECT_COLOUR(f.at(0, 0), (Rgb{255, 255, 255}), 1);
}

TEST_F(GlStateTest, ReshapeLoadsFrustumAndViewer)
{
    Reshape(300, 200);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 300);
    EXPECT_EQ(viewport[3], 200);
    GLint mode;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);

    // The shape of the window plays no part.
    expect_reshape_matrices();
}

// GLU refuses an image of no width: the line names GLU's error and the process ends with
// status -1; what else a driver may print to standard error is left alone. The "threadsafe"
// style runs the program again for the statement, so the child opens its own X connection
// rather than sharing the parent's.
TEST_F(GlStateTest, GluRefusalEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string message =
        std::string("GLULib") + reinterpret_cast<const char *>(gluErrorString(GLU_INVALID_VALUE)) +
        "\n";
    EXPECT_EXIT(
        {
            white_.image.sizeX = 0;
            use_image(white_);
        },
        ::testing::ExitedWithCode(255), message);
}

// A window of another shape shows the same view, stretched: a 320 x 480 frame is the
// 640 x 480 frame squeezed to half its width (the bitmap texts keep their pixel size, so
// their rows are left out).
TEST_F(GlStateTest, OtherShapeShowsTheSameStretchedView)
{
    TestImage board = red_blue_board();
    use_image(board);
    use_texture = 1;
    fog = 1;
    const GlFrame wide = draw();

    resize_window(320, 480);
    ASSERT_EQ(glutGet(GLUT_WINDOW_WIDTH), 320);
    Reshape(320, 480);
    const GlFrame narrow = draw(320, 480);

    int compared = 0, off = 0;
    double diff = 0;
    for (int y = 40; y < 455; y++)
        for (int x = 0; x < 320; x++) {
            const Rgb a = wide.at(2 * x, y), b = wide.at(2 * x + 1, y);
            const Rgb want{(a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2};
            compared++;
            const Rgb got = narrow.at(x, y);
            off += !near(got, want, 48);
            diff += std::abs(got.r - want.r) + std::abs(got.g - want.g) + std::abs(got.b - want.b);
        }
    // Only the squares' edges may fall on other pixels (26 of 132800 here).
    EXPECT_LT(off, compared / 500) << off << " of " << compared << " pixels differ";
    EXPECT_LT(diff / (3.0 * compared), 1.0) << "mean difference per channel";
    EXPECT_COLOUR(narrow.at(160, 100), wide.at(320, 100), 8);
    EXPECT_COLOUR(narrow.at(0, 479), kSky, kColourLevels);
}

TEST_F(GlStateTest, ZeroSizedWindowDrawsWithoutFault)
{
    const int before = frames_drawn();
    Reshape(0, 0);
    Draw();
    Draw();
    EXPECT_EQ(frames_drawn(), before + 2);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // And the next real size draws a real frame again.
    Reshape(640, 480);
    EXPECT_COLOUR(draw().at(320, 100), (Rgb{255, 255, 255}), 1);
}

}  // namespace
