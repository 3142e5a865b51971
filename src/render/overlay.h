// The flat overlay over the surface: frame rate, credit line and the help panel.
#pragma once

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
