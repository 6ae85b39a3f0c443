// The note library's field group of App.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/draw_list.h"
#include "app/item.h"
#include "library/scan_cache.h"
#include "library/thumb_cache.h"

// What an export saves; the Export dialog lists the kinds in this order.
enum class ExportKind : std::int32_t { Mp4 = 0, Png = 1 };

struct LibraryState {
    std::string root;                   // "tamberlinos" in the data folder; start-up sets it
    std::string folder = "Tamberlinos";
    std::vector<Item> items;            // the current folder in the library order
    std::uint64_t selection = 0;
    std::int32_t page = 0;              // pages of six entries
    // What the last scans read, so that a rescan reads only the files that changed.
    library::ScanCache scanCache;
    // Cover textures by note path: the shown page and the pages beside it, and only notes still listed.
    library::ThumbCache<SDL_Texture*> thumbs{library::kThumbnailsKept, [](SDL_Texture*& texture) {
                                                 if (texture != nullptr) destroyTexture(texture);
                                                 texture = nullptr;
                                             }};
};
