// Driving the real water program in an X server: start it, find its window, press keys with
// XTest, read its pixels and geometry back, and wait for it to end.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "temp_dir.h"

#include "app/app.h"

// What the program writes first on every start, and the title of its one window.
inline const std::string kBanner = kBannerLine;
inline const std::string kTitle = kWindowTitle;

// Xlib's own header defines macros (None, Bool, Status) that clash with GoogleTest; tests
// include only <X11/keysym.h> for the XK_ names.
struct _XDisplay;
using XWindowId = unsigned long;  // an X Window
using XKeySym = unsigned long;    // an X KeySym

// The window's pixels as RGB, rows from the top of the window down (as X stores them).
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;  // width * height * 3

    const unsigned char *at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// Where the window is on the screen (root coordinates) and how large it is.
struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

// Calls done() every step_s (10 ms) until it holds or timeout_s has passed (stretched under a
// cross build's emulator: bound_scale in built.h); true if it held.
bool wait_until(const std::function<bool()> &done, double timeout_s, double step_s = 0.01);

// The X keysym of a name (h, F, Up, Escape: X's own names, as xdotool takes them); 0 where X
// has none of that name.
XKeySym keysym_named(const std::string &name);

// Exit status of a run that did not end by exit(): killed by a signal, or still running when
// the wait gave up (it is then killed).
constexpr int kKilledBySignal = -1;
constexpr int kTimedOut = -2;

// Where a run starts: the program (default WATER_BINARY, the build's own) and the working
// folder (default the test's own). A program that starts the demo as a process of its own (a
// script) sets window_of_child: the window it waits for is then any process's. One that
// ends without waiting for the demo (a desktop launcher) sets detached too: its window is
// then sought and waited for whether the program still runs or not. A program this build
// made (WATER_BINARY installed elsewhere) sets built: it starts as WATER_BINARY does, through
// a cross build's emulator (built.h).
struct Launch {
    std::string program;
    std::string dir;
    bool window_of_child = false;
    bool detached = false;
    bool built = false;
    // Without address space randomisation (setarch -R): Debian's Wine has no preloader to
    // keep the addresses it needs free, and now and then a library lies where Wine must map
    // the shared user data ("failed to map the shared user data", status 1, no output).
    bool fixed_addresses = false;
};

// One run of the program. The constructor starts it (argv[0] is its path) with the given
// arguments and the test's DISPLAY, plus extra "NAME=VALUE" environment entries ("NAME" alone
// removes NAME from the environment); its standard error and output go to temporary files. The
// destructor kills it if it still runs.
class WaterProcess {
public:
    explicit WaterProcess(const std::vector<std::string> &args,
                          const std::vector<std::string> &env = {}, const Launch &launch = {});
    ~WaterProcess();
    WaterProcess(const WaterProcess &) = delete;
    WaterProcess &operator=(const WaterProcess &) = delete;

    pid_t pid() const { return pid_; }
    // Everything the program has written to standard error so far.
    std::string stderr_text() const;
    // And to standard output.
    std::string stdout_text() const;

    // Finds the top-level window titled kTitle (WM_NAME or
    // _NET_WM_NAME, and _NET_WM_PID where set). False on timeout or if the program ended
    // without one.
    bool find_window(double timeout_s = 30);
    // find_window, then waits until the window is viewable and the program still runs.
    bool wait_window(double timeout_s = 30);
    // Waits until the window found is destroyed (its program ended, or closed it): false on
    // timeout. For a program started by another that does not wait for it.
    bool wait_window_closed(double timeout_s = 30);
    // Maps the window where it is not (a start with -iconic, with no window manager to
    // de-iconify it).
    void map_window();
    XWindowId window() const { return window_; }
    _XDisplay *display() const { return display_; }

    // Presses and releases the key of an X keysym (XK_a, XK_A, XK_space, XK_Escape, XK_Up...),
    // with Shift held where the keysym needs it. The pointer is first put on the window's
    // centre: without a window manager the window under the pointer gets the keys.
    void key(XKeySym sym);
    // From now on key() sends the key to the window itself as events (XSendEvent), not
    // through XTest: for a server that gives no window the focus and takes no XTest input, as
    // Xwayland under a compositor with no seat (headless Weston, whose Xwayland XTest ends).
    void send_keys_to_window() { keys_to_window_ = true; }

    // The window's pixels as they are on the screen, at the size it has at that moment (read
    // under a server grab, safe against a window changing size); parts off the screen read
    // black (with no window manager the window sits at -1,-1 and loses its first row and
    // column), and so does a window that is not viewable. No pixels when it has no size.
    Frame grab() const;
    // Whether the window's pixel at x, y (window coordinates, on the screen) is black: one
    // pixel read, quick enough to watch for each frame of a program that draws hundreds a
    // second. True where the window is not viewable.
    bool black_at(int x, int y) const;
    Geometry geometry() const;
    // Paints the whole window black from the test's own connection, over any windows inside
    // it; the program's next frame covers it.
    void paint_black() const;

    // Waits for the process to end: its exit status 0..255, kKilledBySignal, or kTimedOut
    // (the process is then killed and a test failure is recorded).
    int wait_exit(double timeout_s = 30);
    bool running();

private:
    pid_t pid_ = -1;
    pid_t window_owner_ = -1;  // what _NET_WM_PID must be; -1: any process
    bool detached_ = false;    // the window outlives the process started
    int status_ = 0;
    bool reaped_ = false;
    std::string err_path_;
    std::string out_path_;
    _XDisplay *display_ = nullptr;
    XWindowId window_ = 0;
    bool keys_to_window_ = false;
};

// Writes an SGI image of the given ImageMagick input ("pattern:checkerboard", "xc:red"...)
// to path with /usr/bin/convert; empty string on success, otherwise what went wrong.
std::string make_sgi(const std::string &path, const std::string &source, int width, int height,
                     const std::string &extra_options = "-compress RLE");
