// water_drive: the tests' driver of the desktop program as a command, for the Python harness
// and the scripts: the same private Xvfb, window search, keys, grabs and "a frame is drawn"
// as the C++ tests' (xvfb.h, driver.h, frames.h).
//   water_drive xvfb [WxH]     starts a private Xvfb (default 1024x768), writes its DISPLAY
//                              (":N") on a line of its own and keeps it until its standard
//                              input ends or it is sent SIGTERM
//   water_drive run [--dir DIR] [--any-window] [--fixed-addresses] PROGRAM [ARG...]
//                              starts PROGRAM in $DISPLAY (its standard error kept aside) and
//                              takes commands on standard input, one a line, each answered by
//                              one line on standard output, "ok ..." or "fail WHY":
//     window [S]          its window, viewable, within S seconds: "ok PID WINDOW"
//     key KEYSYM...       the keys of the X keysyms named (h, F, Up, Escape...), in a row
//     grab PATH           the window's pixels as a binary PPM: "ok WIDTH HEIGHT"
//     drawn [S]           waits until a frame shows the overlay's red text
//     tiles [S]           waits until the near water shows the bundled texture's tiles:
//                         "ok SHARE"
//     frames N [S]        waits until the program has drawn N more frames
//     hold, release       stops and continues the program (SIGSTOP, SIGCONT)
//     step [S]            a held program run until it has drawn one frame, then held again
//     exit [S]            waits for its end: "ok STATUS" (a signal's end: -1)
//     stderr PATH         what it has written to standard error so far, into PATH
// Where the program ends (or the input does) before the end is asked for, it is killed.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver.h"
#include "frames.h"
#include "xvfb.h"

namespace {

// The driver's checks report through GoogleTest's failures; outside a test program they are
// counted and written to standard error, and the command they came in answers "fail".
class Failures : public ::testing::EmptyTestEventListener {
public:
    void OnTestPartResult(const ::testing::TestPartResult &result) override
    {
        if (!result.failed()) return;
        count++;
        std::cerr << "water_drive: " << result.message() << "\n";
    }
    int count = 0;
};

Failures *install_failures()
{
    auto &listeners = ::testing::UnitTest::GetInstance()->listeners();
    delete listeners.Release(listeners.default_result_printer());
    auto *failures = new Failures;
    listeners.Append(failures);
    return failures;
}

int usage()
{
    std::cerr << "usage: water_drive xvfb [WIDTHxHEIGHT]\n"
                 "       water_drive run [--dir DIR] [--any-window] [--fixed-addresses] PROGRAM [ARG...]\n";
    return 2;
}

volatile sig_atomic_t ended = 0;
void on_term(int) { ended = 1; }

int serve_xvfb(const std::string &size)
{
    int width = 0, height = 0;
    if (std::sscanf(size.c_str(), "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
        std::cerr << "water_drive: a screen is WIDTHxHEIGHT, not " << size << "\n";
        return 2;
    }
    Xvfb server;
    const std::string error = start_xvfb(server, width, height);
    if (!error.empty()) {
        std::cerr << "water_drive: " << error << "\n";
        return 1;
    }
    struct sigaction action {};
    action.sa_handler = on_term;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    std::cout << server.display << std::endl;
    // Until the input ends or a signal comes (read then fails with EINTR).
    char c;
    while (!ended && std::cin.get(c)) {
    }
    stop_xvfb(server);
    return 0;
}

double seconds(std::istringstream &words, double otherwise)
{
    double s;
    return words >> s ? s : otherwise;
}

// A held program let run until it has drawn one frame (over the black painted while it was
// held, redrawn's way), then held again at once: the frame on the screen is the one after
// the program's last.
bool stepped(const WaterProcess &water, double timeout_s)
{
    const int x = redrawn_x(water);
    water.paint_black();
    kill(water.pid(), SIGCONT);
    // No pause between two looks: the program is held again within a fraction of a frame.
    const bool drew = wait_until([&] { return !water.black_at(x, kRedrawnY); }, timeout_s, 0);
    kill(water.pid(), SIGSTOP);
    return drew;
}

// One command's answer, "fail" too where a check of the driver failed meanwhile.
void answer(const Failures &failures, int before, bool ok, const std::string &rest = "")
{
    ok = ok && failures.count == before;
    std::cout << (ok ? "ok" : "fail") << (rest.empty() ? "" : " ") << rest << std::endl;
}

int serve_run(const std::vector<std::string> &argv, Failures &failures)
{
    Launch launch;
    size_t i = 0;
    for (; i < argv.size() && argv[i].rfind("--", 0) == 0; i++) {
        if (argv[i] == "--dir" && i + 1 < argv.size())
            launch.dir = argv[++i];
        else if (argv[i] == "--any-window")
            launch.window_of_child = true;
        else if (argv[i] == "--fixed-addresses")
            launch.fixed_addresses = true;
        else
            return usage();
    }
    if (i == argv.size()) return usage();
    // A path is taken from here, before the program's own folder (--dir) is entered.
    launch.program = argv[i].find('/') == std::string::npos ? argv[i] : std::filesystem::absolute(argv[i]).string();
    WaterProcess water({argv.begin() + i + 1, argv.end()}, {}, launch);
    bool held = false;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        if (!(words >> command)) continue;
        const int before = failures.count;
        if (command == "window") {
            const bool ok = water.wait_window(seconds(words, 30));
            answer(failures, before, ok, ok ? std::to_string(water.pid()) + " " + std::to_string(water.window()) : "");
        } else if (command == "key") {
            std::string name;
            while (words >> name) {
                const XKeySym sym = keysym_named(name);
                if (!sym)
                    ADD_FAILURE() << "no X keysym is named " << name;
                else
                    water.key(sym);
            }
            answer(failures, before, true);
        } else if (command == "grab") {
            std::string path;
            words >> path;
            const Frame f = water.grab();
            if (f.width > 0) save_ppm(f, path);
            answer(failures, before, f.width > 0, std::to_string(f.width) + " " + std::to_string(f.height));
        } else if (command == "drawn") {
            answer(failures, before, wait_until([&] { return drawn(water.grab()); }, seconds(words, 20)));
        } else if (command == "tiles") {
            double share = 0;
            const bool ok = wait_until([&] { return (share = tile_share(water.grab())) > kTilesShown; },
                                       seconds(words, 20));
            answer(failures, before, ok, std::to_string(share));
        } else if (command == "frames") {
            int n = 1;
            words >> n;
            answer(failures, before, redrawn(water, seconds(words, 30), n));
        } else if (command == "hold" || command == "release") {
            held = command == "hold";
            answer(failures, before, kill(water.pid(), held ? SIGSTOP : SIGCONT) == 0);
        } else if (command == "step") {
            answer(failures, before, held && stepped(water, seconds(words, 5)));
        } else if (command == "exit") {
            if (held) kill(water.pid(), SIGCONT);
            held = false;
            const int status = water.wait_exit(seconds(words, 30));
            answer(failures, before, status != kTimedOut, std::to_string(status));
        } else if (command == "stderr") {
            std::string path;
            words >> path;
            std::ofstream out(path, std::ios::binary);
            out << water.stderr_text();
            out.close();
            answer(failures, before, static_cast<bool>(out));
        } else {
            answer(failures, before, false, "no command " + command);
        }
    }
    // A held program must run again to see its end (WaterProcess kills one still running).
    if (held) kill(water.pid(), SIGCONT);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    Failures *failures = install_failures();
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage();
    if (args[0] == "xvfb") return serve_xvfb(args.size() > 1 ? args[1] : "1024x768");
    if (args[0] == "run") return serve_run({args.begin() + 1, args.end()}, *failures);
    return usage();
}
