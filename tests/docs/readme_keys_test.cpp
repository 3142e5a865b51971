// README's key table against the program's (app/keys.h): every key the program takes is
// named there once, and README names no key the program does not take.
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "app/keys.h"

namespace {

// The keys README's "## Keys" table names, one entry each: a cell "i / k" names two keys, and
// "Arrow keys" the four arrows.
std::vector<std::string> readme_keys()
{
    std::ifstream readme(WATER_SOURCE_DIR "/README.md");
    EXPECT_TRUE(readme) << "README.md cannot be read";
    std::vector<std::string> keys;
    bool in_section = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.starts_with("## ")) in_section = line == "## Keys";
        if (!in_section || !line.starts_with("| ") || line.starts_with("| Key |")) continue;
        const std::string cell = line.substr(2, line.find(" |", 2) - 2);
        if (cell == "Arrow keys") {
            keys.insert(keys.end(), {"Left", "Up", "Down", "Right"});
            continue;
        }
        std::stringstream names(cell);
        for (std::string name; std::getline(names, name, '/');) {
            name.erase(0, name.find_first_not_of(' '));
            name.erase(name.find_last_not_of(' ') + 1);
            keys.push_back(name);
        }
    }
    return keys;
}

TEST(ReadmeKeys, NamesEveryKeyOfTheProgramOnce)
{
    std::vector<std::string> readme = readme_keys(), program;
    for (const KeyRow &row : kKeys) program.push_back(row.name);
    std::sort(readme.begin(), readme.end());
    std::sort(program.begin(), program.end());
    ASSERT_GE(readme.size(), 10u) << "README's key table was not found";
    EXPECT_EQ(readme, program) << "README's keys (left) against the program's (right)";
}

}  // namespace
