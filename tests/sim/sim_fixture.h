// Puts the height field and the demo state back at their start values before each test.
#pragma once

#include <cstring>
#include <gtest/gtest.h>

#include "app/demo.h"
#include "sim/water.h"

class SimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(water, 0, sizeof water);
        current = 0;
        ang_x = 50.0;
        ang_y = 0.0;
        inc_ang_x = inc_ang_y = 0.0;
        ang_circle = 0.0;
        anim_circle = 0;
        px = py = 0;
    }

    // Cells of one layer that differ from zero.
    static int nonzero(int layer)
    {
        int n = 0;
        for (auto &column : water)
            for (auto &cell : column) n += cell[layer] != 0.0;
        return n;
    }
};
