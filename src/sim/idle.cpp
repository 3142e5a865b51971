// The idle step: spin of the view, the circular focus, the wave step and the layer rotation.
#include "sim/idle.h"

#include <cmath>

#include "sim/demo.h"
#include "sim/water.h"

void idle_step()
{
    ang_x += inc_ang_x;
    ang_y += inc_ang_y;

    // The circular focus: a 6 x 6 box whose corner runs on a circle of radius 20 about
    // (30, 30); the casts truncate toward zero, and the corner stays within 10..50.
    if (anim_circle) {
        int x = static_cast<int>(std::cos(ang_circle) * 20.0) + 30;
        int y = static_cast<int>(std::sin(ang_circle) * 20.0) + 30;
        draw_box(x, y, 5, 5, 0.02, current);
        ang_circle += 0.06;
    }

    // The wave step, then the damping of the middle and the newest layer, in one pass; the
    // oldest layer is not damped, the next step overwrites it.
    step_water();
    // The drawn layer is the middle one of this step, one step behind the newest.
    current = (current + 1) % kLayers;
}
