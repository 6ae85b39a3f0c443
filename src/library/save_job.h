// One save of the open note as a job that runs on the interface thread or on a worker: the
// interface thread fills it from the note (a snapshot later edits do not change), the job writes the
// file, reads its stamp and makes its thumbnail, and the interface thread then applies the result.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/item.h"
#include "library/scan_cache.h"
#include "note/model.h"
#include "note/signed_file.h"

namespace library {

struct SaveJob {
    // Filled before the write; nothing changes them while it runs.
    std::string path;
    dulk::PublicSignedNote note;
    const dulk::SigningIdentity* signer = nullptr;  // the App's own identity, which outlives the job
    dulk::Frame cover;                              // the frame the thumbnail shows
    std::array<dulk::Color, 256> palette{};
    Item entry;             // the library entry of what is written
    bool untitled = false;  // the entry's title is the default one
    std::uint64_t generation = 0;  // which open note, and how far edited, the snapshot was taken of
    std::uint64_t revision = 0;

    // Filled by the write.
    bool ok = false;
    std::string error;
    bool stamped = false;
    FileStamp stamp;
    std::vector<std::uint8_t> coverPixels;  // 640 x 360 RGBA; empty when they could not be made
};

// Writes the note (hashing, signing, the atomic commit), then reads the new file's stamp and makes
// the thumbnail's pixels. Touches nothing but the job.
void runSaveJob(SaveJob& job);

}  // namespace library
