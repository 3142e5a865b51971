// The real program on a few hundred damaged image files in Xvfb: the seed corpus of the
// reader's fuzz target, each file cut and bent where readers break, and
// deterministic random mutations of them. Each run ends with status 255 (or 0) and a message
// after the banner, or shows the water; never a signal, a sanitizer report or a hang.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "driver.h"
#include "frames.h"
#include "xvfb.h"

// Last: Xlib defines macros (None, Bool, Status) that other headers must not see.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;


// Four runs at a time, each on its own X server, so that what one screen shows is one run's.
// The screens are read at the root window, which never goes away: the program's own window
// does, when a rejected file ends it, and asking the server about it then fails.
constexpr int kSlots = 4;

class SoakServers : public ::testing::Environment {
public:
    void SetUp() override
    {
        for (int k = 0; k < kSlots; k++) {
            ASSERT_EQ(start_xvfb(servers[k]), "");
            screens[k] = XOpenDisplay(servers[k].display.c_str());
            ASSERT_NE(screens[k], nullptr) << "cannot open " << servers[k].display;
        }
    }
    void TearDown() override
    {
        for (int k = 0; k < kSlots; k++) {
            if (screens[k]) XCloseDisplay(screens[k]);
            stop_xvfb(servers[k]);
        }
    }
    Xvfb servers[kSlots];
    Display *screens[kSlots] = {};
};
SoakServers *const servers =
    static_cast<SoakServers *>(::testing::AddGlobalTestEnvironment(new SoakServers));

// Whether the screen shows the sky of a drawn frame near the top middle of the 640 x 480 window, which sits at the screen's corner.
bool shows_sky(Display *screen)
{
    XImage *image = XGetImage(screen, DefaultRootWindow(screen), 320, 10, 1, 1, AllPlanes, ZPixmap);
    if (!image) return false;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    auto channel = [&](unsigned long mask) {
        int shift = 0;
        while (mask && !((mask >> shift) & 1)) shift++;
        return static_cast<unsigned char>(mask ? ((pixel & mask) >> shift) * 255 / (mask >> shift) : 0);
    };
    const unsigned char rgb[3] = {channel(image->red_mask), channel(image->green_mask), channel(image->blue_mask)};
    XDestroyImage(image);
    return is_sky(rgb);
}

struct Input {
    std::string name;
    Bytes bytes;
};

Bytes read_file(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Header fields in the file's own byte order: the first byte 0x01 means big-endian.
void put16(Bytes &b, size_t at, unsigned value, bool big)
{
    if (b.size() < at + 2) return;
    const uint8_t high = static_cast<uint8_t>(value >> 8), low = static_cast<uint8_t>(value);
    b.at(at) = big ? high : low;
    b.at(at + 1) = big ? low : high;
}

void put32(Bytes &b, size_t at, uint32_t value, bool big)
{
    if (b.size() < at + 4) return;
    for (int k = 0; k < 4; k++) b[at + k] = static_cast<uint8_t>(value >> (big ? 24 - 8 * k : 8 * k));
}

// Cuts and bent fields of one seed: the header's sizes, storage and bytes per sample, the row
// tables (the first entries of the offset table at 512 and of the length table after it),
// and truncations at every boundary of the layout.
std::vector<Input> bent(const std::string &name, const Bytes &seed)
{
    std::vector<Input> out;
    const bool big = seed.empty() || seed[0] == 0x01;
    for (size_t cut : {size_t{11}, size_t{512}, seed.size() - 1})
        if (cut < seed.size()) out.push_back({name + "-cut" + std::to_string(cut), Bytes(seed.begin(), seed.begin() + cut)});

    auto with = [&](const std::string &what, auto change) {
        Bytes b = seed;
        change(b);
        if (b != seed) out.push_back({name + "-" + what, std::move(b)});
    };
    with("sizex0", [&](Bytes &b) { put16(b, 6, 0, big); });
    with("sizey65535", [&](Bytes &b) { put16(b, 8, 65535, big); });
    with("sizez0", [&](Bytes &b) { put16(b, 10, 0, big); });
    with("sizez5", [&](Bytes &b) { put16(b, 10, 5, big); });
    with("storage-flipped", [&](Bytes &b) { if (b.size() > 2) b[2] ^= 1; });
    with("bpc3", [&](Bytes &b) { if (b.size() > 3) b[3] = 3; });
    with("swapped-order", [&](Bytes &b) { if (b.size() > 1) std::swap(b[0], b[1]); });
    with("offset-end", [&](Bytes &b) { put32(b, 512, static_cast<uint32_t>(seed.size()), big); });
    with("offset-max", [&](Bytes &b) { put32(b, 512, 0xFFFFFFFF, big); });
    // The entry after the first offset is a row length in a one-row, one-channel image and
    // the second offset otherwise: both are worth breaking.
    with("entry2-257", [&](Bytes &b) { put32(b, 516, 257, big); });
    with("entry2-max", [&](Bytes &b) { put32(b, 516, 0xFFFFFFFF, big); });
    return out;
}

// Random damage to a seed: one to four edits (a flipped bit, a byte set to a telling value,
// a 16- or 32-bit field overwritten, a cut, a copied stretch), mostly in the 12 header bytes
// that matter and in the tables and data after byte 512.
Bytes mutated(const Bytes &seed, std::mt19937 &rng)
{
    Bytes b = seed.empty() ? Bytes(16, 0) : seed;
    auto offset = [&]() -> size_t {
        const unsigned where = rng() % 10;
        if (where < 3) return rng() % std::min<size_t>(12, b.size());
        if (where < 7 && b.size() > 512) return 512 + rng() % (b.size() - 512);
        return rng() % b.size();
    };
    const uint8_t telling[] = {0x00, 0x01, 0x02, 0x7F, 0x80, 0x81, 0xFE, 0xFF};
    const int edits = 1 + rng() % 4;
    for (int e = 0; e < edits && !b.empty(); e++) {
        switch (rng() % 6) {
        case 0: b[offset()] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
        case 1: b[offset()] = telling[rng() % 8]; break;
        case 2: b[offset()] = static_cast<uint8_t>(rng()); break;
        case 3: {
            const size_t at = offset();
            const uint32_t v = (rng() % 2) ? rng() : (rng() % 2 ? 0xFFFFFFFFu : 0x80000000u);
            for (size_t k = 0; k < 4 && at + k < b.size(); k++) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
            break;
        }
        case 4: b.resize(rng() % (b.size() + 1)); break;
        case 5: {
            const size_t from = offset(), to = offset(), n = 1 + rng() % 32;
            for (size_t k = 0; k < n && from + k < b.size() && to + k < b.size(); k++) b[to + k] = b[from + k];
            break;
        }
        }
    }
    return b;
}

std::vector<Input> inputs()
{
    std::vector<fs::path> seeds;
    for (const auto &entry : fs::directory_iterator(fs::path(WATER_SOURCE_DIR) / "fuzz" / "corpus"))
        if (entry.is_regular_file()) seeds.push_back(entry.path());
    std::sort(seeds.begin(), seeds.end());

    std::vector<Input> all;
    std::mt19937 rng(8);  // fixed: the same inputs on every run
    for (const fs::path &path : seeds) {
        const std::string name = path.filename().string();
        const Bytes seed = read_file(path);
        all.push_back({name, seed});
        for (Input &input : bent(name, seed)) all.push_back(std::move(input));
        for (int k = 0; k < 4; k++) all.push_back({name + "-random" + std::to_string(k), mutated(seed, rng)});
    }
    return all;
}

struct Slot {
    const Input *input;
    std::string path;
    Display *screen = nullptr;
    std::unique_ptr<WaterProcess> water;
    std::chrono::steady_clock::time_point started;
};

TEST(BadInputSoak, EveryFileEndsWithAMessageOrShowsTheWater)
{
    const std::vector<Input> all = inputs();
    ASSERT_GE(all.size(), 300u) << "the seed corpus in fuzz/corpus is missing or too small";
    TempDir dir;

    int rejected = 0, usage = 0, accepted = 0;
    std::vector<Slot> slots(kSlots);
    size_t next = 0;
    auto start = [&](int slot) {
        Slot &run = slots[slot];
        run.input = &all[next];
        run.path = dir.file("in" + std::to_string(next) + ".rgb");
        next++;
        std::ofstream(run.path, std::ios::binary)
            .write(reinterpret_cast<const char *>(run.input->bytes.data()), static_cast<std::streamsize>(run.input->bytes.size()));
        run.screen = servers->screens[slot];
        run.water = std::make_unique<WaterProcess>(
            std::vector<std::string>{run.path},
            std::vector<std::string>{"DISPLAY=" + servers->servers[slot].display});
        run.started = std::chrono::steady_clock::now();
    };
    // One look at a run: false while it needs more time.
    auto settled = [&](Slot &run) -> bool {
        WaterProcess &water = *run.water;
        const std::string &name = run.input->name;
        if (!water.running()) {
            const int status = water.wait_exit(1);
            const std::string err = water.stderr_text();
            EXPECT_TRUE(status == 255 || status == 0) << name << ": status " << status << "\n" << err;
            const std::string message = err.rfind(kBanner, 0) == 0 ? err.substr(kBanner.size()) : err;
            EXPECT_FALSE(message.empty()) << name << ": ended without a message";
            (status == 255 ? rejected : usage)++;
            return true;
        }
        // Accepted: the screen shows the water. The program is killed here, which is fine.
        if (shows_sky(run.screen)) {
            accepted++;
            return true;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - run.started).count();
        if (seconds > 60) {
            ADD_FAILURE() << name << ": neither ended nor drew within 60 s\n" << water.stderr_text();
            return true;
        }
        return false;
    };

    for (int slot = 0; slot < kSlots && next < all.size(); slot++) start(slot);
    for (;;) {
        bool busy = false;
        for (int slot = 0; slot < kSlots; slot++) {
            Slot &run = slots[slot];
            if (!run.water) continue;
            busy = true;
            if (!settled(run)) continue;
            run.water.reset();
            fs::remove(run.path);
            // The next run starts on a screen that no longer shows the last one's frame.
            if (!wait_until([&] { return !shows_sky(run.screen); }, 10))
                ADD_FAILURE() << "the screen still shows the sky after " << run.input->name << " ended";
            if (next < all.size()) start(slot);
        }
        if (!busy) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    printf("%zu inputs: %d rejected with status 255, %d ended with status 0, %d showed the water\n",
           all.size(), rejected, usage, accepted);
    EXPECT_EQ(rejected + usage + accepted, static_cast<int>(all.size()));
    EXPECT_GT(rejected, 0);
    EXPECT_GT(accepted, 0);
}

}  // namespace
