// Writes starting inputs for signed_file_fuzz into the folder given as the only argument.
#include <cstdio>
#include <string>

#include "fuzz_inputs.h"
#include "note/body_format.h"
#include "note/ids.h"

namespace {

dulk::Document seedNote(bool withTracks) {
    dulk::Document note;
    dulk::Metadata& m = note.metadata;
    m.title = "seed";
    m.authorName = m.originalAuthorName = m.editorName = "fuzz";
    m.authorId = m.originalAuthorId = "0123456789ABCDEF";
    m.editorId = dulk::deriveWkid(fuzzing::fuzzIdentity().publicIdentity);
    m.noteId = m.rootId = "FEDCBA9876543210";
    m.musicAttachedToSpeed = false;  // keeps the flags readable as version 1
    note.frames.resize(1);
    for (std::size_t i = 0; i < 640; ++i) note.frames[0].layers[0][i * 17] = static_cast<std::uint8_t>(i);
    if (withTracks) {
        dulk::AudioTrack music;
        music.sampleRate = 8000;
        music.recordedFps = 12;
        music.samples = {1, 2, 3, 4};
        dulk::AudioTrack effect;
        effect.name = "fx";
        effect.sampleRate = 11025;
        effect.channels = 2;
        effect.triggers = {0};
        effect.samples = {-1, 1};
        note.tracks = {music, effect};
    }
    return note;
}

bool writeSeed(const std::string& folder, const std::string& name, fuzzing::Form form, std::vector<std::uint8_t> body) {
    body.insert(body.begin(), static_cast<std::uint8_t>(form));
    FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(body.data(), 1, body.size(), f) == body.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: signed_file_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::vector<std::uint8_t> plain;
    std::vector<std::uint8_t> tracks;
    std::string error;
    if (!dulk::serialize(seedNote(false), plain, error) || !dulk::serialize(seedNote(true), tracks, error)) {
        std::fprintf(stderr, "signed_file_seeds: %s\n", error.c_str());
        return 1;
    }
    std::vector<std::uint8_t> version1 = plain;
    version1[4] = 1;
    const bool ok = writeSeed(folder, "public-signed", fuzzing::PublicSigned, tracks) &&
        writeSeed(folder, "public-plain", fuzzing::PublicSigned, plain) &&
        writeSeed(folder, "legacy", fuzzing::Legacy, tracks) &&
        writeSeed(folder, "unsigned-v1", fuzzing::Unsigned, version1) &&
        writeSeed(folder, "raw-v1", fuzzing::Raw, version1);
    return ok ? 0 : 1;
}
