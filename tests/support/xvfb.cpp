// Starting and stopping the tests' private Xvfb.
#include "xvfb.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs Xvfb as a child process and learns its display number through a pipe. End of file or a
// timeout before the first digit counts as a failed start, and the child is then stopped here.
// Otherwise its pid stays in server, where stop_xvfb finds it to signal and reap it.
std::string start_xvfb(Xvfb &server, int width, int height)
{
    int fds[2];
    if (pipe(fds) != 0) return std::string("pipe: ") + strerror(errno);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string fd = std::to_string(fds[1]);
    pid_t pid = fork();
    if (pid < 0) return std::string("fork: ") + strerror(errno);
    if (pid == 0) {
        // The server goes with the test program, however that ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", "-noreset", static_cast<char *>(nullptr));
        _exit(127);
    }
    // While the parent held this write end too, a child that died early would give no end of file,
    // only the 20 second timeout.
    close(fds[1]);
    server.pid = pid;

    // Xvfb writes the display number and a newline once it accepts connections.
    std::string number;
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 20000) <= 0) break;
        char c;
        ssize_t got = read(fds[0], &c, 1);
        if (got <= 0 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        stop_xvfb(server);
        return "Xvfb did not start (is the xvfb package installed?)";
    }
    // The bytes "99\n" give number "99" and display ":99".
    server.display = ":" + number;
    return "";
}

void stop_xvfb(Xvfb &server)
{
    // A pid of -1 means not started or already stopped; kill(-1) would signal every process it
    // may.
    if (server.pid <= 0) return;
    kill(server.pid, SIGTERM);
    int status;
    waitpid(server.pid, &status, 0);
    server.pid = -1;
}

void XvfbEnvironment::SetUp()
{
    const std::string error = start_xvfb(server_);
    ASSERT_EQ(error, "");
    // The 1 replaces a DISPLAY inherited from the desktop.
    setenv("DISPLAY", server_.display.c_str(), 1);
}

void XvfbEnvironment::TearDown() { stop_xvfb(server_); }
