// The declared size of an image file, read from its header alone (PNG IHDR, JPEG SOF, GIF, BMP,
// WebP, TIFF), so that a small file cannot make the decoder allocate gigabytes. Shared by the
// photo import and the gallery's previews and avatars.
#pragma once

#include <cstdint>

struct SDL_RWops;
struct SDL_Surface;

// Reads the width and height the image at the stream's position declares, and puts the stream
// back where it was. False for a format not listed above or a header that is cut short or names
// no size; outputs untouched then.
bool imageDeclaredSize(SDL_RWops* stream, std::int64_t& width, std::int64_t& height);

// Decodes the image at the stream's position, then closes the stream. Only the decoder of the
// format its header names is used, never one SDL_image would pick from the content: text such as
// "<svg" early in a WebP file would otherwise be drawn as SVG, at whatever size it asks and
// unchecked. Null for a format not listed above or an image that does not decode.
SDL_Surface* loadDeclaredImage(SDL_RWops* stream);
