// A long drawn note saved as the library saves it (public-signed), for the benchmarks that open, scan
// and start with long notes. Each layer holds five pen strokes, as a user draws them (about 17 kB
// a frame on disk); the file is written once per frame count and kept in the temporary folder.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "note/ids.h"
#include "note/signed_file.h"
#include "note/signing.h"

namespace benchnote {

inline std::uint32_t nextRandom(std::uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// Five pen strokes, three pixels wide, in straight segments across the canvas.
inline void drawStrokes(std::vector<std::uint8_t>& layer, std::uint32_t& state) {
    for (int stroke = 0; stroke < 5; ++stroke) {
        int x = static_cast<int>(nextRandom(state) % 640);
        int y = static_cast<int>(nextRandom(state) % 360);
        const auto ink = static_cast<std::uint8_t>(1 + nextRandom(state) % 15);
        for (int step = 0; step < 200; ++step) {
            x = std::clamp(x + static_cast<int>(nextRandom(state) % 5) - 2, 1, 638);
            y = std::clamp(y + static_cast<int>(nextRandom(state) % 5) - 2, 1, 358);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) layer[(y + dy) * 640 + (x + dx)] = ink;
        }
    }
}

// The path of a saved note of `frames` drawn frames; empty when it could not be written.
inline std::string longNoteFile(std::size_t frames) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("tamberlino-long-" + std::to_string(frames) + ".dulk")).string();
    std::error_code missing;
    if (std::filesystem::file_size(path, missing) > 0 && !missing) return path;
    dulk::SigningIdentity signer;
    dulk::DeviceTag tag;
    tag.fill(7);
    std::string error;
    if (!dulk::createSigningIdentity(tag, signer, error)) return {};
    dulk::Document note;
    dulk::Metadata& m = note.metadata;
    m.title = "Long note";
    m.authorName = m.originalAuthorName = m.editorName = "Bench";
    m.authorId = m.originalAuthorId = m.editorId = dulk::deriveWkid(signer.publicIdentity);
    m.authorIdentity = m.originalAuthorIdentity = m.editorIdentity = signer.publicIdentity;
    m.noteId = m.rootId = "0123456789ABCDEF";
    m.createdAt = m.modifiedAt = 1700000000;
    note.frames.resize(frames);
    std::uint32_t state = 2463534242u;
    for (auto& frame : note.frames)
        for (auto& layer : frame.layers) drawStrokes(layer, state);
    const std::string partial = path + ".part";
    if (!dulk::savePublicSignedFile(partial, note, signer, error)) return {};
    std::filesystem::rename(partial, path, missing);
    return missing ? std::string() : path;
}

}  // namespace benchnote
