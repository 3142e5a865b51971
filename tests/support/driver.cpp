// Driving the real water program in an X server: process, window, keys, pixels, exit status.
#include "driver.h"

#include "built.h"

#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/personality.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifndef WATER_BINARY
#error "WATER_BINARY must name the program under test"
#endif

namespace {

bool read_text_property(Display *d, Window w, Atom property, std::string &out)
{
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(d, w, property, 0, 1024, False, AnyPropertyType, &type, &format, &items,
                           &after, &data) != Success)
        return false;
    const bool ok = data && format == 8;
    if (ok) out.assign(reinterpret_cast<char *>(data), items);
    if (data) XFree(data);
    return ok;
}

// The pid in _NET_WM_PID, or -1 where the window has none.
long window_pid(Display *d, Window w)
{
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char *data = nullptr;
    long pid = -1;
    const Atom net_wm_pid = XInternAtom(d, "_NET_WM_PID", False);
    if (XGetWindowProperty(d, w, net_wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data && format == 32 && items == 1)
        pid = static_cast<long>(*reinterpret_cast<unsigned long *>(data));
    if (data) XFree(data);
    return pid;
}

bool titled(Display *d, Window w)
{
    std::string name;
    if (read_text_property(d, w, XInternAtom(d, "_NET_WM_NAME", False), name) && name == kTitle) return true;
    return read_text_property(d, w, XA_WM_NAME, name) && name == kTitle;
}

// Depth-first over the tree below root: with no window manager the program's window is a
// child of the root, under one a grandchild; either way it carries the title itself. A pid
// of -1 takes the window of any process.
Window find_titled(Display *d, Window under, pid_t pid, int depth)
{
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, under, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; i++) {
        const long owner = window_pid(d, children[i]);
        if (titled(d, children[i]) && (owner == -1 || pid == -1 || owner == pid))
            found = children[i];
        else if (depth > 0)
            found = find_titled(d, children[i], pid, depth - 1);
    }
    if (children) XFree(children);
    return found;
}

// Each colour channel of a TrueColor pixel, scaled to 0..255.
unsigned char channel(unsigned long pixel, unsigned long mask)
{
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) shift++;
    const unsigned long max = mask >> shift;
    return static_cast<unsigned char>(((pixel & mask) >> shift) * 255 / max);
}

// Set while the window tree is searched: other programs' windows come and go meanwhile (Wine
// makes and drops several of its own as a program starts), and one gone between two calls
// of the search is no fault.
bool searching = false;

// Set while grab's XGetImage runs, and whether the server refused it (BadMatch: the window
// was not what the request asked of it).
bool grabbing = false;
bool grab_refused = false;

// A request that fails (a window gone between two calls, say) is reported to the test
// rather than ending the test program, which is Xlib's default.
int report_x_error(Display *d, XErrorEvent *e)
{
    if (searching && e->error_code == BadWindow) return 0;
    if (grabbing && e->error_code == BadMatch && e->request_code == X_GetImage) {
        grab_refused = true;
        return 0;
    }
    char text[256];
    XGetErrorText(d, e->error_code, text, sizeof text);
    ADD_FAILURE() << "X error: " << text << " (request " << static_cast<int>(e->request_code) << ")";
    return 0;
}

void send_key(Display *d, Window w, KeyCode code, bool shift)
{
    XKeyEvent e{};
    e.display = d;
    e.window = w;
    e.root = DefaultRootWindow(d);
    e.time = CurrentTime;
    e.x = e.y = 1;
    e.same_screen = True;
    e.keycode = code;
    e.state = shift ? ShiftMask : 0;
    e.type = KeyPress;
    XSendEvent(d, w, True, KeyPressMask, reinterpret_cast<XEvent *>(&e));
    e.type = KeyRelease;
    XSendEvent(d, w, True, KeyReleaseMask, reinterpret_cast<XEvent *>(&e));
    XSync(d, False);
}

}  // namespace

bool wait_until(const std::function<bool()> &done, double timeout_s, double step_s)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s * bound_scale());
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::duration<double>(step_s));
    }
}

XKeySym keysym_named(const std::string &name) { return XStringToKeysym(name.c_str()); }

WaterProcess::WaterProcess(const std::vector<std::string> &args, const std::vector<std::string> &env,
                           const Launch &launch)
{
    char path[] = "/tmp/water-stderr-XXXXXX";
    const int err = mkostemp(path, O_CLOEXEC);
    if (err < 0) {
        ADD_FAILURE() << "mkstemp: " << strerror(errno);
        return;
    }
    err_path_ = path;
    char out_path[] = "/tmp/water-stdout-XXXXXX";
    const int out = mkostemp(out_path, O_CLOEXEC);
    if (out < 0) {
        ADD_FAILURE() << "mkstemp: " << strerror(errno);
        close(err);
        return;
    }
    out_path_ = out_path;

    std::vector<std::string> argv_text = launch.program.empty() ? built_argv(WATER_BINARY)
                                         : launch.built          ? built_argv(launch.program)
                                                                 : std::vector<std::string>{launch.program};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (auto &a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text(env);

    pid_ = fork();
    if (pid_ > 0 && !launch.window_of_child) window_owner_ = pid_;
    detached_ = launch.detached;
    if (pid_ < 0) {
        ADD_FAILURE() << "fork: " << strerror(errno);
        close(err);
        close(out);
        return;
    }
    if (pid_ == 0) {
        dup2(err, STDERR_FILENO);
        dup2(out, STDOUT_FILENO);
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) dup2(null, STDIN_FILENO);
        for (auto &e : env_text)
            if (e.find('=') == std::string::npos)
                unsetenv(e.c_str());
            else
                putenv(e.data());
        if (!launch.dir.empty() && chdir(launch.dir.c_str()) != 0) _exit(126);
        // A sandbox may refuse it (seccomp): the program then runs as it would have.
        if (launch.fixed_addresses) personality(ADDR_NO_RANDOMIZE);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(err);
    close(out);
}

WaterProcess::~WaterProcess()
{
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
    }
    if (display_) XCloseDisplay(display_);
    if (!err_path_.empty()) unlink(err_path_.c_str());
    if (!out_path_.empty()) unlink(out_path_.c_str());
}

namespace {
std::string file_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
}  // namespace

std::string WaterProcess::stderr_text() const { return file_text(err_path_); }
std::string WaterProcess::stdout_text() const { return file_text(out_path_); }

bool WaterProcess::running()
{
    if (pid_ <= 0 || reaped_) return false;
    if (waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
    return !reaped_;
}

bool WaterProcess::find_window(double timeout_s)
{
    if (!display_) {
        XSetErrorHandler(report_x_error);
        display_ = XOpenDisplay(nullptr);
    }
    if (!display_) {
        ADD_FAILURE() << "cannot open the test's X display " << (getenv("DISPLAY") ? getenv("DISPLAY") : "(unset)");
        return false;
    }
    wait_until(
        [&] {
            if (!window_) {
                searching = true;
                window_ = find_titled(display_, DefaultRootWindow(display_), window_owner_, 2);
                XSync(display_, False);
                searching = false;
            }
            return window_ || (!running() && !detached_);
        },
        timeout_s);
    return window_ != 0;
}

bool WaterProcess::wait_window(double timeout_s)
{
    if (!find_window(timeout_s)) return false;
    return wait_until(
               [&] {
                   XWindowAttributes a;
                   return (!running() && !detached_) ||
                          (XGetWindowAttributes(display_, window_, &a) && a.map_state == IsViewable);
               },
               timeout_s) &&
           (running() || detached_);
}

bool WaterProcess::wait_window_closed(double timeout_s)
{
    if (!display_ || !window_) return true;
    return wait_until(
        [&] {
            searching = true;
            XWindowAttributes a;
            const bool there = XGetWindowAttributes(display_, window_, &a);
            XSync(display_, False);
            searching = false;
            return !there;
        },
        timeout_s);
}

void WaterProcess::map_window()
{
    if (!display_ || !window_) return;
    XMapRaised(display_, window_);
    XSync(display_, False);
}

void WaterProcess::key(XKeySym sym)
{
    if (!display_ || !window_) {
        ADD_FAILURE() << "key before the window was found";
        return;
    }
    const KeyCode code = XKeysymToKeycode(display_, sym);
    if (!code) {
        ADD_FAILURE() << "no key for keysym " << sym;
        return;
    }
    const bool shift = XkbKeycodeToKeysym(display_, code, 0, 0) != sym;
    if (keys_to_window_) {
        send_key(display_, window_, code, shift);
        return;
    }
    const Geometry g = geometry();
    XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, g.x + g.width / 2,
                 g.y + g.height / 2);
    const KeyCode shift_code = XKeysymToKeycode(display_, XK_Shift_L);
    if (shift) XTestFakeKeyEvent(display_, shift_code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    if (shift) XTestFakeKeyEvent(display_, shift_code, False, CurrentTime);
    XSync(display_, False);
}

Geometry WaterProcess::geometry() const
{
    Geometry g;
    XWindowAttributes a;
    if (!display_ || !window_ || !XGetWindowAttributes(display_, window_, &a)) return g;
    Window child;
    XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &g.x, &g.y, &child);
    g.width = a.width;
    g.height = a.height;
    return g;
}

// The window's size can change between a request for its geometry and one for its pixels (a
// switch to full screen, with Wine passing through other sizes on the way), and XGetImage of
// a size the window no longer has fails with BadMatch. The geometry and the pixels are read
// under one server grab, so that no other client changes the window between the two; a
// window that is not viewable then (unmapped on the way) reads black, and a BadMatch that
// comes all the same is tried again, a few times.
Frame WaterProcess::grab() const
{
    if (!display_ || !window_) return {};
    for (int attempt = 0; attempt < 5; attempt++) {
        XGrabServer(display_);
        Frame f;
        XImage *image = nullptr;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        XWindowAttributes a;
        if (XGetWindowAttributes(display_, window_, &a) && a.width > 0 && a.height > 0) {
            Window child;
            int x = 0, y = 0;
            XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
            f.width = a.width;
            f.height = a.height;
            // XGetImage reads only what is on the screen: without a window manager the window
            // sits at -1,-1, so its first row and column are off it and stay black here.
            const int screen_w = DisplayWidth(display_, DefaultScreen(display_));
            const int screen_h = DisplayHeight(display_, DefaultScreen(display_));
            x0 = std::max(0, -x);
            y0 = std::max(0, -y);
            x1 = std::min(a.width, screen_w - x);
            y1 = std::min(a.height, screen_h - y);
            if (a.map_state == IsViewable && x1 > x0 && y1 > y0) {
                grabbing = true;
                grab_refused = false;
                image = XGetImage(display_, window_, x0, y0, x1 - x0, y1 - y0, AllPlanes, ZPixmap);
                grabbing = false;
            }
        }
        XUngrabServer(display_);
        XFlush(display_);
        if (!image && grab_refused) continue;
        if (f.width <= 0) return {};
        f.rgb.assign(static_cast<size_t>(f.width) * f.height * 3, 0);
        if (!image) return f;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) {
                const unsigned long p = XGetPixel(image, x - x0, y - y0);
                unsigned char *out = &f.rgb[(static_cast<size_t>(y) * f.width + x) * 3];
                out[0] = channel(p, image->red_mask);
                out[1] = channel(p, image->green_mask);
                out[2] = channel(p, image->blue_mask);
            }
        XDestroyImage(image);
        return f;
    }
    ADD_FAILURE() << "XGetImage of the window failed with BadMatch five times in a row";
    return {};
}

bool WaterProcess::black_at(int x, int y) const
{
    if (!display_ || !window_) return true;
    grabbing = true;
    grab_refused = false;
    XImage *image = XGetImage(display_, window_, x, y, 1, 1, AllPlanes, ZPixmap);
    grabbing = false;
    if (!image) return true;
    const bool black = XGetPixel(image, 0, 0) == 0;
    XDestroyImage(image);
    return black;
}

void WaterProcess::paint_black() const
{
    if (!display_ || !window_) return;
    XGCValues values;
    values.foreground = BlackPixel(display_, DefaultScreen(display_));
    values.subwindow_mode = IncludeInferiors;
    GC gc = XCreateGC(display_, window_, GCForeground | GCSubwindowMode, &values);
    XFillRectangle(display_, window_, gc, 0, 0, 0xFFFF, 0xFFFF);
    XFreeGC(display_, gc);
    XSync(display_, False);
}

int WaterProcess::wait_exit(double timeout_s)
{
    if (pid_ <= 0) return kTimedOut;
    if (!wait_until([&] { return !running(); }, timeout_s)) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
        reaped_ = true;
        ADD_FAILURE() << "water did not end within " << timeout_s << " s; killed it";
        return kTimedOut;
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : kKilledBySignal;
}

std::string make_sgi(const std::string &path, const std::string &source, int width, int height,
                     const std::string &extra_options)
{
    const std::string command = "/usr/bin/convert -size " + std::to_string(width) + "x" +
                                std::to_string(height) + " '" + source + "' " + extra_options +
                                " 'sgi:" + path + "' 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return "cannot run /usr/bin/convert";
    std::string output;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = pclose(pipe);
    if (status != 0) return command + " failed: " + output;
    return "";
}
