// Demo state shared by the callbacks: view angles and spin, toggles, focus, texture, and the
// values they start from, each written once.
#pragma once

struct IMAGE;

// Every variable with its type and start value. Each holds its start value before main runs
// and keeps its last value until the process ends; only reset_demo() brings it back.
#define WATER_DEMO_STATE(X)                                                                        \
    /* Rotation of the grid in degrees; Idle adds the spin rates each idle event, unbounded. */  \
    X(double, ang_x, 50.0)                                                                         \
    X(double, ang_y, 0.0)                                                                          \
    /* Spin rates in degrees per idle event; written by Key (i/k, l/j), read by Idle. */           \
    X(double, inc_ang_x, 0.0)                                                                      \
    X(double, inc_ang_y, 0.0)                                                                      \
    /* Phase of the circular focus in radians; advanced by Idle while anim_circle is set. */       \
    X(double, ang_circle, 0.0)                                                                     \
    /* Focus cell (first and second index of water), 0..59; moved by SpecialKey only. */           \
    X(int, px, 0)                                                                                  \
    X(int, py, 0)                                                                                  \
    /* Toggles, 0 or 1, flipped by Key. */                                                         \
    X(int, help, 1)                                                                                \
    X(int, fog, 1)                                                                                 \
    X(int, anim_circle, 0)                                                                         \
    X(int, use_texture, 1)                                                                         \
    /* The texture loaded once by main; Init builds its mipmaps. Never released. */                \
    X(IMAGE *, texture, nullptr)

#define WATER_DECLARE(type, name, start) extern type name;
WATER_DEMO_STATE(WATER_DECLARE)
#undef WATER_DECLARE

// Every variable above, and the height field (flat, layer 0 current), back to its start: where
// each test and tool begins, as the program does.
void reset_demo();
