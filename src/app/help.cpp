// The answers that need no display: the usage line, --help (usage, keys from the key table,
// where to read more) and --version.
#include "app/help.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/keys.h"

void print_usage(FILE *out, const char *program) { fprintf(out, "Usage: %s [RGB image] \n", program); }

namespace {

void print_help(const char *program)
{
    print_usage(stdout, program);
    fputs("Ripples on a patch of water over the texture RGB image: a PNG, JPEG or SGI picture.\n"
          "GLUT's options (-display NAME, -geometry WxH+X+Y, -iconic) may come before it.\n"
          "\n"
          "Keys (letters in either case):\n",
          stdout);
    // The help panel's lines, in the panel's order.
    const std::span<const HelpLine> table = key_help_lines();
    std::vector<HelpLine> lines(table.begin(), table.end());
    std::sort(lines.begin(), lines.end(), [](const HelpLine &a, const HelpLine &b) { return a.row < b.row; });
    for (const HelpLine &line : lines) printf("  %s\n", line.text);
    fputs("\n"
          "More: the manual page (man water), README.md of the sources; on Windows, README.txt beside "
          "water.exe.\n",
          stdout);
}

}  // namespace

void answer_without_window(int argc, char **argv)
{
    if (argc != 2) return;
    if (strcmp(argv[1], "--help") == 0) {
        print_help(argv[0]);
        exit(0);
    }
    if (strcmp(argv[1], "--version") == 0) {
        puts("water " WATER_VERSION);
        exit(0);
    }
}
