/*
 * Checks that a picture's size can be read from its header alone, and that decoding then keeps to
 * the format the header names. Sizes are compared with files written by Pillow and with headers
 * built byte by byte, read through SDL streams. A successful read leaves the stream at its start,
 * so the same stream can go on to a decoder; a refused one leaves the outputs as they were.
 */
#include "app/image_header.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/run_command.h"
#include "support/temp_folder.h"

namespace {

// The format is what Pillow encodes; the suffix only names the file.
struct SizeCase {
    const char* format;  // PIL's format name
    const char* suffix;
    int width;
    int height;
};

class ImageHeaderFromPil : public testing::TestWithParam<SizeCase> {};

// The files come from an independent encoder, not from our own writers.
TEST_P(ImageHeaderFromPil, ReadsTheSizeTheEncoderWrote) {
    const SizeCase c = GetParam();
    testsupport::TempFolder folder;
    const std::string path = folder.file(std::string("image.") + c.suffix);
    const std::string script = "import sys; from PIL import Image; Image.new('RGB', (" + std::to_string(c.width) +
                               ", " + std::to_string(c.height) + "), (9, 80, 200)).save(sys.argv[1], '" + c.format +
                               "')";
    std::string output;
    // Needs a Python with Pillow at TEST_PYTHON; without it the test fails here instead of being
    // skipped.
    ASSERT_EQ(testsupport::runCommand(std::string(TEST_PYTHON) + " -c " + testsupport::shellQuote(script) + " " +
                                          testsupport::shellQuote(path),
                                      output),
              0);
    SDL_RWops* stream = SDL_RWFromFile(path.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    SDL_RWseek(stream, 0, RW_SEEK_SET);
    std::int64_t w = 0;
    std::int64_t h = 0;
    EXPECT_TRUE(imageDeclaredSize(stream, w, h));
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    EXPECT_EQ(SDL_RWtell(stream), 0);  // put back for the decoder
    SDL_RWclose(stream);
}

// The two sides differ in every case, so a reader that swaps width and height fails.
INSTANTIATE_TEST_SUITE_P(Formats, ImageHeaderFromPil,
                         testing::Values(SizeCase{"PNG", "png", 8193, 1}, SizeCase{"JPEG", "jpg", 3, 8193},
                                         SizeCase{"GIF", "gif", 8193, 2}, SizeCase{"BMP", "bmp", 5, 8193},
                                         SizeCase{"WEBP", "webp", 8193, 3}, SizeCase{"TIFF", "tif", 7, 8193}));

// Builds just the first 24 bytes of a PNG: the signature, the IHDR length and name, and the two
// sizes. No checksum or pixel data follows.
std::vector<std::uint8_t> pngHeader(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (const std::uint32_t v : {w, h}) {
        // PNG stores numbers with the highest byte first: 100000 becomes 00 01 86 A0.
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(v >> shift));
    }
    return bytes;
}

// The stream reads straight from the vector without copying it, so it is closed before returning,
// while the bytes still exist.
bool declared(const std::vector<std::uint8_t>& bytes, std::int64_t& w, std::int64_t& h) {
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    const bool ok = imageDeclaredSize(stream, w, h);
    SDL_RWclose(stream);
    return ok;
}

// Only the declared size is read, so 24 bytes are enough to announce ten thousand million pixels.
TEST(ImageHeader, ATinyFileCanDeclareAHugePicture) {
    std::int64_t w = 0;
    std::int64_t h = 0;
    ASSERT_TRUE(declared(pngHeader(100000, 100000), w, h));
    EXPECT_EQ(w, 100000);
    EXPECT_EQ(h, 100000);
}

TEST(ImageHeader, JpegSkipsSegmentsAndFillBytesBeforeTheFrameHeader) {
    // The E1 segment's length of 4 counts its own two bytes, so skipping it passes AA BB. The next
    // FF is fill, and FF C2 opens the frame header: length 0x0011, one byte of precision, then the
    // height before the width.
    const std::vector<std::uint8_t> bytes = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x04, 0xAA, 0xBB, 0xFF, 0xFF,
                                             0xC2, 0x00, 0x11, 0x08, 0x12, 0x34, 0x56, 0x78};
    std::int64_t w = 0;
    std::int64_t h = 0;
    ASSERT_TRUE(declared(bytes, w, h));
    EXPECT_EQ(h, 0x1234);
    EXPECT_EQ(w, 0x5678);
}

TEST(ImageHeader, UnknownCutShortOrSizelessHeadersAreRefusedWithOutputsUntouched) {
    const std::vector<std::vector<std::uint8_t>> cases = {
        {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'},                // unknown
        {0x89, 'P', 'N', 'G', 0x0D, 0x0A},                                       // cut short
        {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x04, 0x00, 0x00},                        // scan before frame
        {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B},               // no image
    };
    for (const auto& bytes : cases) {
        // No header can give -7, so finding it afterwards shows that nothing was written.
        std::int64_t w = -7;
        std::int64_t h = -7;
        EXPECT_FALSE(declared(bytes, w, h));
        EXPECT_EQ(w, -7);
        EXPECT_EQ(h, -7);
    }
}

}  // namespace

namespace {

// Decodes the same bytes in two ways. The 1 makes SDL_image close the stream; loadDeclaredImage
// gets no close after it either, so it has to take over the stream.
SDL_Surface* loadBytes(const std::string& bytes, bool typed) {
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    return typed ? loadDeclaredImage(stream) : IMG_Load_RW(stream, 1);
}

// A WebP header naming 257 x 257 with SVG text before any zero byte: SDL_image's own guess takes it
// for SVG and draws it at the size the text asks, past the size that was checked.
TEST(LoadDeclaredImage, DecodesOnlyAsTheFormatTheHeaderNames) {
    const std::string svg = " <svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"300\">"
                            "<rect width=\"400\" height=\"300\" fill=\"red\"/></svg>";
    // The sizes follow the start code 9D 01 2A, low byte first: 01 01 is 257. That size, and the
    // letters filling the length fields, keep zero bytes out of the text before the SVG.
    const std::string webp = "RIFFpppp" "WEBP" "VP8 " "````" "PPP" "\x9d\x01\x2a" "\x01\x01\x01\x01" + svg;
    std::int64_t w = 0;
    std::int64_t h = 0;
    SDL_RWops* stream = SDL_RWFromConstMem(webp.data(), static_cast<int>(webp.size()));
    ASSERT_TRUE(imageDeclaredSize(stream, w, h));
    SDL_RWclose(stream);
    EXPECT_EQ(w, 257);
    EXPECT_EQ(h, 257);
    // The comparison runs only if SDL_image's guess gives a surface, so a build that cannot draw
    // SVG still passes.
    if (SDL_Surface* guessed = loadBytes(webp, false)) {
        EXPECT_EQ(guessed->w, 400);  // the fault: drawn as SVG
        SDL_FreeSurface(guessed);
    }
    SDL_Surface* typed = loadBytes(webp, true);
    // The bytes after the header are no real WebP data, so a null result is accepted; a surface
    // may not exceed the declared size.
    EXPECT_TRUE(typed == nullptr || (typed->w <= w && typed->h <= h));
    SDL_FreeSurface(typed);

    // A real WebP from an independent encoder still decodes, at its size.
    testsupport::TempFolder folder;
    const std::string path = folder.file("real.webp");
    const std::string script = "import sys; from PIL import Image; Image.new('RGB', (5, 3), (9, 80, 200)).save(sys.argv[1], 'WEBP')";
    std::string output;
    ASSERT_EQ(testsupport::runCommand(std::string(TEST_PYTHON) + " -c " + testsupport::shellQuote(script) + " " +
                                          testsupport::shellQuote(path),
                                      output),
              0);
    SDL_Surface* real = loadDeclaredImage(SDL_RWFromFile(path.c_str(), "rb"));
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(real->w, 5);
    EXPECT_EQ(real->h, 3);
    SDL_FreeSurface(real);
    // A null stream gives a null surface, so the result of opening a file can be passed on
    // directly, as above.
    EXPECT_EQ(loadDeclaredImage(nullptr), nullptr);
}

}  // namespace
