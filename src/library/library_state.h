// The note library's field groups of App and its list entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One entry of the library list or of a gallery or profile list.
struct Item {
    std::string title;
    std::string path;
    std::string creatorFingerprint;
};

struct LibraryState {
    std::string root;                   // "tamberlinos" in the data folder; start-up sets it
    std::string folder = "Tamberlinos";
    std::vector<Item> items;
    std::uint64_t selection = 0;
};
