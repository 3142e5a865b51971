# The measures the tests share, in every language that reads them: each with its reason, once.
# tests/support/CMakeLists.txt writes them into measures.h (C++: kSky, kColourLevels...) and
# measures.json (the Python harness: harness.project.measure("sky")...) in the build.

# The window's size the program asks for (src/app/main.cpp's glutInitWindowSize; the e2e tests
# check the window has it), for which its overlay is laid out: on the page a smaller canvas
# shows a window of this size scaled down.
set(window_width 640)
set(window_height 480)

# The sky, where no surface is drawn: the clear and fog colour (0.4, 0.3, 0.8) as Mesa's
# llvmpipe writes it into the 24-bit screen of Xvfb. Green is 0.3 * 255 = 76.5, which it
# makes 76.
set(sky 102 76 204)

# Linux: a colour GL was asked for reads back from Mesa's software rasteriser within one
# level per channel, what the rounding of a float to 8 bits may move it (76.5 becomes 76 here,
# 77 in a rasteriser that rounds to nearest).
set(colour_levels 1)

# The overlay's text is drawn pure red (1, 0, 0): red at least red_least, the other channels
# at most red_others, in Mesa and in every browser engine.
set(red_least 250)
set(red_others 5)

# The bundled texture shows where more than this share of the window's lower third shows its
# pool-blue tiles (tests/support/frames.h's tile_share).
set(tiles_shown 0.3)

# Windows under Wine: water.exe's frames against the Linux program's. Both draw with Mesa's
# llvmpipe (Wine's opengl32 and glu32 pass to the same GL), so they agree pixel for pixel;
# the tolerance leaves room for a rounding difference in another Mesa: at most 0.1 % of the
# pixels compared may differ by more than 2 levels in some channel. (8 levels let a fog that
# ends 0.1 further off pass under the help panel, which halves the picture's brightness.)
set(wine_levels 2)
set(wine_share 0.001)

# A cross build's program for another processor under qemu against the native one
# (tests/cross): cpu_levels_PROCESSOR and cpu_share_PROCESSOR, for each processor named as
# CMAKE_SYSTEM_PROCESSOR names it.
# aarch64 (arm64): the arm64 program's frames against the amd64 program's, both drawn by
# Mesa's llvmpipe of one version. Without the texture they agree pixel for pixel (the same
# doubles in, the same rasteriser). With it, llvmpipe's texture filtering, which LLVM compiles
# for each processor (NEON here, SSE there), gives each textured pixel a little another
# weight (GLU's mipmaps are the same bytes): on the bundled texture without the help panel,
# 17 % of the pixels differ by 1 level, 2 % by 2 and 0.04 % by 3, none by more. Over 3 levels,
# at most 0.1 % of the pixels, as room for another Mesa's rounding; a byte of the image read
# another way (char is unsigned on arm64) moves whole texels.
set(cpu_levels_aarch64 3)
set(cpu_share_aarch64 0.001)

# The page against the desktop: a channel of one frame within page_levels of the other's is
# the same (the browsers' rasterisers and Mesa's round texture filtering and fog differently
# by a few levels), and a page frame and the desktop's frame of the same moment may differ in
# page_share of their pixels by more than that, outside the frame rate's number (measured:
# 0.001 to 0.02 %). The overlay's pure red text pixels must be the same.
set(page_levels 4)
set(page_share 0.005)

# A pixel that moved by more than this many levels between two frames has changed: more than
# any two draws of the same moment differ by, less than a drop's grey or texture shift.
set(changed_levels 16)
