/*
 * Reads a transferred photo in two stages: the option text is checked for its layer first, then
 * the pixel file for its exact size. Results are collected in locals and handed over only when
 * both pass.
 */
#include "editor/photo_transfer.h"

#include "base/read_file.h"

namespace editor {

namespace {

constexpr int kOptionLines = 6;
constexpr std::uint64_t kMaxOptionsBytes = 4096;

}  // namespace

int transferPhotoLayer(std::string_view options) {
    std::string_view first;
    std::size_t at = 0;
    // Five lines that each end in a line feed leave nothing for the sixth pass, so they give -1.
    for (int line = 0; line < kOptionLines; ++line) {
        // Like a line reader: the last line may lack its line feed, but not be missing.
        if (at >= options.size()) return -1;
        const std::size_t end = options.find('\n', at);
        const std::size_t stop = end == std::string_view::npos ? options.size() : end;
        if (line == 0) first = options.substr(at, stop - at);
        at = end == std::string_view::npos ? options.size() : end + 1;
    }
    // Accepts carriage return line ends: "2\r" becomes "2" and names layer 2.
    if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
    if (first.size() != 1 || first[0] < '0' || first[0] > '3') return -1;
    return first[0] - '0';
}

bool readTransferPhoto(const std::string& pixelsPath, const std::string& optionsPath, std::vector<std::uint8_t>& pixels,
                       int& layer) {
    std::vector<std::uint8_t> options;
    if (!base::readFileUpTo(optionsPath, kMaxOptionsBytes, options)) return false;
    const int named = transferPhotoLayer(std::string_view(reinterpret_cast<const char*>(options.data()), options.size()));
    std::vector<std::uint8_t> read;
    // A bad layer short-circuits the test, so the pixel file is not read at all.
    if (named < 0 || !base::readFileUpTo(pixelsPath, kTransferPhotoBytes, read) ||
        read.size() != kTransferPhotoBytes) {
        return false;
    }
    pixels = std::move(read);
    layer = named;
    return true;
}

}  // namespace editor
