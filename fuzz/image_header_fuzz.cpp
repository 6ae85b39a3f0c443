// Fuzzes the image header reader that guards every image decode: the stream is put back where it was,
// a refusal leaves the outputs alone, and an image decoded as the program decodes it is never larger
// than its header said (the size the guard let through).
#include <SDL.h>
#include <SDL_image.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/image_header.h"
#include "fuzz_check.h"

namespace {

// Declared sizes up to this area are decoded to compare; larger ones would only cost time.
constexpr std::int64_t kDecodeArea = 512 * 512;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The image may start anywhere in a stream (a preview inside a reply): a few bytes go before it.
    std::vector<std::uint8_t> bytes(size > 0 ? data[0] % 8 : 0, 0xAA);
    const std::size_t start = bytes.size();
    if (size > 1) bytes.insert(bytes.end(), data + 1, data + size);
    if (bytes.empty()) return 0;  // SDL opens no stream over no bytes
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    FUZZ_CHECK(stream != nullptr);
    SDL_RWseek(stream, static_cast<Sint64>(start), RW_SEEK_SET);
    std::int64_t width = -7;
    std::int64_t height = -9;
    const bool found = imageDeclaredSize(stream, width, height);
    FUZZ_CHECK(SDL_RWtell(stream) == static_cast<Sint64>(start));
    if (!found) FUZZ_CHECK(width == -7 && height == -9);
    if (found && width > 0 && height > 0 && width <= kDecodeArea / height) {
        // Decoded as the program does, by the decoder of the format the header names.
        if (SDL_Surface* image = loadDeclaredImage(stream)) {
            FUZZ_CHECK(image->w <= width && image->h <= height);
            SDL_FreeSurface(image);
        }
        return 0;
    }
    SDL_RWclose(stream);
    return 0;
}
