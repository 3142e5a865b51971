// The vertex values of the surface mesh (grey, texture coordinates, position) for grid
// points of layer current, against a table of fields.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "render/render.h"
#include "sim/water.h"

namespace {

// 1/60 as the mesh uses it, and the displacement a height difference of 0.1 gives: 0.1 * 60/35.
constexpr double kStep = 0.016666666666666666;
constexpr double kShift = 0.1 / kStep / 35;

struct Case {
    const char *name;
    std::function<void()> field;  // writes layer current
    int a, b;
    double g, s, t, y;
};

void flat() {}
void raised() { water[20][30][current] = 0.1; }
void sunk() { water[20][30][current] = -1.0; }
void deep() { water[20][30][current] = -2.5; }
void edge() { water[40][59][current] = 0.1; }
void ramp_b()
{
    // Heights that grow with b along column 40, including the cell after (40, 59) in memory.
    for (int b = 0; b < kGrid; b++) water[40][b][current] = 0.01 * b;
    water[41][0][current] = 0.5;
}

const Case cases[] = {
    {"flat first point", flat, 1, 1, 1.0, 1 / 60.0, 1 / 60.0, 0.0},
    {"flat last point", flat, 58, 59, 1.0, 58 / 60.0, 59 / 60.0, 0.0},
    {"flat centre", flat, 30, 30, 1.0, 0.5, 0.5, 0.0},
    {"raised point", raised, 20, 30, 1.1, 20 / 60.0 + kShift, 0.5 + kShift, 0.1},
    {"its lower neighbour in a", raised, 19, 30, 1.0, 19 / 60.0 - kShift, 0.5, 0.0},
    {"its lower neighbour in b", raised, 20, 29, 1.0, 20 / 60.0, 29 / 60.0 - kShift, 0.0},
    {"its upper neighbour in a", raised, 21, 30, 1.0, 21 / 60.0, 0.5, 0.0},
    {"its upper neighbour in b", raised, 20, 31, 1.0, 20 / 60.0, 31 / 60.0, 0.0},
    {"point at -1", sunk, 20, 30, 0.0, 20 / 60.0 - 1 / kStep / 35, 0.5 - 1 / kStep / 35, -1.0},
    {"point below -1", deep, 20, 30, -1.5, 20 / 60.0 - 2.5 / kStep / 35,
     0.5 - 2.5 / kStep / 35, -2.5},
    // b = 59 has no next neighbour along b: its own height stands in, t is undisplaced.
    {"last strip edge raised", edge, 40, 59, 1.1, 40 / 60.0 + kShift, 59 / 60.0, 0.1},
    {"last strip edge on a slope", ramp_b, 40, 59, 1.59, 40 / 60.0 + 0.59 / kStep / 35,
     59 / 60.0, 0.59},
    {"one before the edge", ramp_b, 40, 58, 1.58, 40 / 60.0 + 0.58 / kStep / 35,
     58 / 60.0 - 0.01 / kStep / 35, 0.58},
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name << " (" << c.a << ", " << c.b << ")"; }

class SurfaceVertexTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { std::memset(water, 0, sizeof water); }
};

TEST_P(SurfaceVertexTest, MatchesTable)
{
    const Case &c = GetParam();
    // Every layer must give the same vertex when it is the current one.
    for (int layer = 0; layer < kLayers; layer++) {
        std::memset(water, 0, sizeof water);
        // Noise in the other layers: only layer current may enter the vertex.
        for (int other = 0; other < kLayers; other++)
            if (other != layer)
                for (auto &column : water)
                    for (auto &cell : column) cell[other] = 0.37;
        current = layer;
        c.field();
        const SurfaceVertex v = surface_vertex(c.a, c.b);
        EXPECT_NEAR(v.g, c.g, 1e-12) << "layer " << layer;
        EXPECT_NEAR(v.s, c.s, 1e-12) << "layer " << layer;
        EXPECT_NEAR(v.t, c.t, 1e-12) << "layer " << layer;
        EXPECT_DOUBLE_EQ(v.x, c.a * kStep) << "layer " << layer;
        EXPECT_DOUBLE_EQ(v.y, c.y) << "layer " << layer;
        EXPECT_DOUBLE_EQ(v.z, -c.b * kStep) << "layer " << layer;
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, SurfaceVertexTest, ::testing::ValuesIn(cases),
                         [](const auto &info) {
                             std::string name = info.param.name;
                             for (char &ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

}  // namespace
