// What the Wine tests share: one private Xvfb and one private Wine prefix for the test
// program, the Windows zip unpacked, and runs of its water.exe under Wine beside runs of this
// build's Linux program.
#pragma once

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "driver.h"
#include "frames.h"

// The zip's one folder (WATER_ZIP_FOLDER) in the folder it was unpacked into, and the Windows
// path Wine gives a Unix path there (Z:\... : Wine's drive for the Unix root).
const std::string &unpacked();
std::string windows_path(const std::string &unix_path);

// Arguments, environment and launch for a run of the unpacked water.exe under Wine in the
// test's prefix, working in dir: WaterProcess exe(exe_args({...}), wine_env(), in_wine(dir)).
std::vector<std::string> exe_args(const std::vector<std::string> &args);
std::vector<std::string> wine_env();
Launch in_wine(const std::string &dir);

// What a Windows program wrote to standard error under Wine, without Wine's own error lines
// (kept for the message of a test that fails); and that text with its CR LF line ends made
// LF, as text mode writes them; a CR anywhere else is kept, so that a comparison shows it.
std::string program_text(const std::string &text);
std::string lf_lines(const std::string &text);
