// Public face of the image reader: the loaded image (IMAGE, in image/block.h) and the one
// call that loads it.
#pragma once

#include "image/block.h"

// Reads the image at fileName: an SGI file, or a PNG or JPEG picture. Returns only with a
// complete image: on any failure it writes one line naming the file and the fault to
// standard error and ends the process with status -1. An image too large for a texture is
// refused once its header (and an SGI file's tables) are checked, before its pixel block is
// allocated.
IMAGE *ImageLoad(const char *fileName);
