/*
 * Cuts text, formats dates and does small file chores, working from the arguments, the local time
 * zone and the file system. splitTabs returns views that live only as long as the caller's line,
 * while the other text helpers hand out copies. The two UTF-8 cutters differ in their unit: one
 * counts characters, the other bytes. Failures come back as "Unknown" or false, except in
 * ensureDir, which reports nothing.
 */
#include "app/util.h"

#include <array>
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>

bool endsWith(const std::string& text, const std::string& suffix) {
    // Without this test the unsigned subtraction below would wrap for a suffix longer than the
    // text.
    if (text.size() < suffix.size()) return false;
    return text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::vector<std::string_view> splitTabs(std::string_view line, std::size_t limit) {
    std::vector<std::string_view> fields;
    // The cap keeps a very large limit from reserving memory for fields that may not exist.
    fields.reserve(std::min<std::size_t>(limit, 16));
    std::size_t start = 0;
    while (fields.size() < limit) {
        const std::size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            // After a trailing TAB start equals the line's size, which substr accepts: "a\t" gives
            // "a" and an empty field.
            fields.push_back(line.substr(start));
            break;
        }
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    return fields;
}

namespace {

constexpr std::array<const char*, 12> kMonths = {"January", "February", "March",     "April",   "May",      "June",
                                                 "July",    "August",   "September", "October", "November", "December"};

std::string twoDigits(int value) {
    std::string text = std::to_string(value);
    return text.size() < 2 ? "0" + text : text;
}

}  // namespace

std::string dateText(std::uint64_t seconds) {
    if (seconds == 0) return "Unknown";
    // Tested before the cast, which could otherwise turn a huge value into a negative time.
    if (seconds > static_cast<std::uint64_t>(std::numeric_limits<std::time_t>::max())) return "Unknown";
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr) return "Unknown";
    // The month names are English whatever the C locale says, so they are written here.
    const long long year = static_cast<long long>(local.tm_year) + 1900;
    std::string yearText = std::to_string(year);
    while (yearText.size() < 4) yearText.insert(yearText.begin(), '0');
    return std::string(kMonths[static_cast<std::size_t>(local.tm_mon)]) + " " + twoDigits(local.tm_mday) + " " +
           yearText + " " + twoDigits(local.tm_hour) + ":" + twoDigits(local.tm_min) + ":" + twoDigits(local.tm_sec);
}

void ensureDir(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path), error);
}

std::string utf8Prefix(const std::string& text, std::size_t n) {
    std::size_t position = 0;
    std::size_t count = 0;
    while (position < text.size() && count < n) {
        const auto lead = static_cast<unsigned char>(text[position]);
        // A stray continuation byte or invalid lead advances by one. The length comes from the
        // lead alone, so the min below stops a sequence cut off at the end from running past it.
        std::size_t length = 1;
        if ((lead & 0xE0) == 0xC0) length = 2;
        else if ((lead & 0xF0) == 0xE0) length = 3;
        else if ((lead & 0xF8) == 0xF0) length = 4;
        position = std::min(text.size(), position + length);
        ++count;
    }
    return text.substr(0, position);
}

std::string utf8BytePrefix(const std::string& text, std::size_t n) {
    if (n >= text.size()) return text;
    // text[cut] is the first byte left out; while it is a continuation byte the cut moves back. A
    // two-byte character with n = 1 gives an empty string.
    std::size_t cut = n;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

bool readFirstLine(const std::string& path, std::string& line) {
    std::ifstream file{std::filesystem::path(path)};
    std::string first;
    // An empty file fails here and leaves line untouched, while a file holding just a line end
    // succeeds with an empty line.
    if (!file || !std::getline(file, first)) return false;
    // Files written on other systems keep their CR on Linux.
    if (!first.empty() && first.back() == '\r') first.pop_back();
    line = first;
    return true;
}
