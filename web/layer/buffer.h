// The largest side of the page's drawing buffer, for the layer (web/layer/glut.cpp hands it
// to glut.js) and the page (tools/make_page.cpp writes it into the page's numbers).
#pragma once

// WebGL gives a smaller buffer than asked past its MAX_VIEWPORT_DIMS; the buffer is never
// more than this a side either: no screen has more device pixels (8K's are 7680), and a
// larger buffer costs gigabytes (Firefox on a software renderer holds about 15 GB for
// 16384 x 16384, 3 GB for 8192 x 8192).
inline constexpr int kLargestBufferSide = 8192;
