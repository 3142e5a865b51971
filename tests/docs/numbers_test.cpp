// docs/how-it-works.md against the code: every number the page quotes is the one
// tools/figure_data computes now, and the Courant number and the steps that halve a wave are
// measured again here, another way, on the simulation itself.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "built.h"
#include "sim/idle.h"
#include "sim_fixture.h"

namespace {

// The tool's "numbers" table: name -> value, as the page shows them.
std::map<std::string, std::string> tool_numbers()
{
    const std::string command = built_shell_command(WATER_FIGURE_DATA) + " numbers";
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return {};
    }
    std::map<std::string, std::string> numbers;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        const size_t comma = text.find(',');
        if (comma != std::string::npos && text != "name,value")
            numbers[text.substr(0, comma)] = text.substr(comma + 1);
    }
    EXPECT_EQ(pclose(pipe), 0) << command;
    return numbers;
}

// Every computed number in the page: <!--name-->value<!--/-->, in the order they appear.
std::vector<std::pair<std::string, std::string>> page_numbers()
{
    std::ifstream page(WATER_SOURCE_DIR "/docs/how-it-works.md");
    EXPECT_TRUE(page) << "docs/how-it-works.md cannot be read";
    std::stringstream text;
    text << page.rdbuf();
    const std::string s = text.str();
    const std::regex marked("<!--([a-z_]+)-->(.*?)<!--/-->");
    std::vector<std::pair<std::string, std::string>> found;
    for (std::sregex_iterator it(s.begin(), s.end(), marked), end; it != end; ++it)
        found.emplace_back((*it)[1], (*it)[2]);
    return found;
}

double number(const std::map<std::string, std::string> &numbers, const std::string &name)
{
    const auto it = numbers.find(name);
    if (it == numbers.end()) {
        ADD_FAILURE() << "tools/figure_data prints no " << name;
        return NAN;
    }
    return std::stod(it->second);
}

using PageNumbersTest = SimTest;

TEST_F(PageNumbersTest, PageQuotesWhatTheToolComputes)
{
    const auto tool = tool_numbers();
    const auto page = page_numbers();
    ASSERT_GE(page.size(), 3u);
    for (const auto &[name, value] : page) {
        const auto it = tool.find(name);
        ASSERT_NE(it, tool.end()) << "the page quotes " << name << ", which no tool computes";
        EXPECT_EQ(value, it->second) << name << " is stale in the page: run scripts/figures";
    }
}

TEST_F(PageNumbersTest, CourantNumberFitsTheWaveStepOnRandomHeights)
{
    // Leapfrog says next + oldest - 2 middle = C^2 (sum of neighbours - 4 middle) at every
    // interior cell; C^2 is fitted over all of them and must explain each one.
    const double courant = number(tool_numbers(), "courant");
    std::mt19937 random(7);
    std::uniform_real_distribution<double> height(-0.1, 0.1);
    const int oldest = current, middle = (current + 1) % kLayers, next = (current + 2) % kLayers;
    for (auto &column : water)
        for (auto &cell : column) cell[oldest] = height(random), cell[middle] = height(random);
    calculate_water();
    auto lhs = [&](int i, int j) {
        return water[i][j][next] + water[i][j][oldest] - 2 * water[i][j][middle];
    };
    auto laplacian = [&](int i, int j) {
        return water[i - 1][j][middle] + water[i + 1][j][middle] + water[i][j - 1][middle] +
               water[i][j + 1][middle] - 4 * water[i][j][middle];
    };
    double num = 0.0, den = 0.0;
    for (int i = 1; i < kGrid - 1; i++)
        for (int j = 1; j < kGrid - 1; j++) {
            num += lhs(i, j) * laplacian(i, j);
            den += laplacian(i, j) * laplacian(i, j);
        }
    const double c2 = num / den;
    for (int i = 1; i < kGrid - 1; i++)
        for (int j = 1; j < kGrid - 1; j++)
            ASSERT_NEAR(lhs(i, j), c2 * laplacian(i, j), 1e-15) << i << "," << j;
    EXPECT_NEAR(std::sqrt(c2), courant, 0.5e-4) << "the page's Courant number, to its 4 places";
}

TEST_F(PageNumbersTest, HalvingStepsHalveEveryHeightOfADrop)
{
    // The real idle step against the bare wave step, cell by cell: the damped pond is at most
    // half the undamped one after the page's number of steps, and more than half one before.
    const int halving = static_cast<int>(number(tool_numbers(), "halving_steps"));
    ASSERT_GT(halving, 1);
    draw_box(27, 27, 5, 5, 0.02, current);
    double undamped[kGrid][kGrid][kLayers];
    std::memcpy(undamped, water, sizeof water);
    auto ratios = [&](int steps, double &lowest, double &highest) {
        double damped[kGrid][kGrid][kLayers];
        std::memcpy(water, undamped, sizeof water);
        current = 0;
        for (int n = 0; n < steps; n++) idle_step();
        std::memcpy(damped, water, sizeof water);
        const int drawn = current;
        std::memcpy(water, undamped, sizeof water);
        current = 0;
        for (int n = 0; n < steps; n++) calculate_water(), current = (current + 1) % kLayers;
        lowest = INFINITY, highest = 0.0;
        for (int i = 0; i < kGrid; i++)
            for (int j = 0; j < kGrid; j++)
                if (std::fabs(water[i][j][drawn]) > 1e-9) {
                    const double r = damped[i][j][drawn] / water[i][j][drawn];
                    lowest = std::fmin(lowest, r), highest = std::fmax(highest, r);
                }
    };
    double lowest, highest;
    ratios(halving - 1, lowest, highest);
    EXPECT_GT(lowest, 0.5) << "halved already after " << halving - 1 << " steps";
    ratios(halving, lowest, highest);
    EXPECT_LE(highest, 0.5) << "not halved after " << halving << " steps";
    EXPECT_GT(lowest, 0.0);
}

}  // namespace
