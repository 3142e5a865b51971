// Storage of the demo state, defined from its one table of start values, and the reset to them.
#include "sim/demo.h"

#include "sim/water.h"

#define WATER_DEFINE(type, name, start) type name = start;
WATER_DEMO_STATE(WATER_DEFINE)
#undef WATER_DEFINE

void reset_demo()
{
#define WATER_RESET(type, name, start) name = start;
    WATER_DEMO_STATE(WATER_RESET)
#undef WATER_RESET
    clear_water();
}
