// Keyboard controls: toggles, spin rates, drops at the focus and at random, full screen, Esc.
#include <GL/freeglut.h>
#include <cstdlib>

#include "app/app.h"
#include "sim/demo.h"
#include "sim/water.h"

// rand yields 0..2^31-1, so the divisor 2^31 keeps the result below rango. Nothing seeds
// it: every run drops the same sequence of random drops.
double aleatorio(double rango)
{
    return rand() / 2147483648.0 * rango;
}

KeyEffect key_action(unsigned char key)
{
    switch (key) {
    case 27: return KeyEffect::Quit;
    case 'a': case 'A': {
        // Drawn in this order: height, h, w, y, x.
        double height = aleatorio(0.1);
        int h = static_cast<int>(aleatorio(10));
        int w = static_cast<int>(aleatorio(10));
        int y = static_cast<int>(aleatorio(60));
        int x = static_cast<int>(aleatorio(60));
        draw_box(x, y, w, h, height, current);
        break;
    }
    case 'i': case 'I': inc_ang_x += 1.0; break;
    case 'k': case 'K': inc_ang_x -= 1.0; break;
    case 'l': case 'L': inc_ang_y += 1.0; break;
    case 'j': case 'J': inc_ang_y -= 1.0; break;
    case 't': case 'T': use_texture = !use_texture; break;
    case 'f': case 'F': fog = !fog; break;
    case 'h': case 'H': help = !help; break;
    case 'm': case 'M': anim_circle = !anim_circle; break;
    // The help panel promises it: Space switches between full screen and the window.
    case ' ': return KeyEffect::ToggleFullScreen;
    default: break;
    }
    return KeyEffect::Redisplay;
}

void special_key_action(int key)
{
    switch (key) {
    case GLUT_KEY_LEFT: case GLUT_KEY_RIGHT: case GLUT_KEY_UP: case GLUT_KEY_DOWN:
        draw_box(px, py, 5, 5, 0.02, current);
        break;
    default: return;
    }
    switch (key) {
    case GLUT_KEY_LEFT: px = (px + kGrid - 1) % kGrid; break;
    case GLUT_KEY_RIGHT: px = (px + 1) % kGrid; break;
    case GLUT_KEY_UP: py = (py + 1) % kGrid; break;
    case GLUT_KEY_DOWN: py = (py + kGrid - 1) % kGrid; break;
    }
}

void Key(unsigned char key, int, int)
{
    switch (key_action(key)) {
    case KeyEffect::Quit: exit(0);
    case KeyEffect::ToggleFullScreen: glutFullScreenToggle(); break;
    case KeyEffect::Redisplay: break;
    }
    glutPostRedisplay();
}

void SpecialKey(int key, int, int)
{
    special_key_action(key);
    glutPostRedisplay();
}
