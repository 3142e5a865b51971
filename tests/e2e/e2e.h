// What the end-to-end tests share: the private X server, a coloured texture and
// measures over a rectangle of a grabbed frame.
#pragma once

#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "driver.h"

// The DISPLAY of the test program's Xvfb.
const std::string &test_display();

// A rectangle of window pixels, x0..x1-1 by y0..y1-1, rows counted from the top as X
// stores them (the overlay counts from the bottom: its y is height - 1 - row).
struct Region {
    int x0, y0, x1, y1;
};

double mean_luma(const Frame &f, Region r);
// (max - min) / max of each pixel's channels, averaged: 0 for grey, 1 for pure colours.
double mean_saturation(const Frame &f, Region r);
double fraction(const Frame &f, Region r, const std::function<bool(const unsigned char *)> &pick);
int differing_pixels(const Frame &a, const Frame &b, Region r);

// The sky, where no surface is drawn, shows the fog and clear colour (0.4, 0.3, 0.8).
bool is_sky(const unsigned char *p);

// A checkerboard of 15-pixel red and green squares, 120 x 120, run-length encoded; its path.
std::string make_checker(const TempDir &dir);
