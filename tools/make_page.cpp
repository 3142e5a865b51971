// The page as the site serves it: page/index.html with the program's keys (src/app/keys.h) as
// buttons in place of its one line of @KEY_BUTTONS@ (indented as the buttons are to be), and
// reader.js, the picture reader's numbers the page tells files by (src/image: the formats'
// signatures, SGI's magic, the longest side), and the browser layer's largest drawing buffer
// (web/layer/buffer.h), which the page sizes ?geometry= by. The browser build (web/CMakeLists.txt) compiles
// it with em++ and runs it on node.
//   water_make_page TEMPLATE OUTPUT READER_JS
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/keys.h"
#include "image/block.h"
#include "image/decoder.h"
#include "image/sgi.h"
#include "layer/buffer.h"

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

// One format of the reader's as the script's object.
std::string format(const char *signature, size_t least)
{
    std::string out = "    {signature: [";
    for (const char *c = signature; *c; c++) {
        if (c != signature) out += ", ";
        out += std::to_string(static_cast<unsigned char>(*c));
    }
    return out + "], least: " + std::to_string(least) + "},\n";
}

// The reader's numbers as a script of the page's: what the program reads itself, known by its
// first bytes as the program knows it (src/image/image.cpp).
std::string reader()
{
    std::string out =
        "// The program's picture reader's numbers, written at build time from its C++ (src/image)\n"
        "// by tools/make_page.cpp: the formats it tells by their first bytes (the signature, and how\n"
        "// many of its bytes a shorter file must hold), SGI's magic and the longest side it takes.\n"
        "export const reader = {\n  formats: [\n";
#define WATER_FORMAT_JS(signature, least, decoder) out += format(signature, least);
    WATER_FORMATS(WATER_FORMAT_JS)
#undef WATER_FORMAT_JS
    out += "  ],\n  sgiMagic: " + std::to_string(kSgiMagic) + ",\n  maxSide: " + std::to_string(kMaxSide) +
           ",\n};\n";
    out += "// The layer's largest side of a drawing buffer (web/layer/buffer.h).\n"
           "export const largestBufferSide = " + std::to_string(kLargestBufferSide) + ";\n";
    return out;
}

bool write(const char *path, const std::string &text)
{
    std::ofstream out(path);
    out << text;
    out.close();
    if (!out) {
        std::perror(path);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s TEMPLATE OUTPUT READER_JS\n", argv[0]);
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
    return write(argv[2], page.str()) && write(argv[3], reader()) ? 0 : 1;
}
