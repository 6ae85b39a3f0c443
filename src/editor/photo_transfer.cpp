#include "editor/photo_transfer.h"

#include <cstdio>
#include <new>

namespace editor {

namespace {

constexpr int kOptionLines = 6;
constexpr long kMaxOptionsBytes = 4096;

// A whole small file, or false when it cannot be read or is larger than most bytes.
bool readFile(const std::string& path, long most, std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    const long size = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
    bool ok = size >= 0 && size <= most && std::fseek(file, 0, SEEK_SET) == 0;
    std::vector<std::uint8_t> data;
    try {
        if (ok) data.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    ok = ok && std::fread(data.data(), 1, data.size(), file) == data.size();
    std::fclose(file);
    if (ok) bytes = std::move(data);
    return ok;
}

}  // namespace

int transferPhotoLayer(std::string_view options) {
    std::string_view first;
    std::size_t at = 0;
    for (int line = 0; line < kOptionLines; ++line) {
        // Like a line reader: the last line may lack its line feed, but not be missing.
        if (at >= options.size()) return -1;
        const std::size_t end = options.find('\n', at);
        const std::size_t stop = end == std::string_view::npos ? options.size() : end;
        if (line == 0) first = options.substr(at, stop - at);
        at = end == std::string_view::npos ? options.size() : end + 1;
    }
    if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
    if (first.size() != 1 || first[0] < '0' || first[0] > '3') return -1;
    return first[0] - '0';
}

bool readTransferPhoto(const std::string& pixelsPath, const std::string& optionsPath, std::vector<std::uint8_t>& pixels,
                       int& layer) {
    std::vector<std::uint8_t> options;
    if (!readFile(optionsPath, kMaxOptionsBytes, options)) return false;
    const int named = transferPhotoLayer(std::string_view(reinterpret_cast<const char*>(options.data()), options.size()));
    std::vector<std::uint8_t> read;
    if (named < 0 || !readFile(pixelsPath, static_cast<long>(kTransferPhotoBytes), read) ||
        read.size() != kTransferPhotoBytes) {
        return false;
    }
    pixels = std::move(read);
    layer = named;
    return true;
}

}  // namespace editor
