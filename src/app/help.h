// What the program answers without a window: the usage line, and the answers to --help and
// --version on standard output.
#pragma once

#include <cstdio>

// "Usage: PROGRAM [RGB image] \n", the line of a wrong command line and the help's first.
void print_usage(FILE *out, const char *program);

// With --help or --version as its one argument the program answers on standard output and
// ends with status 0, before GLUT is asked for a display; any other command line returns.
void answer_without_window(int argc, char **argv);
