// Frames of the overlay in a real window: the red texts, the translucent help panel (also
// over a surface nearer than the overlay's depth), and the GL state the pass leaves.
#include <GL/glut.h>
#include <string>

#include "sim/demo.h"
#include "gl_fixture.h"
#include "render/render.h"

namespace {

using OverlayTest = GlTest;

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kRed{255, 0, 0};

// Red text pixels in the rectangle [x0, x1) x [y0, y1) of a frame.
int red_pixels(const GlFrame &f, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) n += near(f.at(x, y), kRed, 8);
    return n;
}

TEST_F(OverlayTest, TextsAreRedAtTheLowerLeftAndNearTheTop)
{
    const GlFrame f = draw();
    // "Frame rate: 200.00" in Helvetica 18 from (10, 10), over the white surface (682 red
    // pixels here; the same text in Helvetica 10 has well under half as many).
    const int rate = red_pixels(f, 0, 0, 220, 40);
    EXPECT_GT(rate, 450);
    EXPECT_LT(rate, 1000);
    EXPECT_EQ(red_pixels(f, 0, 0, 9, 40), 0) << "nothing left of the raster position";
    // The credit line in Helvetica 10 from (10, 466), over the empty sky (430 here).
    const int credit = red_pixels(f, 0, 455, 640, 480);
    EXPECT_GT(credit, 250);
    EXPECT_LT(credit, 700);
    EXPECT_EQ(red_pixels(f, 0, 455, 9, 480), 0);
    // Nothing red anywhere else while help is off.
    EXPECT_EQ(red_pixels(f, 0, 40, 640, 455), 0);
}

// The panel's rectangle (40, 40)-(600, 440) covers the pixel centres 40..599 and 40..439.
TEST_F(OverlayTest, HelpDarkensThePanelToHalfUnderRedText)
{
    help = 1;
    const GlFrame f = draw();
    // Over the white surface and over the empty sky, half of what lies beneath.
    EXPECT_COLOUR(f.at(560, 60), (Rgb{128, 128, 128}), 2);
    EXPECT_COLOUR(f.at(560, 400), (Rgb{kSky.r / 2, kSky.g / 2, kSky.b / 2}), 2);
    // Its edges, and what lies outside.
    EXPECT_COLOUR(f.at(40, 40), (Rgb{128, 128, 128}), 2);
    EXPECT_COLOUR(f.at(599, 60), (Rgb{128, 128, 128}), 2);
    EXPECT_COLOUR(f.at(560, 439), (Rgb{kSky.r / 2, kSky.g / 2, kSky.b / 2}), 2);
    EXPECT_COLOUR(f.at(39, 60), kWhite, 0);
    EXPECT_COLOUR(f.at(600, 60), kWhite, 0);
    EXPECT_COLOUR(f.at(560, 39), kWhite, 0);
    EXPECT_COLOUR(f.at(560, 440), kSky, kColourLevels);
    // The title at (300, 420) and the last line at (60, 120), in Times Roman 24.
    // (245 and 785 red pixels here.)
    EXPECT_GT(red_pixels(f, 295, 410, 360, 440), 170);
    EXPECT_GT(red_pixels(f, 55, 110, 330, 145), 500);
    // Between the lines at 180 and 120 stands nothing.
    EXPECT_EQ(red_pixels(f, 40, 150, 600, 170), 0);
}

// The panel's texts letter for letter: its red pixels against those of the lines below drawn
// here, red on black, with GLUT's Times Roman 24 at their places in the overlay's
// pixel-centred projection. One letter changed in a line changes some of its pixels.
TEST_F(OverlayTest, HelpPanelShowsItsLines)
{
    static const struct { int x, y; const char *text; } kLines[] = {
        {300, 420, "Help"},
        {60, 390, "h - Toggle Help"},
        {60, 360, "t - Toggle Textures"},
        {60, 330, "f - Toggle Fog"},
        {60, 300, "m - Toggle circular focus"},
        {60, 270, "i, k, j, l - Rotate Grid"},
        {60, 240, "Arrow Keys - Move Focus"},
        {60, 210, "a - Drop a random drop"},
        {60, 180, "Space - Toggle fullscreen mode"},
        {60, 120, "Esc - Leave. Oh! no :^("},
    };
    help = 1;
    const GlFrame shown = draw();

    // The expected lines on black; Reshape then gives the frame its own matrices back.
    glDisable(GL_DEPTH_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-0.5, 639.5, -0.5, 479.5, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(1.0f, 0.0f, 0.0f);
    for (const auto &line : kLines) {
        glRasterPos2i(line.x, line.y);
        for (const char *c = line.text; *c; c++) glutBitmapCharacter(GLUT_BITMAP_TIMES_ROMAN_24, *c);
    }
    glutSwapBuffers();
    const GlFrame expected = read_front(640, 480);
    glEnable(GL_DEPTH_TEST);
    Reshape(640, 480);

    // Inside the panel, where only its texts are red.
    int lit = 0, differ = 0;
    for (int y = 41; y < 439; y++)
        for (int x = 41; x < 599; x++) {
            const bool want = near(expected.at(x, y), kRed, 8);
            lit += want;
            differ += want != near(shown.at(x, y), kRed, 8);
        }
    EXPECT_GT(lit, 3000) << "the expected lines were drawn";
    EXPECT_EQ(differ, 0) << "pixels of the panel's texts differ from its lines";
}

TEST_F(OverlayTest, HelpClearLeavesTheSceneUndarkened)
{
    help = 1;
    draw();
    help = 0;
    const GlFrame f = draw();
    EXPECT_COLOUR(f.at(560, 60), kWhite, 0);
    EXPECT_COLOUR(f.at(560, 400), kSky, kColourLevels);
    EXPECT_EQ(red_pixels(f, 295, 410, 360, 440), 0);
}

// From above, a field raised to 1.3 lies 0.7 from the eye, nearer than the overlay's depth
// (10/11) and over the whole window: the panel and its texts still show on it.
TEST_F(OverlayTest, PanelStandsInFrontOfANearSurface)
{
    help = 1;
    ang_x = 90.0;
    fill(1.3);
    const GlFrame f = draw();
    EXPECT_COLOUR(f.at(20, 240), kWhite, 0) << "the surface fills the window";
    EXPECT_COLOUR(f.at(560, 60), (Rgb{128, 128, 128}), 2);
    EXPECT_GT(red_pixels(f, 295, 410, 360, 440), 170);
    EXPECT_GT(red_pixels(f, 0, 0, 220, 40), 450);
    EXPECT_GT(red_pixels(f, 0, 455, 640, 480), 250);
}

// After the pass: fog, texturing and blending off, flat shading, the depth test on for the
// next surface, the current colour red, and the matrices and matrix mode as Reshape left them.
TEST_F(OverlayTest, PassRestoresTheState)
{
    help = 1;
    fog = 1;
    use_texture = 1;
    Draw();
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLint value;
    glGetIntegerv(GL_SHADE_MODEL, &value);
    EXPECT_EQ(value, GL_FLAT);
    glGetIntegerv(GL_MATRIX_MODE, &value);
    EXPECT_EQ(value, GL_MODELVIEW);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &value);
    EXPECT_EQ(value, 1);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &value);
    EXPECT_EQ(value, 1);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0], 1.0f);
    EXPECT_EQ(colour[1], 0.0f);
    EXPECT_EQ(colour[2], 0.0f);

    expect_reshape_matrices();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
