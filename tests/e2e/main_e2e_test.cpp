// The program end to end in Xvfb: banner, command line with GLUT's options, the texture on
// screen, and the image errors that stop it before the main loop.
#include <X11/keysym.h>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include "app/keys.h"
#include "e2e.h"
#include "sgi_files.h"

// After GoogleTest's headers, whose names Xlib's macros would take.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace sgi_files;

// Bottom strip of the 640 x 480 window, right of the frame-rate text and below the help
// panel: the near edge of the surface, hardly fogged.
constexpr Rect kNearSurface{250, 445, 630, 478};

bool drawn(WaterProcess &water)
{
    return wait_until([&] { return is_sky(water.grab().at(water.geometry().width / 2, 10)); }, 30);
}

// Once the surface shows, Esc ends the run with status 0 and nothing but the banner written.
void draws_then_ends_on_esc(WaterProcess &water)
{
    ASSERT_TRUE(drawn(water));
    water.key(XK_Escape);
    EXPECT_EQ(water.wait_exit(), 0);
    EXPECT_EQ(water.stderr_text(), kBanner);
}

std::string usage() { return kBanner + "Usage: " WATER_BINARY " [RGB image] \n"; }

struct UsageCase {
    const char *name;
    std::vector<std::string> args;
};
void PrintTo(const UsageCase &c, std::ostream *os) { *os << c.name; }

class WrongCount : public ::testing::TestWithParam<UsageCase> {};

TEST_P(WrongCount, PrintsUsageAndExitsZero)
{
    WaterProcess water(GetParam().args);
    EXPECT_EQ(water.wait_exit(), 0);
    EXPECT_EQ(water.stderr_text(), usage());
}

// GLUT's options are taken out first: with them alone the count is still one.
INSTANTIATE_TEST_SUITE_P(
    Main, WrongCount,
    ::testing::Values(UsageCase{"NoArgument", {}}, UsageCase{"TwoArguments", {"a.rgb", "b.rgb"}},
                      UsageCase{"ThreeArguments", {"a.rgb", "b.rgb", "c.rgb"}},
                      UsageCase{"OnlyIconic", {"-iconic"}},
                      UsageCase{"OnlyGeometry", {"-geometry", "320x200+0+0"}},
                      UsageCase{"GeometryAndTwo", {"-geometry", "320x200+0+0", "a.rgb", "b.rgb"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Main, OneImageRunsUntilEscWithOnlyTheBanner)
{
    TempDir dir;
    WaterProcess water({make_checker(dir)});
    ASSERT_TRUE(water.wait_window());
    const Geometry g = water.geometry();
    EXPECT_EQ(g.width, 640);
    EXPECT_EQ(g.height, 480);
    // The class a dock matches with the menu entry's StartupWMClass.
    XClassHint hint{};
    // Set just after the window is made, so a slow machine may map the window first.
    ASSERT_TRUE(wait_until([&] { return XGetClassHint(water.display(), water.window(), &hint) != 0; }, 10))
        << "the window has no WM_CLASS";
    EXPECT_STREQ(hint.res_name, "water");
    EXPECT_STREQ(hint.res_class, "water");
    XFree(hint.res_name);
    XFree(hint.res_class);
    ASSERT_TRUE(drawn(water));
    EXPECT_TRUE(water.running());
    water.key(XK_Escape);
    EXPECT_EQ(water.wait_exit(), 0);
    EXPECT_EQ(water.stderr_text(), kBanner);
}

TEST(Main, IconicWindowRunsOnceMapped)
{
    TempDir dir;
    WaterProcess water({"-iconic", make_checker(dir)});
    ASSERT_TRUE(water.find_window());
    // No window manager de-iconifies it; mapping it by hand shows that the program went on
    // into its main loop rather than stop at the count.
    water.map_window();
    ASSERT_TRUE(water.wait_window());
    draws_then_ends_on_esc(water);
}

TEST(Main, GeometryOptionSizesTheWindow)
{
    TempDir dir;
    WaterProcess water({"-geometry", "320x200+0+0", make_checker(dir)});
    ASSERT_TRUE(water.wait_window());
    const Geometry g = water.geometry();
    EXPECT_EQ(g.width, 320);
    EXPECT_EQ(g.height, 200);
    draws_then_ends_on_esc(water);
}

// With DISPLAY empty the window can only reach the server through -display.
TEST(Main, DisplayOptionNamesTheServer)
{
    TempDir dir;
    WaterProcess water({"-display", test_display(), make_checker(dir)}, {"DISPLAY="});
    ASSERT_TRUE(water.wait_window());
    draws_then_ends_on_esc(water);
}

// --help and --version as the one argument: their answer on standard output and status 0,
// with no display to open, nothing on standard error and no banner. The help's keys are the
// help panel's lines, in the panel's order.
TEST(Main, HelpAndVersionNeedNoDisplay)
{
    std::vector<HelpLine> lines;
    for (const KeyRow &row : kKeys)
        if (row.help.text) lines.push_back(row.help);
    std::sort(lines.begin(), lines.end(), [](const HelpLine &a, const HelpLine &b) { return a.row < b.row; });
    ASSERT_EQ(lines.size(), 9u);
    for (const char *env : {"DISPLAY", "DISPLAY=:65000"}) {
        SCOPED_TRACE(env);
        WaterProcess help({"--help"}, {env});
        EXPECT_EQ(help.wait_exit(), 0);
        EXPECT_EQ(help.stderr_text(), "");
        const std::string out = help.stdout_text();
        EXPECT_EQ(out.rfind("Usage: " WATER_BINARY " [RGB image] \n", 0), 0u) << out;
        size_t at = 0;
        for (const HelpLine &line : lines) {
            at = out.find(std::string("\n  ") + line.text + "\n", at);
            EXPECT_NE(at, std::string::npos) << "no line '" << line.text << "' after the one before:\n" << out;
        }
        EXPECT_NE(out.find("man water"), std::string::npos) << out;

        WaterProcess version({"--version"}, {env});
        EXPECT_EQ(version.wait_exit(), 0);
        EXPECT_EQ(version.stdout_text(), "water " WATER_VERSION "\n");
        EXPECT_EQ(version.stderr_text(), "");
    }
}

// Without a display the window cannot be made: one clear line and 255. With no image named,
// that line comes and not the usage message, since the window is made before the count is
// tested. The display named is the one GLUT was asked for: -display's, else DISPLAY's; an
// empty DISPLAY is named as it is, one that is not set at all is said to be so. Neither an
// option that is not the one argument nor an unknown one is taken for --help.
struct NoDisplayCase {
    const char *name;
    std::string env;  // for WaterProcess: "DISPLAY=" empties it, "DISPLAY" removes it
    std::string line;
    std::vector<std::string> options;  // before the arguments
};
void PrintTo(const NoDisplayCase &c, std::ostream *os) { *os << c.name; }

class NoDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplay, IsOneClearLineBeforeTheCountIsTested)
{
    for (std::vector<std::string> args : {std::vector<std::string>{}, {"x.rgb"}, {"--help", "x.rgb"}, {"--helpx"}}) {
        args.insert(args.begin(), GetParam().options.begin(), GetParam().options.end());
        WaterProcess water(args, {GetParam().env});
        EXPECT_EQ(water.wait_exit(), 255);
        EXPECT_EQ(water.stderr_text(), kBanner + GetParam().line + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Main, NoDisplay,
    ::testing::Values(NoDisplayCase{"Empty", "DISPLAY=",
                                    "water: cannot open the X display '': the demo needs a display for "
                                    "its window (GLUT: failed to open display '')", {}},
                      NoDisplayCase{"Unset", "DISPLAY",
                                    "water: cannot open the X display (DISPLAY is not set): the demo needs a "
                                    "display for its window (GLUT: failed to open display '')", {}},
                      NoDisplayCase{"OptionNotVariable", "LANG=C",  // DISPLAY: the test's server
                                    "water: cannot open the X display ':65000': the demo needs a display "
                                    "for its window (GLUT: failed to open display ':65000')",
                                    {"-display", ":65000"}},
                      NoDisplayCase{"LastOption", "DISPLAY",
                                    "water: cannot open the X display ':65000': the demo needs a display "
                                    "for its window (GLUT: failed to open display ':65000')",
                                    {"-display", ":65001", "-display", ":65000"}}),
    [](const auto &info) { return std::string(info.param.name); });

struct TextureCase {
    const char *name;
    const char *source;
    std::string options;
    // Which pixels of the near surface show the texture, and how many must.
    bool (*pick)(const unsigned char *);
    double at_least;
};
void PrintTo(const TextureCase &c, std::ostream *os) { *os << c.name; }

class Texture : public ::testing::TestWithParam<TextureCase> {};

TEST_P(Texture, ShowsOnTheSurface)
{
    const TextureCase &c = GetParam();
    TempDir dir;
    ASSERT_EQ(make_sgi(dir.file("t.rgb"), c.source, 120, 120, c.options), "");
    WaterProcess water({dir.file("t.rgb")});
    ASSERT_TRUE(water.wait_window());
    ASSERT_TRUE(drawn(water));
    double seen = 0;
    EXPECT_TRUE(wait_until([&] { return (seen = fraction(water.grab(), kNearSurface, c.pick)) >= c.at_least; }, 10))
        << seen << " of the near surface shows " << c.name;
    EXPECT_TRUE(water.running());
}

bool reddish(const unsigned char *p) { return p[0] > 180 && p[1] < 80 && p[2] < 100; }
bool greenish(const unsigned char *p) { return p[1] > 180 && p[0] < 80 && p[2] < 100; }
bool yellowish(const unsigned char *p) { return p[0] > 180 && p[1] > 180 && p[2] < 100; }
bool greyish(const unsigned char *p)
{
    return std::abs(p[0] - p[1]) < 25 && std::abs(p[1] - p[2]) < 40 && p[0] > 90 && p[0] < 170;
}

INSTANTIATE_TEST_SUITE_P(
    Main, Texture,
    ::testing::Values(
        TextureCase{"RedSquaresOfRleChecker", "pattern:checkerboard",
                    std::string(kCheckerColours) + " -compress RLE", reddish, 0.25},
        TextureCase{"GreenSquaresOfRleChecker", "pattern:checkerboard",
                    std::string(kCheckerColours) + " -compress RLE", greenish, 0.25},
        TextureCase{"VerbatimYellow", "xc:yellow", "-compress None", yellowish, 0.9},
        TextureCase{"OneChannelGrey", "xc:gray50", "-type Grayscale -compress RLE", greyish, 0.9}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Main, MissingFileGivesPerrorLineAnd255)
{
    TempDir dir;
    const std::string path = dir.file("missing.rgb");
    WaterProcess water({path});
    EXPECT_EQ(water.wait_exit(), 255);
    EXPECT_EQ(water.stderr_text(), kBanner + path + ": No such file or directory\n");
}

struct BadFileCase {
    const char *name;
    std::string bytes;
};
void PrintTo(const BadFileCase &c, std::ostream *os) { *os << c.name; }

class BadFile : public ::testing::TestWithParam<BadFileCase> {};

// The wording belongs to the reader; here it must be one line, naming the file, and 255.
TEST_P(BadFile, OneLineNamingTheFileAnd255)
{
    TempDir dir;
    const std::string path = dir.file("bad.rgb");
    std::ofstream(path, std::ios::binary) << GetParam().bytes;
    WaterProcess water({path});
    EXPECT_EQ(water.wait_exit(), 255);
    const std::string err = water.stderr_text();
    ASSERT_EQ(err.substr(0, kBanner.size()), kBanner);
    const std::string line = err.substr(kBanner.size());
    EXPECT_EQ(line.rfind(path, 0), 0u) << line;
    EXPECT_GT(line.size(), path.size() + 2) << line;
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
}

// A header of the format's own byte order, cut or padded to size bytes.
std::string header_of(uint16_t type, uint16_t x, uint16_t y, uint16_t z, size_t size)
{
    const Bytes h = withSize(header(Order::Big, type, x, y, z), size);
    return std::string(h.begin(), h.end());
}

INSTANTIATE_TEST_SUITE_P(
    Main, BadFile,
    ::testing::Values(BadFileCase{"Empty", ""}, BadFileCase{"Text", "hello, this is not an image\n"},
                      BadFileCase{"VerbatimShorterThanItsPlanes", header_of(1, 64, 64, 3, 600)},
                      BadFileCase{"HugeRleInSmallFile", header_of(0x0101, 65535, 65535, 4, 600)},
                      BadFileCase{"ZeroWidth", header_of(1, 0, 64, 3, 1024)},
                      BadFileCase{"FiveChannels", header_of(1, 4, 4, 5, 1024)}),
    [](const auto &info) { return std::string(info.param.name); });

// 47000 x 47000 grey, every row the same valid encoded row: read in full it would fill a
// block of 2.2 GB before the mipmap builder failed on it. It is refused from its header and
// tables, long before the 10 s the wait allows.
TEST(Main, ImageTooLargeForATextureIsRefusedAtOnce)
{
    const Bytes bytes = encodedSquareOfSharedRows(47000);
    const std::string file(bytes.begin(), bytes.end());
    TempDir dir;
    const std::string path = dir.file("huge.rgb");
    std::ofstream(path, std::ios::binary) << file;
    WaterProcess water({path});
    EXPECT_EQ(water.wait_exit(10), 255);
    EXPECT_EQ(water.stderr_text(),
              kBanner + path +
                  ": image too large for a texture (47000 x 47000 x 1: 2209000000 bytes; the "
                  "mipmap builder takes less than 2147483648)\n");
}

TEST(Main, DirectoryIsAnError)
{
    TempDir dir;
    WaterProcess water({dir.path()});
    EXPECT_EQ(water.wait_exit(), 255);
    const std::string err = water.stderr_text();
    EXPECT_EQ(err.rfind(kBanner + dir.path() + ": ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
}

TEST(Main, TruncatedImageMagickFileIsAnError)
{
    TempDir dir;
    const std::string full = make_checker(dir);
    std::ifstream in(full, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 1200u);
    const std::string path = dir.file("cut.rgb");
    std::ofstream(path, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    WaterProcess water({path});
    EXPECT_EQ(water.wait_exit(), 255);
    const std::string err = water.stderr_text();
    EXPECT_EQ(err.rfind(kBanner + path + ": ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
}

}  // namespace
