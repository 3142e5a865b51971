// What the picture tests share: a loaded IMAGE's pixels as RGBA rows bottom first, and the
// same for the SGI file ImageMagick converts a picture into, the reference a picture's
// texture must match.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "image/image.h"

namespace reference {

using Bytes = std::vector<uint8_t>;

inline const char *const kConvert = "/usr/bin/convert";
inline const char *const kPython = "/usr/bin/python3";

// ImageLoad's result, released at the end of each test so that the leak check sees only
// what the reader itself failed to release.
struct Release {
    void operator()(IMAGE *image) const
    {
        free(image->data);
        free(image);
    }
};
using Loaded = std::unique_ptr<IMAGE, Release>;

inline testing::AssertionResult writeFile(const std::string &path, const Bytes &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (out.flush()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "cannot write " << path;
}

inline testing::AssertionResult run(const std::string &command)
{
    const int status = std::system(command.c_str());
    if (status == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "failed (" << status << "): " << command;
}

// A Python program, written to script, run with args.
inline testing::AssertionResult python(const std::string &script, const std::string &program,
                                       const std::string &args)
{
    std::ofstream(script) << program;
    return run(std::string(kPython) + " " + script + " " + args);
}

// The tools the tests write and convert pictures with: a test failure naming the package.
inline testing::AssertionResult toolsPresent()
{
    for (const char *tool : {kConvert, kPython})
        if (access(tool, X_OK) != 0)
            return testing::AssertionFailure() << tool << " is missing: scripts/deps test installs it";
    if (std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") != 0)
        return testing::AssertionFailure() << "Pillow is missing: scripts/deps test installs python3-pil";
    return testing::AssertionSuccess();
}

// The image's pixels as RGBA, rows as the block has them (bottom first): grey as three equal
// channels, and opaque where there is no alpha.
inline Bytes rgba(const IMAGE &image)
{
    const size_t z = image.sizeZ, stride = 4 * ((size_t{image.sizeX} * z + 3) / 4);
    Bytes out;
    for (size_t y = 0; y < image.sizeY; y++)
        for (size_t x = 0; x < image.sizeX; x++) {
            const uint8_t *p = image.data + y * stride + x * z;
            const bool grey = z < 3;
            out.insert(out.end(), {p[0], grey ? p[0] : p[1], grey ? p[0] : p[2],
                                   z == 2 ? p[1] : z == 4 ? p[3] : uint8_t{255}});
        }
    return out;
}

// The largest difference between two pixel lists of one size, in levels; 256 when the sizes
// differ.
inline int largestDifference(const Bytes &a, const Bytes &b)
{
    if (a.size() != b.size()) return 256;
    int most = 0;
    for (size_t i = 0; i < a.size(); i++) most = std::max(most, std::abs(int{a[i]} - int{b[i]}));
    return most;
}

// The picture at path loads with the given size and channels and within levels of its SGI
// conversion, the file converted: ImageMagick writes it here unless the picture's writer has
// (ImageMagick takes no side over 16000).
inline void expectAsItsConversion(const std::string &path, const std::string &converted, int width,
                                  int height, int channels, int levels)
{
    if (access(converted.c_str(), F_OK) != 0) {
        ASSERT_TRUE(run(std::string(kConvert) + " " + path + " sgi:" + converted));
    }
    Loaded picture(ImageLoad(path.c_str())), reference(ImageLoad(converted.c_str()));
    EXPECT_EQ(picture->sizeX, width);
    EXPECT_EQ(picture->sizeY, height);
    EXPECT_EQ(picture->sizeZ, channels);
    EXPECT_LE(largestDifference(rgba(*picture), rgba(*reference)), levels);
}

// Loading path ends the process with status 255 and one line: the path, then message.
inline void expectFailsWith(const std::string &path, const std::string &message)
{
    std::string quoted;
    for (char c : path + ": " + message) {
        if (strchr(".[]()*+?{}|^$\\", c)) quoted += '\\';
        quoted += c;
    }
    EXPECT_EXIT(ImageLoad(path.c_str()), testing::ExitedWithCode(255), "^" + quoted + "\n$");
}

}  // namespace reference
