// The entry of the library list, also used for the gallery and profile lists: both feature modules
// fill it, so it lives with the shell they share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One entry of the library list or of a gallery or profile list. A library entry starts with every
// text empty, every number zero, not locked and spin-offs allowed before the scan fills it.
struct Item {
    std::string title;
    std::string path;
    std::string sampleImage;  // nothing sets it
    std::string authorName;
    bool bundledSample = false;  // nothing sets it
    std::string description;
    std::string originalAuthorName;
    std::string authorId;
    std::string originalAuthorId;
    std::string noteId;
    std::string rootId;
    std::uint64_t createdAt = 0;
    std::uint64_t modifiedAt = 0;
    bool allowSpinoffs = true;
    bool locked = false;
    std::string galleryId;
    std::string creatorId;
    std::string creatorFingerprint;  // identity fingerprint of the note's author, 64 lower-case hex
    std::int32_t coins = 0;
    std::int32_t views = 0;
    std::vector<std::uint8_t> preview;

    bool operator==(const Item&) const = default;
};
