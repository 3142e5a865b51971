// water.exe under Wine beside this build's Linux program, on the same command lines and the
// same files (one with a row past 2 GiB among them): the same standard error, line ends
// aside, and the same exit status.
#include <X11/keysym.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "picture_files.h"
#include "sgi_files.h"
#include "wine.h"

namespace sgi_files {
void PrintTo(const Malformed &m, std::ostream *os) { *os << m.name; }
}  // namespace sgi_files
namespace picture_files {
void PrintTo(const MalformedPicture &m, std::ostream *os) { *os << m.name; }
}  // namespace picture_files

namespace {

using namespace sgi_files;

struct Run {
    int status;
    std::string err;
    std::string out;
};

// Both programs in dir with args; the exe's text with its line ends made LF and, in a usage
// line, its argv[0] (the Windows path Wine gives it) in place of the Linux one.
std::pair<Run, Run> both(const std::string &dir, const std::vector<std::string> &args)
{
    WaterProcess linux_run(args, {}, {"", dir});
    const Run linux_side{linux_run.wait_exit(), linux_run.stderr_text(), linux_run.stdout_text()};
    WaterProcess exe(exe_args(args), wine_env(), in_wine(dir));
    Run exe_side{exe.wait_exit(60), lf_lines(exe.stderr_text()), lf_lines(exe.stdout_text())};
    const std::string usage = "Usage: " + windows_path(unpacked() + "/water.exe") + " ";
    for (std::string *text : {&exe_side.err, &exe_side.out})
        if (const size_t at = text->find(usage); at != std::string::npos)
            text->replace(at, usage.size(), std::string("Usage: ") + WATER_BINARY + " ");
    return {linux_side, exe_side};
}

void write(const std::string &path, const Bytes &bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The exe's lines end in CR LF, as text-mode output does on Windows, and nowhere else.
void expect_crlf_only(const std::string &dir, const std::vector<std::string> &args)
{
    WaterProcess exe(exe_args(args), wine_env(), in_wine(dir));
    exe.wait_exit(60);
    const std::string err = program_text(exe.stderr_text());
    size_t lines = 0;
    for (size_t i = 0; i < err.size(); i++)
        if (err[i] == '\n') {
            lines++;
            EXPECT_TRUE(i > 0 && err[i - 1] == '\r') << "a line without CR: " << err;
        }
    EXPECT_EQ(lf_lines(err).find('\r'), std::string::npos) << err;
    EXPECT_EQ(lines, 2u) << err;
}

struct CommandLine {
    const char *name;
    std::vector<std::string> args;
    int status;
};
void PrintTo(const CommandLine &c, std::ostream *os) { *os << c.name; }

class CommandLines : public ::testing::TestWithParam<CommandLine> {};

// No argument, or two: the banner, the usage line with the program's own path, status 0;
// a path that is missing or a folder: its line and 255. GLUT's options are taken out first.
// --help and --version alone: their answer on standard output (the help with the usage line
// and the keys), status 0; beside another argument, or misspelt, they are not taken.
TEST_P(CommandLines, SameTextAndStatusAsLinux)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("folder.rgb"));
    const auto [linux_side, exe_side] = both(dir.path(), GetParam().args);
    EXPECT_EQ(linux_side.status, GetParam().status) << linux_side.err;
    EXPECT_EQ(exe_side.status, linux_side.status) << exe_side.err;
    EXPECT_EQ(exe_side.err, linux_side.err);
    EXPECT_EQ(exe_side.out, linux_side.out);
    EXPECT_EQ(linux_side.out.empty(), GetParam().args != std::vector<std::string>{"--help"} &&
                                          GetParam().args != std::vector<std::string>{"--version"})
        << linux_side.out;
}

INSTANTIATE_TEST_SUITE_P(
    Exe, CommandLines,
    ::testing::Values(CommandLine{"NoArgument", {}, 0}, CommandLine{"TwoArguments", {"a.rgb", "b.rgb"}, 0},
                      CommandLine{"OnlyGeometry", {"-geometry", "320x200+0+0"}, 0},
                      CommandLine{"Missing", {"missing.rgb"}, 255},
                      CommandLine{"Folder", {"folder.rgb"}, 255}, CommandLine{"Help", {"--help"}, 0},
                      CommandLine{"Version", {"--version"}, 0},
                      CommandLine{"HelpAndAnother", {"--help", "a.rgb"}, 0},
                      CommandLine{"Misspelt", {"--versoin"}, 255}),
    [](const auto &info) { return std::string(info.param.name); });

class MalformedFiles : public ::testing::TestWithParam<Malformed> {};

// Every malformed file of the reader's table: the Linux line and 255.
TEST_P(MalformedFiles, SameLineAndStatusAsLinux)
{
    TempDir dir;
    write(dir.file("bad.rgb"), GetParam().bytes());
    const auto [linux_side, exe_side] = both(dir.path(), {"bad.rgb"});
    EXPECT_EQ(linux_side.err, kBanner + "bad.rgb: " + GetParam().message + "\n");
    EXPECT_EQ(exe_side.err, linux_side.err);
    EXPECT_EQ(linux_side.status, 255);
    EXPECT_EQ(exe_side.status, 255);
}

INSTANTIATE_TEST_SUITE_P(Exe, MalformedFiles, ::testing::ValuesIn(kMalformed),
                         [](const auto &info) { return std::string(info.param.name); });

class MalformedPictures : public ::testing::TestWithParam<picture_files::MalformedPicture> {};

// Every malformed picture of the shared table (the decoders' own reasons among them): the Linux
// line and 255.
TEST_P(MalformedPictures, SameLineAndStatusAsLinux)
{
    TempDir dir;
    write(dir.file("bad.jpg"), GetParam().bytes());
    const auto [linux_side, exe_side] = both(dir.path(), {"bad.jpg"});
    EXPECT_EQ(linux_side.err, kBanner + "bad.jpg: " + GetParam().message + "\n");
    EXPECT_EQ(exe_side.err, linux_side.err);
    EXPECT_EQ(linux_side.status, 255);
    EXPECT_EQ(exe_side.status, 255);
}

INSTANTIATE_TEST_SUITE_P(Exe, MalformedPictures, ::testing::ValuesIn(picture_files::kMalformedPictures),
                         [](const auto &info) { return std::string(info.param.name); });

// Both programs in dir with args until their window shows a frame, then Esc: the exit status
// and standard error of each, as both() gives them.
std::pair<Run, Run> both_until_esc(const std::string &dir, const std::vector<std::string> &args)
{
    auto run = [](WaterProcess &water, double timeout_s) {
        if (water.wait_window(timeout_s) &&
            wait_until([&] { return !water.running() || is_sky(water.grab().at(320, 10)); }, timeout_s) &&
            water.running())
            water.key(XK_Escape);
        return water.wait_exit(timeout_s);
    };
    WaterProcess linux_run(args, {}, {"", dir});
    const Run linux_side{run(linux_run, 30), linux_run.stderr_text(), {}};
    WaterProcess exe(exe_args(args), wine_env(), in_wine(dir));
    const Run exe_side{run(exe, 60), lf_lines(exe.stderr_text()), {}};
    return {linux_side, exe_side};
}

// A 1 x 1 image whose one row lies past 2 GiB (a sparse file): read at its 64-bit offset on
// both systems. A good row loads and the program runs until Esc; a row that decodes to too
// many samples shows that it was read there.
struct FarRow {
    const char *name;
    Bytes row;
    const char *message;  // after "far.rgb: "; none: the image loads
};
void PrintTo(const FarRow &c, std::ostream *os) { *os << c.name; }

class FarRows : public ::testing::TestWithParam<FarRow> {};

TEST_P(FarRows, SameLineAndStatusAsLinux)
{
    const FarRow &c = GetParam();
    TempDir dir;
    ASSERT_TRUE(writeFarRow(dir.file("far.rgb"), c.row));
    const auto [linux_side, exe_side] = c.message ? both(dir.path(), {"far.rgb"}) : both_until_esc(dir.path(), {"far.rgb"});
    EXPECT_EQ(linux_side.err, kBanner + (c.message ? std::string("far.rgb: ") + c.message + "\n" : ""));
    EXPECT_EQ(linux_side.status, c.message ? 255 : 0);
    EXPECT_EQ(exe_side.err, linux_side.err);
    EXPECT_EQ(exe_side.status, linux_side.status);
}

INSTANTIATE_TEST_SUITE_P(
    Exe, FarRows,
    ::testing::Values(FarRow{"Loads", {0x81, 0x5A, 0x00}, nullptr},
                      FarRow{"DecodesTooLong", {0x82, 0x5A, 0x5B, 0x00},
                             "bad SGI image (row 0 of channel 0 decodes to more than 1 samples)"}),
    [](const auto &info) { return std::string(info.param.name); });

// A file written by ImageMagick, cut in the middle of its rows.
TEST(Exe, TruncatedImageMagickFileGivesTheLinuxLine)
{
    TempDir dir;
    ASSERT_EQ(make_sgi(dir.file("full.rgb"), "pattern:checkerboard", 120, 120), "");
    std::ifstream in(dir.file("full.rgb"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(dir.file("cut.rgb"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    const auto [linux_side, exe_side] = both(dir.path(), {"cut.rgb"});
    EXPECT_EQ(linux_side.err.rfind(kBanner + "cut.rgb: truncated SGI image (", 0), 0u) << linux_side.err;
    EXPECT_EQ(exe_side.err, linux_side.err);
    EXPECT_EQ(exe_side.status, 255);
}

// A PNG and a JPEG written by ImageMagick, cut in the middle of their pixel data.
TEST(Exe, TruncatedPicturesGiveTheLinuxLine)
{
    TempDir dir;
    for (const char *name : {"full.png", "full.jpg"}) {
        ASSERT_EQ(std::system(("/usr/bin/convert -seed 3 -size 200x150 plasma:fractal " + dir.file(name)).c_str()), 0);
        std::ifstream in(dir.file(name), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string cut = std::string("cut") + (name + 4);
        std::ofstream(dir.file(cut), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
        const auto [linux_side, exe_side] = both(dir.path(), {cut});
        EXPECT_EQ(linux_side.err.rfind(kBanner + cut + ": truncated " + (name[5] == 'p' ? "PNG" : "JPEG") + " image (", 0), 0u)
            << linux_side.err;
        EXPECT_EQ(exe_side.err, linux_side.err);
        EXPECT_EQ(exe_side.status, 255);
    }
}

// 47000 x 47000 grey, every row the same valid encoded row: a block of 2.2 GB, refused from
// its header and tables on both systems before anything that size is allocated.
TEST(Exe, ImageTooLargeForATextureIsRefusedAsOnLinux)
{
    TempDir dir;
    write(dir.file("huge.rgb"), encodedSquareOfSharedRows(47000));
    const auto [linux_side, exe_side] = both(dir.path(), {"huge.rgb"});
    EXPECT_EQ(linux_side.err, kBanner +
                                  "huge.rgb: image too large for a texture (47000 x 47000 x 1: "
                                  "2209000000 bytes; the mipmap builder takes less than 2147483648)\n");
    EXPECT_EQ(exe_side.err, linux_side.err);
    EXPECT_EQ(exe_side.status, 255);
}

// Dropped onto start-water.cmd, a file the demo refuses: its line, then pause's prompt, so
// that the console window stays open to show it. The script's output is sent to standard
// error, beside the program's.
TEST(Exe, StarterPausesAfterAnError)
{
    TempDir dir;
    const std::string path = dir.file("bad file.rgb");
    std::ofstream{path};
    const std::string script = windows_path(unpacked() + "/start-water.cmd");
    WaterProcess starter({"cmd", "/c", script, windows_path(path), "1>&2"}, wine_env(), in_wine(dir.path()));
    EXPECT_EQ(starter.wait_exit(60), 255);
    const std::string err = lf_lines(starter.stderr_text());
    const std::string line = windows_path(path) + ": not an image this program reads (SGI, PNG, JPEG)\n";
    EXPECT_EQ(err.rfind(kBanner + line, 0), 0u) << err;
    EXPECT_NE(err.find("Press any key to continue"), std::string::npos) << err;
}

// DISPLAY is not taken for a display device (start_windows.cpp), but -display still names one, and
// a name that is none still gets freeglut's warning: on Windows it matters.
TEST(Exe, DisplayOptionStillWarnsOfABadDevice)
{
    TempDir dir;
    WaterProcess exe(exe_args({"-display", "no-such-device"}), wine_env(), in_wine(dir.path()));
    EXPECT_EQ(exe.wait_exit(60), 0);
    const std::string err = lf_lines(exe.stderr_text());
    EXPECT_NE(err.find("fgPlatformInitialize: CreateDC failed"), std::string::npos) << err;
    EXPECT_NE(err.find("\nUsage: "), std::string::npos) << err;
}

TEST(Exe, LinesEndInCrLf)
{
    TempDir dir;
    expect_crlf_only(dir.path(), {});
    expect_crlf_only(dir.path(), {"missing.rgb"});
}

}  // namespace
