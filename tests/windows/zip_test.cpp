// The zip as a Windows user gets it.
#include "wine.h"

namespace {

TEST(Zip, Placeholder) {}

}  // namespace
