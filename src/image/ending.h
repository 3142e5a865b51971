// How a load that failed ends, once its line is written and all it held released: the
// program's process ends with status -1 (ending_exit.cpp); the fuzzing build, which loads
// many files in one process, goes on to the next (fuzz/ending_throw.cpp).
#pragma once

[[noreturn]] void endLoad();
