// Demo state shared by the callbacks: view angles and spin, toggles, focus, texture.
// Every variable holds its start value before main runs and lives until the process ends.
#pragma once

struct IMAGE;

// Rotation of the grid in degrees; Idle adds the spin rates on every idle event, unbounded.
extern double ang_x;
extern double ang_y;
// Spin rates in degrees per idle event; written by Key (i/k, l/j), read by Idle.
extern double inc_ang_x;
extern double inc_ang_y;
// Phase of the circular focus in radians; advanced by Idle while anim_circle is set.
extern double ang_circle;
// Focus cell (first and second index of water), 0..59; moved by SpecialKey only.
extern int px;
extern int py;
// Toggles, 0 or 1, flipped by Key.
extern int help;
extern int fog;
extern int anim_circle;
extern int use_texture;
// The texture loaded once by main; Init builds its mipmaps. Never released.
extern IMAGE *texture;
