// The idle step: everything one idle event advances, without the redisplay request.
#pragma once

// Spin, circular focus, one wave step, two dampings and the move of current to the next layer.
void idle_step();
