// The height field: disturbances, damping and the wave step, with exact numbers.
#include <algorithm>
#include <cstring>

#include "sim_fixture.h"

using WaterTest = SimTest;

TEST_F(WaterTest, FlatFieldStaysFlat)
{
    for (int step = 0; step < 300; step++) {
        calculate_water();
        calm_water(1);
        calm_water(2);
        current = (current + 1) % 3;
    }
    for (int layer = 0; layer < 3; layer++) EXPECT_EQ(nonzero(layer), 0);
}

TEST_F(WaterTest, DrawBoxCoversInclusiveBoxAndWraps)
{
    draw_box(58, 0, 5, 0, 1.0, 1);
    for (int x : {58, 59, 0, 1, 2, 3}) EXPECT_EQ(water[x][0][1], 1.0) << x;
    EXPECT_EQ(nonzero(1), 6);
    EXPECT_EQ(nonzero(0) + nonzero(2), 0);

    draw_box(10, 20, 0, 0, 0.25, 2);
    EXPECT_EQ(water[10][20][2], 0.25);
    EXPECT_EQ(nonzero(2), 1);

    // The focus box: 6 x 6 cells, and wrapping in both indices at once.
    draw_box(57, 56, 5, 5, 0.02, 0);
    EXPECT_EQ(nonzero(0), 36);
    EXPECT_EQ(water[2][1][0], 0.02);
    EXPECT_EQ(water[56][56][0], 0.0);
}

TEST_F(WaterTest, DrawBoxAddsAgainWhereItOverlapsItself)
{
    // 62 columns: the first two cells of the row are covered twice.
    draw_box(0, 5, 61, 0, 1.0, 0);
    EXPECT_EQ(water[0][5][0], 2.0);
    EXPECT_EQ(water[1][5][0], 2.0);
    EXPECT_EQ(water[2][5][0], 1.0);
    EXPECT_EQ(nonzero(0), 60);
}

TEST_F(WaterTest, CalmWaterDividesOneLayerByExactly1005)
{
    for (auto &column : water)
        for (auto &cell : column) cell[0] = cell[1] = cell[2] = 1.005;
    calm_water(1);
    for (int i = 0; i < kGrid; i++)
        for (int j = 0; j < kGrid; j++) {
            EXPECT_EQ(water[i][j][1], 1.0);
            EXPECT_EQ(water[i][j][0], 1.005);
            EXPECT_EQ(water[i][j][2], 1.005);
        }
    // A division, not a product with the reciprocal: the two differ in the last bit here.
    water[7][7][0] = 0.7;
    calm_water(0);
    EXPECT_EQ(water[7][7][0], 0.7 / 1.005);
}

TEST_F(WaterTest, WaveStepSpreadsMiddleLayerToNeighbours)
{
    water[30][30][1] = 1.0;
    calculate_water();
    EXPECT_EQ(water[29][30][2], 0.5);
    EXPECT_EQ(water[31][30][2], 0.5);
    EXPECT_EQ(water[30][29][2], 0.5);
    EXPECT_EQ(water[30][31][2], 0.5);
    EXPECT_EQ(water[30][30][2], 0.0);
    EXPECT_EQ(nonzero(2), 4);
    EXPECT_EQ(water[30][30][1], 1.0);
    EXPECT_EQ(current, 0);
}

TEST_F(WaterTest, WaveStepSubtractsOldestLayer)
{
    water[30][30][0] = 1.0;
    calculate_water();
    EXPECT_EQ(water[30][30][2], -1.0);
    EXPECT_EQ(nonzero(2), 1);
    EXPECT_EQ(water[30][30][0], 1.0);
}

TEST_F(WaterTest, BorderIsAFixedEdge)
{
    // Border cells of the written layer survive; every interior cell is rewritten.
    for (auto &column : water)
        for (auto &cell : column) cell[2] = 3.0;
    calculate_water();
    for (int i = 0; i < kGrid; i++)
        for (int j = 0; j < kGrid; j++) {
            const bool border = i == 0 || j == 0 || i == kGrid - 1 || j == kGrid - 1;
            EXPECT_EQ(water[i][j][2], border ? 3.0 : 0.0) << i << "," << j;
        }

    // A raised border cell of the middle layer feeds its one interior neighbour.
    std::memset(water, 0, sizeof water);
    water[0][10][1] = 1.0;
    calculate_water();
    EXPECT_EQ(water[1][10][2], 0.5);
    EXPECT_EQ(nonzero(2), 1);
}

TEST_F(WaterTest, CentralDropSpreadsSymmetrically)
{
    draw_box(28, 28, 4, 4, 0.1, 0);
    for (int step = 0; step < 20; step++) {
        calculate_water();
        calm_water((current + 1) % 3);
        calm_water((current + 2) % 3);
        current = (current + 1) % 3;
    }
    // The box spans 28..32, centred on 30: the field is symmetric about 30 in each index
    // and under exchange of the two (up to rounding), until the rings meet the border.
    for (int d = 0; d < 29; d++)
        for (int e = 0; e < 29; e++) {
            const double v = water[30 + d][30 + e][current];
            EXPECT_NEAR(v, water[30 - d][30 + e][current], 1e-15);
            EXPECT_NEAR(v, water[30 + d][30 - e][current], 1e-15);
            EXPECT_NEAR(v, water[30 + e][30 + d][current], 1e-15);
        }
    EXPECT_GT(nonzero(current), 400);
}

TEST_F(WaterTest, OnePassStepEqualsWaveStepThenTwoDampingsBitForBit)
{
    // Every cell of every layer, border included, holds a different value.
    unsigned seed = 12345;
    for (auto &column : water)
        for (auto &cell : column)
            for (double &h : cell) {
                seed = seed * 1103515245u + 12345u;
                h = (static_cast<int>(seed >> 8 & 0xFFFF) - 32768) / 3e5;
            }
    static double separate[kGrid][kGrid][kLayers];
    for (int c = 0; c < 3; c++) {
        current = c;
        std::memcpy(separate, water, sizeof water);
        step_water();
        std::swap_ranges(&separate[0][0][0], &separate[0][0][0] + kGrid * kGrid * kLayers,
                         &water[0][0][0]);
        calculate_water();
        calm_water((c + 1) % 3);
        calm_water((c + 2) % 3);
        EXPECT_EQ(std::memcmp(separate, water, sizeof water), 0) << "current " << c;
        EXPECT_EQ(current, c);
    }
}
