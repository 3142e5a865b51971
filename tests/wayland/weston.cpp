// The Wayland tests' environment: an Xvfb, and a headless Weston in a runtime folder of its
// own that draws with pixman (no GPU) into an output of the Xvfb's size and starts Xwayland
// when the first X client connects. Weston has no seat there, so no window gets the focus
// (the driver sends the keys to the window itself). The environment keeps a connection to
// Xwayland open, as Xwayland ends with its last client.
#include "weston.h"

#include <gtest/gtest.h>

#include "driver.h"
#include "xvfb.h"

// After GoogleTest, whose names Xlib's macros (None, Bool) would take.
#include <X11/Xlib.h>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string read_text(const std::string &path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class Desktops : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_EQ(start_xvfb(xvfb_, kScreenWidth, kScreenHeight), "");
        ASSERT_EQ(access("/usr/bin/Xwayland", X_OK), 0) << "no /usr/bin/Xwayland: scripts/deps wayland installs xwayland";
        runtime_ = std::make_unique<TempDir>();
        log_ = runtime_->file("weston.log");
        const std::string log = "--log=" + log_, width = "--width=" + std::to_string(kScreenWidth),
                          height = "--height=" + std::to_string(kScreenHeight);
        weston_ = fork();
        ASSERT_GE(weston_, 0);
        if (weston_ == 0) {
            // Weston goes with the test program, however that ends.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            setenv("XDG_RUNTIME_DIR", runtime_->path().c_str(), 1);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            const int null = open("/dev/null", O_RDWR);
            if (null >= 0) {
                dup2(null, STDOUT_FILENO);
                dup2(null, STDERR_FILENO);
            }
            execlp("weston", "weston", "--backend=headless-backend.so", "--use-pixman", "--xwayland",
                   "--idle-time=0", "--socket=water-test", width.c_str(), height.c_str(), log.c_str(),
                   static_cast<char *>(nullptr));
            _exit(127);
        }
        // Weston names the X display in its log once it listens there.
        const std::string mark = "xserver listening on display ";
        int status = 0;
        wait_until(
            [&] {
                const std::string text = read_text(log_);
                const size_t at = text.find(mark), end = text.find('\n', at);
                if (at != std::string::npos && end != std::string::npos)
                    xwayland_ = text.substr(at + mark.size(), end - at - mark.size());
                return !xwayland_.empty() || waitpid(weston_, &status, WNOHANG) == weston_;
            },
            30);
        ASSERT_FALSE(xwayland_.empty())
            << "weston did not listen for X clients (scripts/deps wayland installs weston and xwayland); its log:\n"
            << read_text(log_);
        kept_ = XOpenDisplay(xwayland_.c_str());
        ASSERT_NE(kept_, nullptr) << "cannot connect to Xwayland on " << xwayland_ << "; weston's log:\n"
                                  << read_text(log_);
    }

    void TearDown() override
    {
        if (kept_) XCloseDisplay(kept_);
        if (weston_ > 0) {
            kill(weston_, SIGTERM);
            waitpid(weston_, nullptr, 0);
        }
        stop_xvfb(xvfb_);
        runtime_.reset();
    }

    Xvfb xvfb_;
    std::string xwayland_;
    std::string log_;

private:
    std::unique_ptr<TempDir> runtime_;
    pid_t weston_ = -1;
    Display *kept_ = nullptr;
};

Desktops *const desktops = static_cast<Desktops *>(::testing::AddGlobalTestEnvironment(new Desktops));

}  // namespace

const std::string &xvfb_display() { return desktops->xvfb_.display; }
const std::string &xwayland_display() { return desktops->xwayland_; }
std::string weston_log() { return read_text(desktops->log_); }
