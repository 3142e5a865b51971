// A private X server for tests: Xvfb with a 24-bit screen on a free display number, so the
// tests need no display of their own. Mesa renders into it in software.
#pragma once

#include <string>
#include <sys/types.h>

#include <gtest/gtest.h>

struct Xvfb {
    pid_t pid = -1;
    std::string display;  // ":N"
};

// Starts Xvfb -displayfd and waits until it names its display. Empty string on success,
// otherwise what went wrong.
std::string start_xvfb(Xvfb &server, int width = 1024, int height = 768);
void stop_xvfb(Xvfb &server);

// A test environment that starts one Xvfb for the whole test program and points DISPLAY
// at it: register with ::testing::AddGlobalTestEnvironment(new XvfbEnvironment).
class XvfbEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
    const std::string &display() const { return server_.display; }

private:
    Xvfb server_;
};
