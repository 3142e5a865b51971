// The application's callbacks and the key handling behind them.
#pragma once

// The line the program writes first on every start, and the title of its one window.
inline constexpr char kBannerLine[] = "water - ripples on a textured height field (press h for help)\n";
inline constexpr char kWindowTitle[] = "A simple water effect...";

// What a key asks of the window after it has changed the demo state.
enum class KeyEffect { Redisplay, Quit, ToggleFullScreen };

// The demo-state change of an ordinary key (a letter in either case) or of a special key, as
// the key table (app/keys.h) gives it; a key not in the table changes nothing. The window side
// is left to Key and SpecialKey.
KeyEffect key_action(unsigned char key);
KeyEffect special_key_action(int key);
// The next value of the unseeded rand, scaled into [0, rango).
double aleatorio(double rango);

// GLUT callbacks.
void Key(unsigned char key, int x, int y);
void SpecialKey(int key, int x, int y);
void Idle();
