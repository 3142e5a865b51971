// The idle callback: one step of the simulation, then a request for the frame that shows it.
#include <GL/glut.h>

#include "app/app.h"
#include "sim/idle.h"

void Idle()
{
    idle_step();
    glutPostRedisplay();
}
