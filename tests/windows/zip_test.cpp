// The zip as a Windows user unpacks it: its files, and a water.exe that needs no DLL beside it,
// stripped and without a time stamp; and as a Linux user does, its files readable by all.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "wine.h"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What objdump says of water.exe (its standard output), with status.
std::string objdump(const std::string &option)
{
    TempDir dir;
    const std::string out = dir.file("objdump.txt");
    const std::string command = std::string("'") + WATER_OBJDUMP + "' " + option + " '" +
                                unpacked() + "/water.exe' >'" + out + "' 2>&1";
    EXPECT_EQ(system(command.c_str()), 0) << command << ": " << read_file(out);
    return read_file(out);
}

// Unpacked, the zip makes one folder named as it is, and nothing beside it.
TEST(Zip, HoldsTheProgramTextureLicensesReadmeAndStarterInOneFolder)
{
    std::set<std::string> top;
    for (const auto &entry : fs::directory_iterator(fs::path(unpacked()).parent_path()))
        top.insert(entry.path().filename());
    EXPECT_EQ(top, std::set<std::string>{WATER_ZIP_FOLDER});
    EXPECT_EQ(fs::path(WATER_WINDOWS_ZIP).stem(), WATER_ZIP_FOLDER);
    std::set<std::string> names;
    for (const auto &entry : fs::recursive_directory_iterator(unpacked())) names.insert(entry.path().filename());
    EXPECT_EQ(names, (std::set<std::string>{"water.exe", "start-water.cmd", "pool.rgb", "README.txt",
                                            "LICENSE.txt", "LICENSE-freeglut.txt", "LICENSE-zlib.txt",
                                            "LICENSE-libpng.txt", "LICENSE-libjpeg-turbo.txt"}));
    EXPECT_EQ(read_file(fs::path(unpacked()) / "pool.rgb"),
              read_file(fs::path(WATER_SOURCE_DIR) / "data/pool.rgb"));
}

// Info-ZIP's unzip, as a Linux user unpacks it, gives each file the zip's mode (whatever the
// umask), and a file made on MS-DOS without one mode 0600; the folder too.
TEST(Zip, UnpacksOnLinuxReadableByAll)
{
    ASSERT_TRUE(fs::is_regular_file(WATER_UNZIP)) << "no unzip (" WATER_UNZIP "): scripts/deps windows installs it";
    TempDir dir;
    const std::string command = std::string("'") + WATER_UNZIP + "' -q '" + WATER_WINDOWS_ZIP + "' -d '" +
                                dir.file("zip") + "' >'" + dir.file("unzip.txt") + "' 2>&1";
    ASSERT_EQ(system(command.c_str()), 0) << command << ": " << read_file(dir.file("unzip.txt"));
    const fs::path folder = fs::path(dir.file("zip")) / WATER_ZIP_FOLDER;
    ASSERT_TRUE(fs::is_directory(folder)) << "no folder " << folder;
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms(0755));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("zip")), fs::directory_iterator()), 1)
        << "unzip made more than the folder";
    size_t files = 0;
    for (const auto &entry : fs::directory_iterator(folder)) {
        files++;
        const fs::perms mode = entry.status().permissions();
        EXPECT_EQ(mode, fs::perms(0644)) << entry.path().filename() << ": mode " << std::oct
                                         << static_cast<unsigned>(mode);
    }
    const auto unpacked_files = std::distance(fs::directory_iterator(unpacked()), fs::directory_iterator());
    EXPECT_EQ(files, static_cast<size_t>(unpacked_files)) << "unzip and cmake -E tar unpacked different files";
}

// Windows' own DLLs and the C runtime every Windows has: nothing to ship beside the exe.
TEST(Zip, ExeImportsOnlySystemDlls)
{
    const std::set<std::string> system{"ADVAPI32.dll", "GDI32.dll", "GLU32.dll", "KERNEL32.dll",
                                       "msvcrt.dll",   "OPENGL32.dll", "USER32.dll", "WINMM.dll"};
    std::istringstream lines(objdump("-p"));
    std::set<std::string> imports;
    for (std::string line; std::getline(lines, line);)
        if (const size_t at = line.find("DLL Name: "); at != std::string::npos)
            imports.insert(line.substr(at + 10));
    EXPECT_TRUE(imports.count("OPENGL32.dll") && imports.count("KERNEL32.dll")) << "imports not read";
    for (const std::string &dll : imports) EXPECT_TRUE(system.count(dll)) << "water.exe imports " << dll;
}

// The COFF header after "PE\0\0": machine, sections, time stamp, symbol table, symbols.
TEST(Zip, ExeIsStrippedAndCarriesNoTimeStamp)
{
    const std::string exe = read_file(fs::path(unpacked()) / "water.exe");
    ASSERT_GT(exe.size(), 0x40u);
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<unsigned char>(exe[at])) |
               static_cast<uint32_t>(static_cast<unsigned char>(exe[at + 1])) << 8 |
               static_cast<uint32_t>(static_cast<unsigned char>(exe[at + 2])) << 16 |
               static_cast<uint32_t>(static_cast<unsigned char>(exe[at + 3])) << 24;
    };
    const size_t pe = u32(0x3C);
    ASSERT_EQ(exe.substr(pe, 4), std::string("PE\0\0", 4));
    EXPECT_EQ(u32(pe + 4) & 0xFFFF, 0x8664u) << "not x86-64";
    EXPECT_EQ(u32(pe + 8), 0u) << "time stamp";
    EXPECT_EQ(u32(pe + 12), 0u) << "symbol table";
    EXPECT_EQ(u32(pe + 16), 0u) << "symbols";
    EXPECT_EQ(objdump("-h").find(".debug"), std::string::npos) << "debug sections";
}

// The hardening Windows gives a program that asks for it, the linker's default for PE:
// address space layout randomisation (64-bit wide) and no execution from data pages.
TEST(Zip, ExeHasAslrAndDep)
{
    const std::string headers = objdump("-p");
    for (const char *flag : {"DYNAMIC_BASE", "HIGH_ENTROPY_VA", "NX_COMPAT"})
        EXPECT_NE(headers.find(flag), std::string::npos) << flag;
}

// Text for Notepad and cmd.exe: CR LF line ends only, and the README's keys filled in.
TEST(Zip, TextFilesHaveWindowsLineEnds)
{
    for (const char *name : {"README.txt", "LICENSE.txt", "LICENSE-freeglut.txt", "LICENSE-zlib.txt",
                             "LICENSE-libpng.txt", "LICENSE-libjpeg-turbo.txt", "start-water.cmd"}) {
        const std::string text = read_file(fs::path(unpacked()) / name);
        ASSERT_FALSE(text.empty()) << name;
        size_t bare = 0;
        for (size_t i = 0; i < text.size(); i++)
            if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) bare++;
        EXPECT_EQ(bare, 0u) << name << " has lines ending in LF alone";
    }
    const std::string readme = read_file(fs::path(unpacked()) / "README.txt");
    EXPECT_EQ(readme.find('@'), std::string::npos) << "a template field left in README.txt";
    EXPECT_NE(readme.find("\r\n  Space        full screen on / off\r\n"), std::string::npos) << readme;
    EXPECT_NE(readme.find("drop an image file onto water.exe"), std::string::npos) << readme;
}

}  // namespace
