// The declared size of an image file, read from its header alone (PNG IHDR, JPEG SOF, GIF, BMP,
// WebP, TIFF), so that a small file cannot make the decoder allocate gigabytes.
#pragma once

#include <cstdint>

struct SDL_RWops;

// Reads the width and height the image at the stream's position declares, and puts the stream
// back where it was. False for a format not listed above or a header that is cut short or names
// no size; outputs untouched then.
bool imageDeclaredSize(SDL_RWops* stream, std::int64_t& width, std::int64_t& height);
