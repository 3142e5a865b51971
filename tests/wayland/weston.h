// What the Wayland tests share: an Xvfb and a headless Weston with Xwayland, both for the whole
// test program, and the displays to run the program on.
#pragma once

#include <string>

// The X displays (":N") of the test program's Xvfb and of Weston's Xwayland.
const std::string &xvfb_display();
const std::string &xwayland_display();
// What Weston has logged so far, to show beside a failure.
std::string weston_log();

// The size of the Xvfb's screen and of Weston's output.
constexpr int kScreenWidth = 1024, kScreenHeight = 768;
