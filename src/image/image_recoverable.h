// For the fuzzing build only: the reader is compiled with WATER_IMAGE_RECOVERABLE, and a
// failure releases what the reader holds and throws this instead of ending the process.
#pragma once

struct ImageFailure {};
