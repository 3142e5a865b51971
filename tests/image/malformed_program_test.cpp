// Every file of the malformed tables (SGI files and pictures) through the real program in
// Xvfb: the banner, then the one line naming the file and its fault, and status 255 before
// any window is drawn.
#include <fstream>

#include "driver.h"
#include "picture_files.h"
#include "sgi_files.h"
#include "xvfb.h"

namespace {

using namespace sgi_files;

// Registered during static initialisation, so the environment is in place before main runs the
// tests. Googletest owns the object and deletes it, so nothing here may free it.
const auto *const kServer = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

class MalformedThroughProgram : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedThroughProgram, EndsWithItsLineAndStatus255)
{
    TempDir dir;
    const std::string path = dir.file("bad.rgb");
    const Bytes bytes = GetParam().bytes();
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete before the program starts.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    WaterProcess water({path});
    EXPECT_EQ(water.wait_exit(), 255);
    // Compares the whole text, so an extra line fails as surely as a wrong one.
    EXPECT_EQ(water.stderr_text(),
              kBanner + path + ": " + GetParam().message + "\n");
}

// Googletest needs these names unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Files, MalformedThroughProgram, ::testing::ValuesIn(kMalformed),
                         [](const auto &info) { return std::string(info.param.name); });

// A fixture has one parameter type, so the picture table needs its own.
class MalformedPictureThroughProgram : public ::testing::TestWithParam<picture_files::MalformedPicture> {};

TEST_P(MalformedPictureThroughProgram, EndsWithItsLineAndStatus255)
{
    TempDir dir;
    const std::string path = dir.file("bad.jpg");
    // Qualified because a bare Bytes here is looked up through sgi_files.
    const picture_files::Bytes bytes = GetParam().bytes();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    WaterProcess water({path});
    EXPECT_EQ(water.wait_exit(), 255);
    EXPECT_EQ(water.stderr_text(), kBanner + path + ": " + GetParam().message + "\n");
}

INSTANTIATE_TEST_SUITE_P(Pictures, MalformedPictureThroughProgram,
                         ::testing::ValuesIn(picture_files::kMalformedPictures),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
