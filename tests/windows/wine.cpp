// The Wine tests' environment: a private Xvfb, the zip unpacked and a private Wine prefix made
// for the test program, with one wineserver kept for it and ended with it; runs of water.exe.
#include "wine.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "xvfb.h"

#ifndef WATER_WINE
#error "WATER_WINE, WATER_WINESERVER, WATER_WINDOWS_ZIP and WATER_CMAKE must be defined"
#endif

namespace fs = std::filesystem;

namespace {

constexpr int kServerIdle_s = 300;

class WineEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_TRUE(fs::is_regular_file(WATER_WINDOWS_ZIP))
            << WATER_WINDOWS_ZIP << " is missing: scripts/windows builds it";
        ASSERT_TRUE(fs::is_regular_file(WATER_WINE))
            << "no wine (" WATER_WINE "): scripts/deps windows installs it";
        ASSERT_EQ(start_xvfb(server_), "");
        setenv("DISPLAY", server_.display.c_str(), 1);
        root_ = std::make_unique<TempDir>();
        const std::string zip = root_->file("zip");
        unpacked_ = zip + "/" WATER_ZIP_FOLDER;
        prefix_ = root_->file("prefix");
        fs::create_directories(zip);

        WaterProcess unzip({"-E", "tar", "xf", WATER_WINDOWS_ZIP}, {}, {WATER_CMAKE, zip});
        ASSERT_EQ(unzip.wait_exit(60), 0) << unzip.stderr_text();
        // One Wine server for the whole test program, started here and ended by TearDown. The
        // one Wine starts by itself (Debian's wineserver: -p0) shuts down as soon as its last
        // program ends, so that nearly every run met a server shutting down or a new one
        // starting (whose first program runs wineboot), and a program its server kills as it
        // starts ends with status 1 before it prints a line. This one stays kServerIdle_s
        // after its last program: longer than the Linux side of any test can take between two
        // Wine runs, and a bound on how long it outlives a test program that dies without
        // TearDown. The command returns once the server listens; what the server writes (the
        // programs it kills and why) goes to a log of its own.
        server_log_ = root_->file("wineserver.log");
        fs::create_directories(prefix_);
        WaterProcess wineserver({"-c", std::string("exec '") + WATER_WINESERVER + "' -p" +
                                           std::to_string(kServerIdle_s) + " 2>>'" + server_log_ + "'"},
                                wine_env(), {"/bin/sh", root_->path()});
        ASSERT_EQ(wineserver.wait_exit(60), 0) << wineserver.stderr_text() << server_log();
        // A new prefix takes seconds to make; the runs after it start well under one.
        WaterProcess boot({"wineboot", "--init"}, wine_env(), in_wine(root_->path()));
        ASSERT_EQ(boot.wait_exit(300), 0) << boot.stderr_text() << server_log();
    }

    void TearDown() override
    {
        if (root_) {
            WaterProcess stop({"-k"}, wine_env(), {WATER_WINESERVER, root_->path()});
            stop.wait_exit(60);
        }
        stop_xvfb(server_);
        root_.reset();
    }

    // What the server has written so far (nothing while all is well).
    std::string server_log() const
    {
        std::ifstream in(server_log_, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::unique_ptr<TempDir> root_;
    std::string unpacked_, prefix_, server_log_;

private:
    Xvfb server_;
};

WineEnvironment *const wine =
    static_cast<WineEnvironment *>(::testing::AddGlobalTestEnvironment(new WineEnvironment));

// Wine's own error lines taken out of the exes' text during the current test (program_text).
std::string wine_errors;

// A failed test shows what Wine said during it, in the exes' standard error and in its
// server's log: an exe that Wine could not start, or that its server killed, prints nothing
// of its own.
class WineSaidOnFailure : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override
    {
        wine_errors.clear();
        shown_ = wine->server_log().size();
    }
    void OnTestEnd(const ::testing::TestInfo &info) override
    {
        if (!info.result()->Failed()) return;
        const std::string log = wine->server_log();
        if (!wine_errors.empty()) std::cout << "Wine's errors meanwhile:\n" << wine_errors;
        if (log.size() > shown_) std::cout << "Wine's server wrote meanwhile:\n" << log.substr(shown_);
        std::cout << std::flush;
    }
    size_t shown_ = 0;
};

const bool said_listener = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new WineSaidOnFailure);
    return true;
}();

}  // namespace

const std::string &unpacked() { return wine->unpacked_; }

std::string windows_path(const std::string &unix_path)
{
    std::string path = "Z:" + fs::absolute(unix_path).lexically_normal().string();
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::vector<std::string> exe_args(const std::vector<std::string> &args)
{
    std::vector<std::string> all{unpacked() + "/water.exe"};
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

// Wine writes its errors and nothing else of its own (WINEDEBUG), which program_text takes
// out; the prefix gets no Mono or Gecko, which would be fetched, and no menu entries in the
// user's desktop. Mesa keeps no shader cache on disk: its
// writer thread is joined as the process exits, after the program's Windows side has ended,
// and Wine's server kills a process whose Unix side is still there half a second later, so
// that under load an exe that had said all it should ended by SIGKILL, its status lost.
std::vector<std::string> wine_env()
{
    return {"WINEPREFIX=" + wine->prefix_, "WINEDEBUG=-all,err+all",
            "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d", "MESA_SHADER_CACHE_DISABLE=true"};
}

Launch in_wine(const std::string &dir)
{
    Launch launch{WATER_WINE, dir};
    launch.fixed_addresses = true;
    return launch;
}

// Wine's error lines read "0024:err:module:import_dll ...": a thread id in hex, the class,
// the channel. The program's own lines end in CR LF and never start so.
std::string program_text(const std::string &text)
{
    std::string out;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(start, end - start);
        const bool from_wine = line.size() > 9 && line.compare(4, 5, ":err:") == 0 &&
                               std::all_of(line.begin(), line.begin() + 4, [](char c) { return isxdigit(c); });
        (from_wine ? wine_errors : out) += line;
        start = end;
    }
    return out;
}

std::string lf_lines(const std::string &raw)
{
    const std::string text = program_text(raw);
    std::string out;
    for (size_t i = 0; i < text.size(); i++)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}
