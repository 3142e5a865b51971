// The demo state's start: what the variables hold before main runs, and reset_demo(), which
// every test and tool starts from, bringing back the same after anything has changed them.
#include <cstdlib>
#include <gtest/gtest.h>

#include "built.h"
#include "sim/demo.h"
#include "sim/idle.h"
#include "sim/water.h"

namespace {

// The start of the demo: tilted 50 degrees, no spin, help, fog and texture on, the circular
// focus off at phase 0, the focus at (0, 0), no texture yet, the pond flat with layer 0 drawn.
bool at_start()
{
    bool flat = true;
    for (auto &column : water)
        for (auto &cell : column)
            for (double h : cell) flat = flat && h == 0.0;
    return ang_x == 50.0 && ang_y == 0.0 && inc_ang_x == 0.0 && inc_ang_y == 0.0 &&
           ang_circle == 0.0 && px == 0 && py == 0 && help == 1 && fog == 1 &&
           anim_circle == 0 && use_texture == 1 && texture == nullptr && flat && current == 0;
}

TEST(DemoStart, HeldBeforeMainRuns)
{
    // A fresh process, in which nothing has touched the state yet.
    threadsafe_death_tests();
    EXPECT_EXIT(std::exit(at_start() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(DemoStart, ResetDemoBringsEveryVariableBack)
{
    ang_x = ang_y = inc_ang_x = inc_ang_y = ang_circle = 7.0;
    px = py = 9;
    help = fog = use_texture = 0;
    anim_circle = 1;
    static char image;
    texture = reinterpret_cast<IMAGE *>(&image);
    draw_box(3, 4, 5, 5, 0.5, 0);
    for (int i = 0; i < 4; i++) idle_step();
    ASSERT_FALSE(at_start());
    reset_demo();
    EXPECT_TRUE(at_start());
}

}  // namespace
