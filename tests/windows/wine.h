// What the Wine tests share: one private Xvfb and one private Wine prefix for the test
// program, the Windows zip unpacked, and runs of its water.exe under Wine beside runs of this
// build's Linux program.
#pragma once

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "driver.h"

// The folder the zip was unpacked into, and the Windows path Wine gives a Unix path there
// (Z:\... : Wine's drive for the Unix root).
const std::string &unpacked();
std::string windows_path(const std::string &unix_path);

// Arguments, environment and launch for a run of the unpacked water.exe under Wine in the
// test's prefix, working in dir: WaterProcess exe(exe_args({...}), wine_env(), in_wine(dir)).
std::vector<std::string> exe_args(const std::vector<std::string> &args);
std::vector<std::string> wine_env();
Launch in_wine(const std::string &dir);

// What a Windows program wrote to standard error in text mode, with its CR LF line ends made
// LF; a CR anywhere else is kept, so that a comparison shows it.
std::string lf_lines(const std::string &text);

// The share of pixels whose colour differs by more than `levels` in some channel between a
// and b, over the rectangle x0..x1-1, y0..y1-1 less the hole (empty: none); 1 when the frames
// differ in size.
struct Rect {
    int x0, y0, x1, y1;
};
double share_differing(const Frame &a, const Frame &b, Rect r, int levels, Rect hole = {0, 0, 0, 0});

// Writes frame as a binary PPM, for a look at a failing comparison.
void save_ppm(const Frame &frame, const std::string &path);
