// Starting this build's own programs, through the cross build's emulator where it has one.
#include "built.h"

#include <gtest/gtest.h>

#include "emulator.h"

std::vector<std::string> built_argv(const std::string &program)
{
    std::vector<std::string> argv{WATER_EMULATOR_WORDS};
    argv.push_back(program);
    return argv;
}

double bound_scale() { return std::vector<std::string>{WATER_EMULATOR_WORDS}.empty() ? 1 : 4; }

std::string built_shell_command(const std::string &program)
{
    std::string line;
    for (const std::string &word : built_argv(program)) {
        if (!line.empty()) line += ' ';
        line += '\'';
        for (char c : word) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += '\'';
    }
    return line;
}

void threadsafe_death_tests()
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::vector<std::string> argv{WATER_EMULATOR_WORDS};
    if (argv.empty()) return;
    // The test program again, as the emulator runs it (GetArgvs: its own command line).
    const std::vector<std::string> own = testing::internal::GetArgvs();
    argv.insert(argv.end(), own.begin(), own.end());
    testing::internal::SetInjectableArgvs(argv);
}
