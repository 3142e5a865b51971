// How the tests start a program this build made: directly, or in a cross build through the
// emulator that ctest starts the test programs with (CMAKE_CROSSCOMPILING_EMULATOR).
#pragma once

#include <string>
#include <vector>

// The command that runs program: an argv for execv, the emulator's words (none in a native
// build) before the program.
std::vector<std::string> built_argv(const std::string &program);
// The same as one line for the shell, each word in single quotes.
std::string built_shell_command(const std::string &program);

// How many times longer the tests wait for what they need (a window, a frame, an exit):
// under the emulator the program draws some three to four times fewer frames a second than
// natively (llvmpipe's 23 against 67 on a busy machine, 32 against 130 on a quiet one), and
// the test program, emulated too, grabs its frames slower. 1 in a native build.
double bound_scale();

// Death tests of the "threadsafe" style for the calling test: they run the test program again
// for the statement, in a cross build through the emulator, as ctest started it.
void threadsafe_death_tests();
