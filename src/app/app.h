// The application's callbacks and the key handling behind them.
#pragma once

// The line the program writes first on every start, and the title of its one window.
inline constexpr char kBannerLine[] = "water - ripples on a textured height field (press h for help)\n";
inline constexpr char kWindowTitle[] = "A simple water effect...";

// What a key asks of the window after it has changed the demo state.
enum class KeyEffect { Redisplay, Quit, ToggleFullScreen };

// The demo-state change of an ordinary key, in either case; the window side is left to Key.
KeyEffect key_action(unsigned char key);
// The arrows drop a 6 x 6 box at the focus, then move it one cell with wrap-around.
void special_key_action(int key);
// The next value of the unseeded rand, scaled into [0, rango).
double aleatorio(double rango);

// GLUT callbacks.
void Key(unsigned char key, int x, int y);
void SpecialKey(int key, int x, int y);
void Idle();
