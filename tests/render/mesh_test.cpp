// Frames of the surface mesh in a real window: white shading, fog with distance, the texture
// seen from above and displaced by a slope, black below -1, images of every channel count,
// angles beyond a turn, and the frame count.
#include <algorithm>
#include <cmath>
#include <string>

#include "sim/demo.h"
#include "gl_fixture.h"
#include "render/render.h"
#include "sim/water.h"

namespace {

class MeshTest : public GlTest {
protected:
    // The red and blue board as the texture, textured and seen from straight above.
    void board_from_above()
    {
        board_ = red_blue_board();
        board_.image.data = board_.bytes.data();
        use_image(board_);
        use_texture = 1;
        ang_x = 90.0;
    }
    TestImage board_;
};

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

TEST_F(MeshTest, FlatFieldDrawsAWhiteSurfaceUnderTheEmptySky)
{
    const GlFrame f = draw();
    // At the starting tilt the far edge (b = 59) lies at window row 331 in the middle column.
    for (int y = 40; y <= 328; y++) EXPECT_COLOUR(f.at(320, y), kWhite, 0) << "row " << y;
    for (int y = 334; y < 455; y++) EXPECT_COLOUR(f.at(320, y), kSky, kColourLevels) << "row " << y;
    // The near part fills the window's width; the far edge is narrower than the window.
    EXPECT_COLOUR(f.at(0, 60), kWhite, 0);
    EXPECT_COLOUR(f.at(639, 60), kWhite, 0);
    EXPECT_COLOUR(f.at(100, 320), kSky, kColourLevels);
    EXPECT_COLOUR(f.at(600, 320), kSky, kColourLevels);
}

// Linear fog from 1.0 to 2.7 in eye distance, toward the clear colour. The row of the middle
// column gives the point of the plane it shows, and that point's distance the fog factor.
Rgb fogged_white(int row)
{
    const double v = (row + 0.5) / 240.0 - 1.0;
    const double c = std::cos(50.0 * M_PI / 180), s = std::sin(50.0 * M_PI / 180);
    const double z = 2 * v / (v * c - s);
    const double depth = 2.0 - z * c;
    const double f = std::clamp((2.7 - depth) / 1.7, 0.0, 1.0);
    auto mix = [f](int fog_byte) { return static_cast<int>(std::lround(255 * f + (1 - f) * fog_byte)); };
    return {mix(kSky.r), mix(kSky.g), mix(kSky.b)};
}

TEST_F(MeshTest, FogFadesTheFarSurfaceIntoTheClearColour)
{
    fog = 1;
    const GlFrame f = draw();
    for (int y : {20, 80, 160, 240, 290, 310, 328}) {
        SCOPED_TRACE("row " + std::to_string(y));
        EXPECT_COLOUR(f.at(320, y), fogged_white(y), 3);
    }
    // The centre of the surface, 2.0 away: 0.7 / 1.7 of white.
    EXPECT_COLOUR(f.at(320, 240), (Rgb{165, 150, 225}), 3);
    // Fog off: no fading at any distance.
    fog = 0;
    EXPECT_COLOUR(draw().at(320, 328), kWhite, 0);
}

// From above, the drawn area runs from grid point 1 to 58 in a (x 88 to 544 of the window)
// and from 1 to 59 in b (rows 66 to 414); the border points are not drawn.
TEST_F(MeshTest, FromAboveTheDrawnAreaEndsAtItsGridPoints)
{
    ang_x = 90.0;
    const GlFrame f = draw();
    EXPECT_COLOUR(f.at(88, 240), kWhite, 0);
    EXPECT_COLOUR(f.at(87, 240), kSky, kColourLevels);
    EXPECT_COLOUR(f.at(543, 240), kWhite, 0);
    EXPECT_COLOUR(f.at(544, 240), kSky, kColourLevels);
    EXPECT_COLOUR(f.at(320, 66), kWhite, 0);
    EXPECT_COLOUR(f.at(320, 65), kSky, kColourLevels);
    EXPECT_COLOUR(f.at(320, 413), kWhite, 0);
    EXPECT_COLOUR(f.at(320, 414), kSky, kColourLevels);
}

// Seen from above, a flat field lays the image undistorted over the drawn area: the 4 x 4
// squares of a checkerboard are 120 x 90 pixels, row 0 of the image at the bottom.
struct Square {
    int i, j;  // square column and row in the image
    int x() const { return 140 + 120 * i; }
    int y() const { return 105 + 90 * j; }
};

TEST_F(MeshTest, TextureShowsThroughFromAbove)
{
    const Rgb red = kRed, blue = kBlue;
    board_from_above();
    const GlFrame f = draw();
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            const Square q{i, j};
            SCOPED_TRACE("square " + std::to_string(i) + "," + std::to_string(j));
            EXPECT_COLOUR(f.at(q.x(), q.y()), (i + j) % 2 ? blue : red, 2);
        }
    // Texturing off: the same field is plain white.
    use_texture = 0;
    EXPECT_COLOUR(draw().at(140, 105), kWhite, 0);
}

// Ridges along b, 0.1 high: the ridge's vertices sample s raised by 0.1 * 12/7 and those
// just below it in a lowered, so a narrow band of the picture beside each ridge changes
// square and nothing changes away from them. The ridge at a = 27 pushes s past the middle
// boundary of the checkerboard; the one at a = 55 pushes it past 1, where it wraps round to
// the first column of squares.
TEST_F(MeshTest, SlopeDisplacesTheTexture)
{
    const Rgb red = kRed, blue = kBlue;
    board_from_above();
    const GlFrame flat = draw();
    for (int b = 0; b < kGrid; b++) water[27][b][current] = water[55][b][current] = 0.1;
    const GlFrame ridges = draw();

    EXPECT_COLOUR(flat.at(295, 195), red, 2);
    EXPECT_COLOUR(ridges.at(295, 195), blue, 2);
    EXPECT_COLOUR(flat.at(528, 195), red, 2);
    EXPECT_COLOUR(ridges.at(528, 195), blue, 2) << "s beyond 1 wraps";
    for (int y : {105, 195, 285}) {
        int near_27 = 0, near_55 = 0;
        for (int x = 0; x < 640; x++) {
            if (near(flat.at(x, y), ridges.at(x, y), 8)) continue;
            near_27 += x >= 280 && x <= 312;
            near_55 += x >= 500 && x <= 540;
            EXPECT_TRUE((x >= 280 && x <= 312) || (x >= 500 && x <= 540))
                << "row " << y << " changed at x " << x;
        }
        EXPECT_GE(near_27, 6) << "row " << y;
        EXPECT_GE(near_55, 4) << "row " << y;
    }
}

TEST_F(MeshTest, HeightOfMinusOneIsBlackEvenTextured)
{
    use_texture = 1;
    ang_x = 90.0;
    fill(-1.0);
    const GlFrame f = draw();
    EXPECT_COLOUR(f.at(320, 240), kBlack, 0);
    EXPECT_COLOUR(f.at(0, 479), kSky, kColourLevels);
    // Half a unit higher the grey is a half.
    fill(-0.5);
    EXPECT_COLOUR(draw().at(320, 240), (Rgb{128, 128, 128}), 2);
}

// One point at -1 in a flat field: black at the point, which lies at the middle of the
// window, and smooth shading grades the grey toward its white neighbours a cell (8 pixels)
// away; flat shading would show each triangle in one of the two.
TEST_F(MeshTest, OnePointAtMinusOneShadesItsNeighbourhood)
{
    ang_x = 90.0;
    water[30][30][current] = -1.0;
    const GlFrame f = draw();
    // The point falls on the corner of the four middle pixels.
    for (auto [x, y] : {std::pair{319, 239}, {320, 239}, {319, 240}, {320, 240}})
        EXPECT_LT(f.at(x, y).r, 60) << x << ", " << y;
    for (auto [x, y] : {std::pair{316, 239}, {322, 239}, {319, 236}, {319, 242}}) {
        const Rgb c = f.at(x, y);
        EXPECT_TRUE(c.r > 60 && c.r < 200 && c.r == c.g && c.g == c.b)
            << "(" << x << ", " << y << ") is " << c.r << ", " << c.g << ", " << c.b;
    }
    for (int x = 320; x < 327; x++) EXPECT_LE(f.at(x, 239).r, f.at(x + 1, 239).r) << x;
    EXPECT_COLOUR(f.at(319, 250), kWhite, 0);
}

// Images of 1 to 4 channels, 30 pixels wide so that rows of 1 and 3 channels are padded: a
// grey image shows grey, the others their colours, alpha playing no part.
struct ChannelCase {
    int channels;
    std::vector<unsigned char> a, b;
    Rgb want_a, want_b;
};

void PrintTo(const ChannelCase &c, std::ostream *os) { *os << c.channels << " channels"; }

class MeshChannelTest : public GlTest, public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(MeshChannelTest, ImageShowsItsColours)
{
    const ChannelCase &c = GetParam();
    TestImage board = checkerboard(30, 30, c.channels, c.a, c.b);
    use_image(board);
    use_texture = 1;
    ang_x = 90.0;
    const GlFrame f = draw();
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            const Square q{i, j};
            SCOPED_TRACE("square " + std::to_string(i) + "," + std::to_string(j));
            EXPECT_COLOUR(f.at(q.x(), q.y()), (i + j) % 2 ? c.want_b : c.want_a, 3);
        }
}

INSTANTIATE_TEST_SUITE_P(
    Channels, MeshChannelTest,
    ::testing::Values(ChannelCase{1, {60}, {200}, {60, 60, 60}, {200, 200, 200}},
                      ChannelCase{2, {60, 0}, {200, 255}, {60, 60, 60}, {200, 200, 200}},
                      ChannelCase{3, {230, 40, 40}, {40, 200, 40}, {230, 40, 40}, {40, 200, 40}},
                      ChannelCase{4, {230, 40, 40, 0}, {40, 200, 40, 128}, {230, 40, 40},
                                  {40, 200, 40}}),
    [](const auto &info) { return std::to_string(info.param.channels) + "_channels"; });

TEST_F(MeshTest, AnglesBeyondATurnShowTheirValueModulo360)
{
    TestImage board = red_blue_board();
    use_image(board);
    use_texture = 1;
    fog = 1;
    ang_x = 50.0;
    ang_y = 30.0;
    const GlFrame base = draw();
    ang_x = 50.0 + 720.0;
    ang_y = 30.0 - 360.0;
    const GlFrame turned = draw();
    int off = 0;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) off += !near(base.at(x, y), turned.at(x, y), 24);
    EXPECT_LT(off, 640 * 480 / 200);
    EXPECT_COLOUR(base.at(320, 100), turned.at(320, 100), 4);
}

TEST_F(MeshTest, EveryDrawCountsOneFrame)
{
    const int before = frames_drawn();
    for (int i = 0; i < 3; i++) Draw();
    EXPECT_EQ(frames_drawn(), before + 3);
    // The first frame of the process wrote the text, from the clock the fixture set.
    EXPECT_STREQ(frame_rate_text(), "Frame rate: 200.00");
}

}  // namespace
