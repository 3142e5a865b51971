// The idle step: spin, circular focus, wave step with damping, layer rotation.
#include <cmath>

#include "sim/idle.h"
#include "sim_fixture.h"

using IdleTest = SimTest;

TEST_F(IdleTest, StartStateRotatesLayersAndStaysFlat)
{
    idle_step();
    EXPECT_EQ(current, 1);
    EXPECT_EQ(ang_x, 50.0);
    EXPECT_EQ(ang_y, 0.0);
    EXPECT_EQ(ang_circle, 0.0);
    idle_step();
    EXPECT_EQ(current, 2);
    idle_step();
    EXPECT_EQ(current, 0);
    for (int layer = 0; layer < 3; layer++) EXPECT_EQ(nonzero(layer), 0);
}

TEST_F(IdleTest, CircularFocusDropsItsBoxIntoCurrentLayer)
{
    anim_circle = 1;
    idle_step();
    for (int i = 0; i < kGrid; i++)
        for (int j = 0; j < kGrid; j++) {
            const bool in_box = i >= 50 && i <= 55 && j >= 30 && j <= 35;
            EXPECT_EQ(water[i][j][0], in_box ? 0.02 : 0.0) << i << "," << j;
        }
    // The wave step subtracted the box, then the newest layer was damped once.
    EXPECT_EQ(water[52][32][2], -0.02 / 1.005);
    EXPECT_EQ(water[50][30][2], -0.02 / 1.005);
    EXPECT_EQ(current, 1);
    EXPECT_EQ(ang_circle, 0.06);

    // Its next corner is (49, 31): the second index rises, the first falls.
    idle_step();
    EXPECT_EQ(water[49][31][1], 0.02);
    EXPECT_EQ(water[48][31][1], 0.0);
    EXPECT_EQ(water[49][30][1], 0.0);
}

TEST_F(IdleTest, CircularFocusCornerTruncatesTowardZero)
{
    // Phases where a product is negative and fractional: rounding down would give 10 or 29.
    struct Case { double phase; int x, y; };
    const Case cases[] = {
        {std::acos(-19.9 / 20.0), 11, 31},            // cos * 20 = -19.9: x = 30 - 19
        {2 * M_PI - std::asin(0.77 / 20.0), 49, 30},  // sin * 20 = -0.77: y = 30 - 0
    };
    for (const Case &c : cases) {
        reset_demo();
        anim_circle = 1;
        ang_circle = c.phase;
        const int x = static_cast<int>(std::cos(c.phase) * 20.0) + 30;
        const int y = static_cast<int>(std::sin(c.phase) * 20.0) + 30;
        ASSERT_EQ(x, c.x);
        ASSERT_EQ(y, c.y);
        idle_step();
        EXPECT_EQ(water[x][y][0], 0.02);
        EXPECT_EQ(water[x - 1][y][0], 0.0);
        EXPECT_EQ(water[x][y - 1][0], 0.0);
        EXPECT_EQ(nonzero(0), 36);
    }
}

TEST_F(IdleTest, CircularFocusOffKeepsItsPhase)
{
    ang_circle = 1.25;
    for (int n = 0; n < 50; n++) idle_step();
    EXPECT_EQ(ang_circle, 1.25);
    EXPECT_EQ(nonzero(0) + nonzero(1) + nonzero(2), 0);
}

TEST_F(IdleTest, SpinAccumulatesWithoutWrapping)
{
    inc_ang_x = 1.0;
    inc_ang_y = -2.0;
    for (int n = 0; n < 400; n++) idle_step();
    EXPECT_EQ(ang_x, 450.0);
    EXPECT_EQ(ang_y, -800.0);
}

TEST_F(IdleTest, KeyboardDropIsDrawnAsDepressionTwoStepsLater)
{
    // A drop into layer current between idle steps: the next step subtracts it, and one
    // step later the layer it wrote is the one drawn, lower by height / 1.005^2.
    draw_box(20, 20, 5, 5, 0.02, current);
    idle_step();
    idle_step();
    EXPECT_EQ(water[22][22][current], -0.02 / 1.005 / 1.005);
}
