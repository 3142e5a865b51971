// The program on photos in Xvfb: a PNG, a JPEG and a JPEG stored on its side each show the
// frame that their SGI conversion by ImageMagick shows, upright, and run until Esc.
#include <X11/keysym.h>

#include "e2e.h"

namespace {

// The first frame of the program on texture once it has settled, then Esc: the frame, and
// nothing but the banner written.
Frame first_frame(const std::string &texture)
{
    WaterProcess water({texture});
    Frame frame;
    if (!water.wait_window() ||
        !wait_until([&] { return is_sky(water.grab().at(320, 10)) || !water.running(); }, 30) ||
        !water.running()) {
        ADD_FAILURE() << texture << ": no frame; " << water.stderr_text();
        return frame;
    }
    const Frame f = water.grab();
    frame = settled(water, compared(f), frame_rate(f));
    water.key(XK_Escape);
    EXPECT_EQ(water.wait_exit(), 0);
    EXPECT_EQ(water.stderr_text(), kBanner);
    return frame;
}

class Photo : public ::testing::TestWithParam<const char *> {};

TEST_P(Photo, ShowsTheFrameOfItsSgiConversion)
{
    TempDir dir;
    ASSERT_EQ(write_photos(dir), "");
    const Frame photo = first_frame(dir.file(GetParam()));
    const Frame converted = first_frame(dir.file(std::string(GetParam()) + ".rgb"));
    ASSERT_GT(photo.width, 0);
    EXPECT_EQ(differing_pixels(photo, converted, compared(photo), 0, frame_rate(photo)), 0);
}

INSTANTIATE_TEST_SUITE_P(Main, Photo, ::testing::ValuesIn(kPhotos), [](const auto &info) {
    std::string name = info.param;
    name[name.find('.')] = '_';
    return name;
});

}  // namespace
