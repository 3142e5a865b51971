// Puts the height field and the demo state back at their start values before each test.
#pragma once

#include <gtest/gtest.h>

#include "sim/demo.h"
#include "sim/water.h"

class SimTest : public ::testing::Test {
protected:
    void SetUp() override { reset_demo(); }

    // Cells of one layer that differ from zero.
    static int nonzero(int layer)
    {
        int n = 0;
        for (auto &column : water)
            for (auto &cell : column) n += cell[layer] != 0.0;
        return n;
    }
};
