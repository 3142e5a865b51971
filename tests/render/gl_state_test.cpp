// Init and Reshape in a real window: the clear colour, the GLU refusal, the projection, and
// windows of other shapes and of no size at all.
#include <GL/glu.h>
#include <GL/glut.h>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "built.h"
#include "sim/demo.h"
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

// What Init leaves, read back from GL: the texture's filters and wrap, the linear fog and its
// colour, the clear colour, the depth test and the unpacking of the block's rows. The texture
// environment stays GL's modulate (the vertex grey times the texture), the default texture
// is the one filled (no texture object bound) and every mipmap level down to 1 x 1 is there.
TEST_F(GlStateTest, InitLeavesTheFixedState)
{
    auto tex = [](GLenum name) {
        GLint v = -1;
        glGetTexParameteriv(GL_TEXTURE_2D, name, &v);
        return v;
    };
    EXPECT_EQ(tex(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(tex(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(tex(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(tex(GL_TEXTURE_WRAP_T), GL_REPEAT);

    auto integer = [](GLenum name) {
        GLint v = -1;
        glGetIntegerv(name, &v);
        return v;
    };
    EXPECT_EQ(integer(GL_FOG_MODE), GL_LINEAR);
    EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_LESS);
    EXPECT_EQ(integer(GL_UNPACK_ALIGNMENT), 4);
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), 0);
    GLint env = -1;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
    EXPECT_EQ(env, GL_MODULATE);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));

    auto real = [](GLenum name) {
        GLfloat v = -1;
        glGetFloatv(name, &v);
        return v;
    };
    EXPECT_FLOAT_EQ(real(GL_FOG_START), 1.0f);
    EXPECT_FLOAT_EQ(real(GL_FOG_END), 2.7f);
    // Linear fog ignores the density; Init leaves it at GL's 1.
    EXPECT_FLOAT_EQ(real(GL_FOG_DENSITY), 1.0f);
    const GLfloat colour[4] = {0.4f, 0.3f, 0.8f, 1.0f};
    GLfloat fog_colour[4], clear_colour[4];
    glGetFloatv(GL_FOG_COLOR, fog_colour);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_colour);
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(fog_colour[i], colour[i]) << "fog colour " << i;
        EXPECT_FLOAT_EQ(clear_colour[i], colour[i]) << "clear colour " << i;
    }

    // The fixture's 64 x 64 white texture: levels 0 to 6, each half the last, RGB.
    for (int level = 0; level <= 6; level++) {
        GLint w = 0, h = 0, format = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_INTERNAL_FORMAT, &format);
        EXPECT_EQ(w, 64 >> level) << "level " << level;
        EXPECT_EQ(h, 64 >> level) << "level " << level;
        EXPECT_TRUE(format == 3 || format == GL_RGB || format == GL_RGB8) << "level " << level << ": " << format;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Whether the depth test is the one capability on, with GL's smooth shading; what is not
// goes to standard error.
bool only_depth_test_enabled()
{
    int wrong = 0;
    for (GLenum cap : {GL_FOG, GL_TEXTURE_2D, GL_BLEND, GL_LIGHTING, GL_CULL_FACE})
        if (glIsEnabled(cap)) {
            fprintf(stderr, "capability 0x%x enabled\n", cap);
            wrong++;
        }
    GLint shade = 0;
    glGetIntegerv(GL_SHADE_MODEL, &shade);
    if (shade != GL_SMOOTH) {
        fprintf(stderr, "shade model 0x%x\n", shade);
        wrong++;
    }
    return glIsEnabled(GL_DEPTH_TEST) && !wrong;
}

// Init enables nothing but the depth test: fog and texturing follow the toggles in Draw, the
// help panel's blending is its own, and lighting and culling stay off for the whole run. Read
// in a process of its own, where no frame has been drawn before Init.
TEST_F(GlStateTest, InitEnablesOnlyTheDepthTest)
{
    threadsafe_death_tests();
    EXPECT_EXIT(
        {
            use_image(white_);
            exit(only_depth_test_enabled() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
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
    threadsafe_death_tests();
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
