// The installed demo: cmake --install into a temporary prefix, then the installed program
// run from an empty directory in Xvfb on the installed texture, far from both trees.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include <X11/keysym.h>

#include "driver.h"
#include "frames.h"
#include "xvfb.h"

// After GoogleTest's headers, whose names Xlib's macros would take.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace fs = std::filesystem;

namespace {

const auto *const xvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

std::string read_file(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Install : public ::testing::Test {
protected:
    // One install for the suite, into a fresh prefix under the temporary directory.
    static void SetUpTestSuite()
    {
        root_ = std::make_unique<TempDir>();
        prefix_ = fs::path(root_->path()) / "prefix";
        fs::create_directories(fs::path(root_->path()) / "empty");
        WaterProcess install({"--install", WATER_BUILD_DIR, "--prefix", prefix_}, {},
                             {WATER_CMAKE, root_->path()});
        install_status_ = install.wait_exit(120);
        install_log_ = install.stderr_text();
    }
    static void TearDownTestSuite() { root_.reset(); }

    static std::unique_ptr<TempDir> root_;
    static fs::path prefix_;
    static int install_status_;
    static std::string install_log_;
};

std::unique_ptr<TempDir> Install::root_;
fs::path Install::prefix_;
int Install::install_status_ = -1;
std::string Install::install_log_;

TEST_F(Install, PutsTheProgramInBinAndTheTextureInShare)
{
    ASSERT_EQ(install_status_, 0) << install_log_;
    const fs::path binary = prefix_ / "bin" / "water";
    ASSERT_TRUE(fs::is_regular_file(binary));
    EXPECT_EQ(access(binary.c_str(), X_OK), 0);
    const fs::path texture = prefix_ / "share" / "water" / "pool.rgb";
    ASSERT_TRUE(fs::is_regular_file(texture));
    EXPECT_TRUE(read_file(texture) == read_file(fs::path(WATER_SOURCE_DIR) / "data" / "pool.rgb"))
        << "the installed texture differs from data/pool.rgb";
}

// Width and height from a PNG file's header, or 0 x 0 if it is not a PNG.
std::pair<unsigned, unsigned> png_size(const fs::path &path)
{
    const std::string bytes = read_file(path);
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
    auto word = [&](size_t at) {
        unsigned v = 0;
        for (size_t i = at; i < at + 4; i++) v = v << 8 | static_cast<unsigned char>(bytes[i]);
        return v;
    };
    return {word(16), word(20)};
}

// Beside the program and texture: the manual page, the documentation, the AppStream data, the
// icons in the sizes their folders name, and a menu entry that starts the installed program on
// the installed texture, both by their paths under this prefix.
TEST_F(Install, PutsTheManualMenuEntryIconsAndMetadataInShare)
{
    ASSERT_EQ(install_status_, 0) << install_log_;
    const fs::path share = prefix_ / "share";
    for (const char *file : {"man/man6/water.6", "doc/water/copyright", "doc/water/changelog.gz",
                             "metainfo/org.example.water.metainfo.xml"})
        EXPECT_TRUE(fs::is_regular_file(share / file)) << file << " is not installed";
    for (unsigned size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        const fs::path icon = share / "icons" / "hicolor" / folder / "apps" / "org.example.water.png";
        EXPECT_EQ(png_size(icon), std::make_pair(size, size)) << icon;
    }
    const std::string entry = read_file(share / "applications" / "org.example.water.desktop");
    const std::string exec = R"(
Exec=sh -c "exec \\"\\$0\\" \\"\\${2:-\\$1}\\"" )" + (prefix_ / "bin" / "water").string() + " " +
                             (share / "water" / "pool.rgb").string() + " %f\n";
    EXPECT_NE(entry.find(exec), std::string::npos) << "no line" << exec << "in the menu entry:\n" << entry;
    EXPECT_NE(entry.find("\nMimeType=image/png;image/jpeg;image/x-sgi;image/x-rgb;\n"), std::string::npos) << entry;
}

// The share of the window's lower third that shows a yellow texture.
double yellow_share(const Frame &f)
{
    long yellow = 0, all = 0;
    for (int y = 2 * f.height / 3; y < f.height; y++)
        for (int x = 0; x < f.width; x++, all++) {
            const unsigned char *p = f.at(x, y);
            if (p[0] > 150 && p[1] > 150 && p[2] < 100) yellow++;
        }
    return all ? static_cast<double>(yellow) / all : 0;
}

// The menu entry as a desktop starts it (GLib's gio launch, as a file manager's "Open with"
// does): with a photo it shows the photo, without a file the installed texture; its window's
// class is the entry's StartupWMClass, by which a dock shows the window as the entry's.
TEST_F(Install, MenuEntryShowsThePhotoItIsOpenedWithOrTheTexture)
{
    ASSERT_EQ(install_status_, 0) << install_log_;
    ASSERT_EQ(access("/usr/bin/gio", X_OK), 0) << "/usr/bin/gio is missing: scripts/deps test installs libglib2.0-bin";
    const fs::path entry = prefix_ / "share" / "applications" / "org.example.water.desktop";
    const std::string text = read_file(entry);
    const size_t key = text.find("\nStartupWMClass=");
    ASSERT_NE(key, std::string::npos) << "no StartupWMClass in the menu entry:\n" << text;
    const size_t value = key + std::string("\nStartupWMClass=").size();
    const std::string wm_class = text.substr(value, text.find('\n', value) - value);
    const fs::path photo = fs::path(root_->path()) / "yellow photo.jpg";
    ASSERT_EQ(std::system(("/usr/bin/convert -size 64x64 xc:yellow '" + photo.string() + "'").c_str()), 0);
    struct Case {
        std::vector<std::string> args;
        double (*share)(const Frame &);
    };
    for (const Case &c : {Case{{"launch", entry, photo}, yellow_share}, Case{{"launch", entry}, tile_share}}) {
        SCOPED_TRACE(c.args.size() == 3 ? "with the photo" : "alone");
        // The demo is gio's child, which gio leaves running; its window is found by its title.
        WaterProcess gio(c.args, {}, {"/usr/bin/gio", fs::path(root_->path()) / "empty", true, true});
        ASSERT_TRUE(gio.wait_window()) << "no window; standard error: " << gio.stderr_text();
        XClassHint hint{};
        ASSERT_TRUE(wait_until([&] { return XGetClassHint(gio.display(), gio.window(), &hint) != 0; }, 10))
            << "the window has no WM_CLASS";
        EXPECT_EQ(std::string(hint.res_class), wm_class);
        XFree(hint.res_name);
        XFree(hint.res_class);
        double share = 0;
        EXPECT_TRUE(wait_until([&] { return (share = c.share(gio.grab())) > kTilesShown; }, 10))
            << "only " << share << " of the near water shows the texture";
        EXPECT_EQ(gio.stderr_text(), kBanner);
        gio.key(XK_Escape);
        EXPECT_TRUE(gio.wait_window_closed()) << "the demo did not end on Esc";
    }
}

// Started from an empty directory, the installed program opens its window on the installed
// texture, keeps running, shows the tiles (and loses them when texturing is switched off),
// and ends with status 0 on Esc.
TEST_F(Install, InstalledProgramShowsTheInstalledTexture)
{
    ASSERT_EQ(install_status_, 0) << install_log_;
    WaterProcess water({prefix_ / "share" / "water" / "pool.rgb"}, {},
                       {prefix_ / "bin" / "water", fs::path(root_->path()) / "empty", false, false, true});
    ASSERT_TRUE(water.wait_window()) << "no window; the program wrote: " << water.stderr_text();
    // A few dozen frames on: the program keeps running once it draws.
    EXPECT_TRUE(redrawn(water, 30, 30)) << "the program drew no 30 frames";
    ASSERT_TRUE(water.running()) << "the program ended; it wrote: " << water.stderr_text();

    double share = 0;
    EXPECT_TRUE(wait_until([&] { return (share = tile_share(water.grab())) > kTilesShown; }, 10))
        << "only " << share << " of the near water shows tiles";
    water.key(XK_t);
    EXPECT_TRUE(wait_until([&] { return (share = tile_share(water.grab())) < 0.02; }, 10))
        << "with texturing off, " << share << " of the near water still shows tiles";

    water.key(XK_Escape);
    EXPECT_EQ(water.wait_exit(10), 0);
    const std::string text = water.stderr_text();
    EXPECT_EQ(text.find("pool.rgb:"), std::string::npos) << text;
}

}  // namespace
