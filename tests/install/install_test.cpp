// The installed demo: cmake --install into a temporary prefix, then the installed program
// run from an empty directory in Xvfb on the installed texture, far from both trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "xvfb.h"

namespace fs = std::filesystem;

namespace {

const auto *const xvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

std::string read_file(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Starts argv in directory cwd with standard output and error going to the file log.
pid_t spawn(const std::vector<std::string> &argv, const fs::path &cwd, const fs::path &log)
{
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(126);
        if (!freopen(log.c_str(), "w", stderr)) _exit(126);
        dup2(fileno(stderr), STDOUT_FILENO);
        std::vector<char *> args;
        for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// Exit status, or -1 if it did not exit by itself within timeout_s (it is then killed).
int wait_exit(pid_t pid, double timeout_s)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool still_running(pid_t pid)
{
    int status;
    return waitpid(pid, &status, WNOHANG) == 0;
}

// The demo's top-level window: with no window manager it is a child of the root.
Window find_window(Display *display)
{
    Window root_return, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &n))
        return 0;
    for (unsigned i = 0; i < n && !found; i++) {
        char *name = nullptr;
        XWindowAttributes attributes;
        if (XFetchName(display, children[i], &name) && name &&
            std::string(name) == "A simple water effect..." &&
            XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable)
            found = children[i];
        if (name) XFree(name);
    }
    if (children) XFree(children);
    return found;
}

// The share of the window's lower third that shows the texture's pool-blue tiles (green
// and blue well above red). The fog colour has less green than red; the untextured,
// grey-shaded surface has none above it. Read from the root, clipped to the screen: the
// window may stand partly off it (GLUT's default position is -1, -1).
double tile_share(Display *display, Window window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return 0;
    const Window root = DefaultRootWindow(display);
    int left, top;
    Window child;
    XTranslateCoordinates(display, window, root, 0, 0, &left, &top, &child);
    const int x0 = std::max(left, 0), x1 = std::min(left + attributes.width, DisplayWidth(display, 0));
    const int y0 = std::max(top + 2 * attributes.height / 3, 0);
    const int y1 = std::min(top + attributes.height, DisplayHeight(display, 0));
    if (x1 <= x0 || y1 <= y0) return 0;
    XImage *image = XGetImage(display, root, x0, y0, x1 - x0, y1 - y0, AllPlanes, ZPixmap);
    if (!image) return 0;
    long tiles = 0, all = 0;
    for (int y = 0; y < y1 - y0; y++) {
        for (int x = 0; x < x1 - x0; x++) {
            const unsigned long p = XGetPixel(image, x, y);
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            all++;
            if (g > r + 30 && b > r + 40) tiles++;
        }
    }
    XDestroyImage(image);
    return all ? static_cast<double>(tiles) / all : 0;
}

void press(Display *display, Window window, KeySym sym)
{
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    const KeyCode code = XKeysymToKeycode(display, sym);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
}

template <typename F>
bool wait_until(F done, double timeout_s)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

class Install : public ::testing::Test {
protected:
    // One install for the suite, into a fresh prefix under the temporary directory.
    static void SetUpTestSuite()
    {
        std::string dir = (fs::temp_directory_path() / "water-install-XXXXXX").string();
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        root_ = dir;
        prefix_ = root_ / "prefix";
        fs::create_directories(root_ / "empty");
        const pid_t pid = spawn({WATER_CMAKE, "--install", WATER_BUILD_DIR, "--prefix", prefix_},
                                root_, root_ / "install.log");
        install_status_ = wait_exit(pid, 120);
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }

    static fs::path root_, prefix_;
    static int install_status_;
};

fs::path Install::root_, Install::prefix_;
int Install::install_status_ = -1;

TEST_F(Install, PutsTheProgramInBinAndTheTextureInShare)
{
    ASSERT_EQ(install_status_, 0) << read_file(root_ / "install.log");
    const fs::path binary = prefix_ / "bin" / "water";
    ASSERT_TRUE(fs::is_regular_file(binary));
    EXPECT_EQ(access(binary.c_str(), X_OK), 0);
    const fs::path texture = prefix_ / "share" / "water" / "pool.rgb";
    ASSERT_TRUE(fs::is_regular_file(texture));
    EXPECT_TRUE(read_file(texture) == read_file(fs::path(WATER_SOURCE_DIR) / "data" / "pool.rgb"))
        << "the installed texture differs from data/pool.rgb";
}

// Width and height from a PNG file's header, or 0 x 0 if it is not a PNG.
std::pair<unsigned, unsigned> png_size(const fs::path &path)
{
    const std::string bytes = read_file(path);
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
    auto word = [&](size_t at) {
        unsigned v = 0;
        for (size_t i = at; i < at + 4; i++) v = v << 8 | static_cast<unsigned char>(bytes[i]);
        return v;
    };
    return {word(16), word(20)};
}

// Beside the program and texture: the manual page, the documentation, the AppStream data, the
// icons in the sizes their folders name, and a menu entry that starts the installed program on
// the installed texture, both by their paths under this prefix.
TEST_F(Install, PutsTheManualMenuEntryIconsAndMetadataInShare)
{
    ASSERT_EQ(install_status_, 0) << read_file(root_ / "install.log");
    const fs::path share = prefix_ / "share";
    for (const char *file : {"man/man6/water.6", "doc/water/copyright", "doc/water/changelog.gz",
                             "metainfo/org.example.water.metainfo.xml"})
        EXPECT_TRUE(fs::is_regular_file(share / file)) << file << " is not installed";
    for (unsigned size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        const fs::path icon = share / "icons" / "hicolor" / folder / "apps" / "org.example.water.png";
        EXPECT_EQ(png_size(icon), std::make_pair(size, size)) << icon;
    }
    const std::string entry = read_file(share / "applications" / "org.example.water.desktop");
    const std::string exec = "\nExec=" + (prefix_ / "bin" / "water").string() + " " +
                             (share / "water" / "pool.rgb").string() + "\n";
    EXPECT_NE(entry.find(exec), std::string::npos) << "no line" << exec << "in the menu entry:\n" << entry;
}

// Started from an empty directory, the installed program opens its window on the installed
// texture, keeps running, shows the tiles (and loses them when texturing is switched off),
// and ends with status 0 on Esc.
TEST_F(Install, InstalledProgramShowsTheInstalledTexture)
{
    ASSERT_EQ(install_status_, 0) << read_file(root_ / "install.log");
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // Xlib's default handler ends the process on a protocol error, which would leave the
    // server and the program behind; a failed request shows as a failed check instead.
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    const fs::path log = root_ / "water.log";
    const pid_t pid = spawn({prefix_ / "bin" / "water", prefix_ / "share" / "water" / "pool.rgb"},
                            root_ / "empty", log);
    // Whatever ends the test, the program does not outlive it.
    struct Reaper {
        pid_t pid;
        Display *display;
        ~Reaper()
        {
            if (still_running(pid)) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
            XCloseDisplay(display);
        }
    } reaper{pid, display};

    Window window = 0;
    const bool shown = wait_until([&] { return (window = find_window(display)) != 0 || !still_running(pid); }, 30);
    ASSERT_TRUE(shown && window) << "no window; the program wrote: " << read_file(log);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_TRUE(still_running(pid)) << "the program ended; it wrote: " << read_file(log);

    double share = 0;
    EXPECT_TRUE(wait_until([&] { return (share = tile_share(display, window)) > 0.3; }, 10))
        << "only " << share << " of the near water shows tiles";
    press(display, window, XK_t);
    EXPECT_TRUE(wait_until([&] { return (share = tile_share(display, window)) < 0.02; }, 10))
        << "with texturing off, " << share << " of the near water still shows tiles";

    press(display, window, XK_Escape);
    EXPECT_EQ(wait_exit(pid, 10), 0);
    const std::string text = read_file(log);
    EXPECT_EQ(text.find("pool.rgb:"), std::string::npos) << text;
}

}  // namespace
