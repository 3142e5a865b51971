// One GLUT window per test process on the tests' private Xvfb, and frames read back from it.
#include "gl_fixture.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdlib>

#include "app/keys.h"
#include "render/overlay.h"
#include "render/render.h"
#include "sim/demo.h"
#include "sim/water.h"
#include "xvfb.h"

namespace {

// A death test of the "threadsafe" style runs this program again, and the child sets up the
// environments too. The child reuses the parent's Xvfb (named in the environment it inherits)
// instead of starting one of its own that nobody would stop when the child exits.
class SharedXvfb : public XvfbEnvironment {
public:
    void SetUp() override
    {
        if (const char *parent = std::getenv("WATER_RENDER_TEST_DISPLAY")) {
            setenv("DISPLAY", parent, 1);
            return;
        }
        XvfbEnvironment::SetUp();
        setenv("WATER_RENDER_TEST_DISPLAY", display().c_str(), 1);
    }
};

// A clock that moves on a quarter second per reading: the frame-rate text is always
// "Frame rate: 200.00", so frames do not depend on how fast the machine is.
double quarter_steps()
{
    static double t = 0.0;
    return t += 0.25;
}

void no_display() {}

int window = 0;
void ensure_window()
{
    if (window) return;
    int argc = 1;
    char name[] = "water_render_gl_test";
    char *argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(640, 480);
    // Wholly on the screen: XGetImage reads only the visible part of a window.
    glutInitWindowPosition(0, 0);
    window = glutCreateWindow("render test");
    glutDisplayFunc(no_display);
    // Let the server map the window before the first frame is read back.
    for (int i = 0; i < 20; i++) glutMainLoopEvent();
}

// Closes the window and GLUT's X connection before the Xvfb goes away, which Xlib would
// otherwise report as a broken connection on the way out.
class WindowCloser : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (!window) return;
        glutDestroyWindow(window);
        glutExit();
        window = 0;
    }
};

// Environments are set up in this order and torn down in reverse.
[[maybe_unused]] ::testing::Environment *const xvfb =
    ::testing::AddGlobalTestEnvironment(new SharedXvfb);
[[maybe_unused]] ::testing::Environment *const closer =
    ::testing::AddGlobalTestEnvironment(new WindowCloser);

// The shift that brings a colour mask's lowest set bit to bit 0, and the mask's width.
int shift_of(unsigned long mask)
{
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        s++;
    }
    return s;
}

}  // namespace

TestImage checkerboard(int width, int height, int channels, std::vector<unsigned char> a,
                       std::vector<unsigned char> b)
{
    return make_image(width, height, channels, [&](int x, int y) {
        return ((4 * x / width) + (4 * y / height)) % 2 ? b : a;
    });
}

TestImage red_blue_board()
{
    return checkerboard(64, 64, 3, {230, 40, 40}, {40, 40, 230});
}

void expect_reshape_matrices()
{
    // Column-major.
    const double frustum[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -5.5 / 4.5, -1, 0, 0, -5.0 / 4.5, 0};
    const double viewer[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -2, 1};
    GLdouble m[16];
    glGetDoublev(GL_PROJECTION_MATRIX, m);
    for (int i = 0; i < 16; i++) EXPECT_NEAR(m[i], frustum[i], 1e-6) << "projection " << i;
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    for (int i = 0; i < 16; i++) EXPECT_NEAR(m[i], viewer[i], 1e-6) << "modelview " << i;
}

// Mesa's software driver puts the swapped frame into the X window, and GL_FRONT does not read
// it back (it reads zeros), so the frame comes from the window itself, with XGetImage on the
// connection GL draws through: a round trip, so it sees every image sent before it.
GlFrame read_front(int width, int height)
{
    GlFrame f;
    f.width = width;
    f.height = height;
    f.rgb.assign(static_cast<size_t>(3) * width * height, 0);
    glFinish();
    if (width <= 0 || height <= 0) return f;
    Display *dpy = glXGetCurrentDisplay();
    const GLXDrawable win = glXGetCurrentDrawable();
    XImage *img = XGetImage(dpy, win, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!img) {
        ADD_FAILURE() << "XGetImage of the window failed";
        return f;
    }
    const int rs = shift_of(img->red_mask), gs = shift_of(img->green_mask),
              bs = shift_of(img->blue_mask);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const unsigned long p = XGetPixel(img, x, height - 1 - y);
            uint8_t *out = &f.rgb[3 * (static_cast<size_t>(y) * width + x)];
            out[0] = static_cast<uint8_t>((p & img->red_mask) >> rs);
            out[1] = static_cast<uint8_t>((p & img->green_mask) >> gs);
            out[2] = static_cast<uint8_t>((p & img->blue_mask) >> bs);
        }
    XDestroyImage(img);
    return f;
}

::testing::AssertionResult ColourNear(const char *expr, const char *, const char *, Rgb c,
                                      Rgb want, int tolerance)
{
    if (near(c, want, tolerance)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << expr << " is (" << c.r << ", " << c.g << ", " << c.b << "), expected ("
           << want.r << ", " << want.g << ", " << want.b << ") within " << tolerance;
}

void GlTest::SetUp()
{
    ensure_window();
    reset_demo();
    help_lines = key_help_lines();
    help = 0;
    fog = 0;
    use_texture = 0;
    overlay_clock = quarter_steps;
    white_ = make_image(64, 64, 3, [](int, int) { return std::vector<unsigned char>{255, 255, 255}; });
    use_image(white_);
    resize_window(640, 480);
    Reshape(640, 480);
}

void GlTest::use_image(TestImage &img)
{
    texture = &img.image;
    Init();
}

void GlTest::resize_window(int width, int height)
{
    if (glutGet(GLUT_WINDOW_WIDTH) == width && glutGet(GLUT_WINDOW_HEIGHT) == height) return;
    glutReshapeWindow(width, height);
    for (int i = 0; i < 200; i++) {
        glutMainLoopEvent();
        if (glutGet(GLUT_WINDOW_WIDTH) == width && glutGet(GLUT_WINDOW_HEIGHT) == height) break;
    }
    glutMainLoopEvent();
}

GlFrame GlTest::draw(int width, int height)
{
    Draw();
    return read_front(width, height);
}

void GlTest::fill(double height)
{
    for (auto &column : water)
        for (auto &cell : column) cell[current] = height;
}
