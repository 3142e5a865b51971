// The demo's keys, one table: what each key does, its line in the help panel and its button
// on the page. Key and SpecialKey dispatch from it; main hands its help lines to the overlay,
// and the browser build makes the page's buttons from it (tools/make_page.cpp).
#pragma once

#include <GL/glut.h>
#include <span>

#include "render/overlay.h"

// What a key does; act() in keys.cpp says how, one line each.
enum class KeyAction {
    Quit, RandomDrop, TiltMore, TiltLess, TurnLess, TurnMore, ToggleTexture, ToggleFog,
    ToggleHelp, ToggleCircle, FocusLeft, FocusUp, FocusDown, FocusRight, FullScreen,
};

struct KeyRow {
    int code;           // the character (a letter in lower case: both cases act alike), or
                        // GLUT's code of a special key
    bool special;       // a special key's code: SpecialKey takes it, not Key
    KeyAction action;
    HelpLine help;      // its line in the help panel; none where another key's line names it
    const char *name;   // the key as README's key table and its button name it
    const char *label;  // the button's label (HTML) where it shows a sign, not the name
    const char *dom;    // the key as the browser names it (KeyboardEvent.key), which the button
                        // sends
};

// In the order of the page's buttons. A help line stands on the panel's row of its number
// (row 0 is the title); row 9 stays empty, setting Esc apart from the rest.
inline constexpr KeyRow kKeys[] = {
    {27, false, KeyAction::Quit, {10, "Esc - Leave. Oh! no :^("}, "Esc", nullptr, "Escape"},
    {'a', false, KeyAction::RandomDrop, {7, "a - Drop a random drop"}, "a", nullptr, "a"},
    {'i', false, KeyAction::TiltMore, {5, "i, k, j, l - Rotate Grid"}, "i", nullptr, "i"},
    {'k', false, KeyAction::TiltLess, {}, "k", nullptr, "k"},
    {'j', false, KeyAction::TurnLess, {}, "j", nullptr, "j"},
    {'l', false, KeyAction::TurnMore, {}, "l", nullptr, "l"},
    {'t', false, KeyAction::ToggleTexture, {2, "t - Toggle Textures"}, "t", nullptr, "t"},
    {'f', false, KeyAction::ToggleFog, {3, "f - Toggle Fog"}, "f", nullptr, "f"},
    {'h', false, KeyAction::ToggleHelp, {1, "h - Toggle Help"}, "h", nullptr, "h"},
    {'m', false, KeyAction::ToggleCircle, {4, "m - Toggle circular focus"}, "m", nullptr, "m"},
    {GLUT_KEY_LEFT, true, KeyAction::FocusLeft, {6, "Arrow Keys - Move Focus"}, "Left", "&larr;",
     "ArrowLeft"},
    {GLUT_KEY_UP, true, KeyAction::FocusUp, {}, "Up", "&uarr;", "ArrowUp"},
    {GLUT_KEY_DOWN, true, KeyAction::FocusDown, {}, "Down", "&darr;", "ArrowDown"},
    {GLUT_KEY_RIGHT, true, KeyAction::FocusRight, {}, "Right", "&rarr;", "ArrowRight"},
    {' ', false, KeyAction::FullScreen, {8, "Space - Toggle fullscreen mode"}, "Space", nullptr,
     " "},
};

// The help panel's lines of the table, for help_lines.
std::span<const HelpLine> key_help_lines();
