// The note library's field group of App.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/draw_list.h"
#include "app/item.h"
#include "library/save_job.h"
#include "library/scan_cache.h"
#include "library/thumb_cache.h"

namespace library {

// A scan of the current folder read on a worker thread: the one at start-up, so that long notes do not
// hold the first frame. App::finishLibraryScan takes its list on the interface thread.
struct PendingScan {
    std::thread thread;
    std::atomic<bool> done{false};
    std::vector<Item> items;
    ScanCache cache;
    PendingScan() = default;
    PendingScan(const PendingScan&) = delete;
    PendingScan& operator=(const PendingScan&) = delete;
    ~PendingScan() {
        if (thread.joinable()) thread.join();
    }
};

}  // namespace library

// What an export saves; the Export dialog lists the kinds in this order.
enum class ExportKind : std::int32_t { Mp4 = 0, Png = 1 };

// The one save being written on a worker: the worker touches only the job, and raises done when it
// is through; the interface thread then joins it and applies the job.
struct SaveInFlight {
    std::thread thread;
    std::atomic<bool> done{false};
    std::unique_ptr<library::SaveJob> job;
};

struct LibraryState {
    std::string root;                   // "tamberlinos" in the data folder; start-up sets it
    std::string folder = "Tamberlinos";
    std::vector<Item> items;            // the current folder in the library order
    std::uint64_t selection = 0;
    std::int32_t page = 0;              // pages of six entries
    // What the last scans read, so that a rescan reads only the files that changed.
    library::ScanCache scanCache;
    // The start-up scan while its worker may still be reading; null otherwise.
    std::unique_ptr<library::PendingScan> pendingScan;
    // Cover textures by note path: the shown page and the pages beside it, and only notes still listed.
    library::ThumbCache<SDL_Texture*> thumbs{library::kThumbnailsKept, [](SDL_Texture*& texture) {
                                                 if (texture != nullptr) destroyTexture(texture);
                                                 texture = nullptr;
                                             }};
    SaveInFlight saving;
    // The thumbnail of the note saved last, made from what was written (RGBA), until it is drawn.
    std::string savedCoverPath;
    std::vector<std::uint8_t> savedCover;
};
