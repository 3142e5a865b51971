// What the end-to-end tests share: one Xvfb for the test program.
#include "e2e.h"

#include "xvfb.h"

namespace {

XvfbEnvironment *const xvfb =
    static_cast<XvfbEnvironment *>(::testing::AddGlobalTestEnvironment(new XvfbEnvironment));

}  // namespace

const std::string &test_display() { return xvfb->display(); }
