// Keyboard controls: the key table's actions on the demo state (toggles, spin rates, drops at
// the focus and at random), and what a key asks of the window (full screen, Esc).
#include "app/keys.h"

#include <GL/freeglut.h>
#include <array>
#include <cstdlib>

#include "app/app.h"
#include "sim/demo.h"
#include "sim/water.h"

namespace {

// The table's help lines in one array, made at compile time, for the overlay.
constexpr size_t help_line_count()
{
    size_t n = 0;
    for (const KeyRow &row : kKeys) n += row.help.text != nullptr;
    return n;
}

constexpr std::array<HelpLine, help_line_count()> kHelpLines = [] {
    std::array<HelpLine, help_line_count()> lines{};
    size_t n = 0;
    for (const KeyRow &row : kKeys)
        if (row.help.text) lines[n++] = row.help;
    return lines;
}();

const KeyRow *find_key(int code, bool special)
{
    for (const KeyRow &row : kKeys)
        if (row.code == code && row.special == special) return &row;
    return nullptr;
}

// Five draws in this order: height, h, w, y, x.
void random_drop()
{
    double height = aleatorio(0.1);
    int h = static_cast<int>(aleatorio(10));
    int w = static_cast<int>(aleatorio(10));
    int y = static_cast<int>(aleatorio(60));
    int x = static_cast<int>(aleatorio(60));
    draw_box(x, y, w, h, height, current);
}

// A 6 x 6 box at the focus, where it stands before an arrow moves it.
void drop_at_focus() { draw_box(px, py, 5, 5, 0.02, current); }

KeyEffect act(KeyAction action)
{
    switch (action) {
    case KeyAction::Quit: return KeyEffect::Quit;
    case KeyAction::RandomDrop: random_drop(); break;
    case KeyAction::TiltMore: inc_ang_x += 1.0; break;
    case KeyAction::TiltLess: inc_ang_x -= 1.0; break;
    case KeyAction::TurnMore: inc_ang_y += 1.0; break;
    case KeyAction::TurnLess: inc_ang_y -= 1.0; break;
    case KeyAction::ToggleTexture: use_texture = !use_texture; break;
    case KeyAction::ToggleFog: fog = !fog; break;
    case KeyAction::ToggleHelp: help = !help; break;
    case KeyAction::ToggleCircle: anim_circle = !anim_circle; break;
    case KeyAction::FocusLeft: drop_at_focus(); px = (px + kGrid - 1) % kGrid; break;
    case KeyAction::FocusUp: drop_at_focus(); py = (py + 1) % kGrid; break;
    case KeyAction::FocusDown: drop_at_focus(); py = (py + kGrid - 1) % kGrid; break;
    case KeyAction::FocusRight: drop_at_focus(); px = (px + 1) % kGrid; break;
    // The help panel promises it: Space switches between full screen and the window.
    case KeyAction::FullScreen: return KeyEffect::ToggleFullScreen;
    }
    return KeyEffect::Redisplay;
}

void respond(KeyEffect effect)
{
    switch (effect) {
    case KeyEffect::Quit: exit(0);
    case KeyEffect::ToggleFullScreen: glutFullScreenToggle(); break;
    case KeyEffect::Redisplay: break;
    }
    glutPostRedisplay();
}

}  // namespace

std::span<const HelpLine> key_help_lines() { return kHelpLines; }

// rand yields 0..2^31-1, so the divisor 2^31 keeps the result below rango. Nothing seeds
// it: every run drops the same sequence of random drops.
double aleatorio(double rango)
{
    return rand() / 2147483648.0 * rango;
}

KeyEffect key_action(unsigned char key)
{
    // Letters act alike in either case; the table holds them in lower case.
    const int code = key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key;
    const KeyRow *row = find_key(code, false);
    return row ? act(row->action) : KeyEffect::Redisplay;
}

KeyEffect special_key_action(int key)
{
    const KeyRow *row = find_key(key, true);
    return row ? act(row->action) : KeyEffect::Redisplay;
}

void Key(unsigned char key, int, int) { respond(key_action(key)); }
void SpecialKey(int key, int, int) { respond(special_key_action(key)); }
