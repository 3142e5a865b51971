// The flat overlay over the surface: frame rate, credit line and the help panel.
#pragma once

#include <span>

// One line of the help panel: its row under the title (row 0; 30 pixels a row) and its text.
struct HelpLine {
    int row = 0;
    const char *text = nullptr;
};
// The help panel's lines under its title. main sets them from the key table (app/keys.h)
// before the first frame, as the tests do; until then the panel shows its title alone.
extern std::span<const HelpLine> help_lines;

// Clock behind gettime: monotonic seconds since the process started. Tests may replace it.
extern double (*overlay_clock)();
double monotonic_seconds();

// Wall-clock seconds since the previous call; the first call counts from the process start.
float gettime();
// On every 50th frame (count 0, 50, ...) writes "Frame rate: %.2f" of the last 50 frames.
void update_frame_rate(int count, char *frbuf, unsigned size);
// The whole overlay pass, between the surface and the swap.
void overlay_pass(const char *frbuf);
void printstring(void *font, const char *string);
void printhelp();
