// What the end-to-end tests share: the private X server, and through frames.h the measures
// over grabbed frames and the test texture.
#pragma once

#include <gtest/gtest.h>
#include <string>

#include "driver.h"
#include "frames.h"

// The DISPLAY of the test program's Xvfb.
const std::string &test_display();
