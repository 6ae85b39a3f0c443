// Pictures that arrive in gallery replies (previews, avatars) are decoded only when they are PNG or
// JPEG and their header declares at most 4096 x 4096 pixels, so a small reply cannot make the
// decoder allocate gigabytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Surface;

namespace gallery_image {

inline constexpr std::int64_t kMaxSide = 4096;

// True when the bytes begin as a PNG or JPEG whose declared size is 1..kMaxSide on both sides.
bool acceptable(const std::vector<std::uint8_t>& bytes);

// The decoded picture, owned by the caller; null with a reason when refused or undecodable.
SDL_Surface* decode(const std::vector<std::uint8_t>& bytes, std::string& error);

}  // namespace gallery_image
