// Storage of the demo state, with the values the demo starts from.
#include "app/demo.h"

double ang_x = 50.0;
double ang_y = 0.0;
double inc_ang_x = 0.0;
double inc_ang_y = 0.0;
double ang_circle = 0.0;
int px = 0;
int py = 0;
int help = 1;
int fog = 1;
int anim_circle = 0;
int use_texture = 1;
IMAGE *texture = nullptr;
