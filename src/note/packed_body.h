// The writer's side of the note body, in the pieces it is streamed from: the fixed part, each layer's
// run-length code and the track records. Layers are packed on every core; a layer whose code the
// note's frame already holds is not packed again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "note/body_format.h"
#include "note/model.h"

namespace dulk {

// One layer as a body stores it: its run-length code and the CRC-32 of that code.
struct PackedLayer {
    std::vector<std::uint8_t> bytes;
    std::uint32_t crc = 0;
};

// A validated note as its version-3 body, in pieces. It shares the layers' codes with the note's
// frames and copies everything else, so it stays as it was while the note changes and may be written
// from another thread.
struct PackedBody {
    std::vector<std::uint8_t> head;  // the header to the cover frame; size and CRC-32 set by finishBody
    std::vector<std::shared_ptr<const PackedLayer>> layers;  // frame by frame, layers 0 to 3
    std::vector<std::uint8_t> tracks;                         // every track record
    std::uint32_t frameCount = 0;

    std::uint64_t size() const;
};

// Validates the note and packs it into `out` (replaced only on success), failing with serialize's
// messages. Layers without a code are packed on every core and their codes kept in the note's frames
// for the next save.
bool packBody(Document& note, PackedBody& out, std::string& error);
// The same for a note that is not to be changed: codes the frames hold are used, new ones are not kept.
bool packBody(const Document& note, PackedBody& out, std::string& error, std::uint64_t limit = kMaxBodySize);

// Writes the body size and the body CRC-32 into the head.
void finishBody(PackedBody& body);
// Hands every piece of the body to `piece` in file order: the head, then for each layer record its
// nine-byte prefix (coding, length, CRC-32) and its code, then the track records.
template <class Piece>
void forEachPiece(const PackedBody& body, Piece&& piece);
// The finished body in one buffer with `spare` bytes of capacity after it. Codes no frame shares any
// more are freed as they are copied, so the body is never held twice.
std::vector<std::uint8_t> joinBody(PackedBody&& body, std::size_t spare);

// The nine bytes that open a layer record.
void layerRecordPrefix(const PackedLayer& layer, std::uint8_t (&prefix)[9]);

template <class Piece>
void forEachPiece(const PackedBody& body, Piece&& piece) {
    piece(body.head.data(), body.head.size());
    for (const auto& layer : body.layers) {
        std::uint8_t prefix[9];
        layerRecordPrefix(*layer, prefix);
        piece(prefix, sizeof prefix);
        piece(layer->bytes.data(), layer->bytes.size());
    }
    piece(body.tracks.data(), body.tracks.size());
}

}  // namespace dulk
