// The page as the site serves it: page/index.html with the program's keys (src/app/keys.h) as
// buttons in place of its one line of @KEY_BUTTONS@ (indented as the buttons are to be). The
// browser build (web/CMakeLists.txt) compiles it with em++ and runs it on node.
//   water_make_page TEMPLATE OUTPUT
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/keys.h"

namespace {

// Text for an attribute or an element: the five characters HTML gives a meaning.
std::string escaped(const char *text)
{
    std::string out;
    for (const char *c = text; *c; c++) {
        switch (*c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += *c;
        }
    }
    return out;
}

// One button a line; a key whose button shows a sign is named by its aria-label.
std::string buttons(const std::string &indent)
{
    std::string out;
    for (const KeyRow &row : kKeys) {
        out += indent + "<button data-key=\"" + escaped(row.dom) + "\"";
        if (row.label) out += " aria-label=\"" + escaped(row.name) + "\"";
        out += ">" + (row.label ? std::string(row.label) : escaped(row.name)) + "</button>\n";
    }
    return out;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s TEMPLATE OUTPUT\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::perror(argv[1]);
        return 1;
    }
    std::ostringstream page;
    int markers = 0;
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find_first_not_of(' ');
        if (at == std::string::npos || line.compare(at, std::string::npos, "@KEY_BUTTONS@") != 0) {
            page << line << '\n';
            continue;
        }
        page << buttons(line.substr(0, at));
        markers++;
    }
    if (markers != 1) {
        std::fprintf(stderr, "%s: %d lines hold @KEY_BUTTONS@, where the buttons go; one must\n",
                     argv[1], markers);
        return 1;
    }
    std::ofstream out(argv[2]);
    out << page.str();
    out.close();
    if (!out) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
