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

// The program on a file of these bytes (named name) ends with status 255 and, after the
// banner, the line naming the file and message.
void expectEndsWith(const char *name, const Bytes &bytes, const std::string &message)
{
    TempDir dir;
    const std::string path = dir.file(name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    WaterProcess water({path});
    EXPECT_EQ(water.wait_exit(), 255);
    EXPECT_EQ(water.stderr_text(), kBanner + path + ": " + message + "\n");
}

class MalformedThroughProgram : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedThroughProgram, EndsWithItsLineAndStatus255)
{
    expectEndsWith("bad.rgb", GetParam().bytes(), GetParam().message);
}

// Googletest needs these names unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Files, MalformedThroughProgram, ::testing::ValuesIn(kMalformed),
                         [](const auto &info) { return std::string(info.param.name); });

// A fixture has one parameter type, so the picture table needs its own.
class MalformedPictureThroughProgram : public ::testing::TestWithParam<picture_files::MalformedPicture> {};

TEST_P(MalformedPictureThroughProgram, EndsWithItsLineAndStatus255)
{
    expectEndsWith("bad.jpg", GetParam().bytes(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Pictures, MalformedPictureThroughProgram,
                         ::testing::ValuesIn(picture_files::kMalformedPictures),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
