// Writes starting inputs for signed_file_fuzz into the folder given as the only argument.
#include <cstdio>
#include <string>

#include "fuzz_inputs.h"
#include "note/body_format.h"
#include "note/ids.h"
#include "seed_file.h"

namespace {

// Builds a one-frame note with fixed values apart from the editor id, which is derived from the
// fuzz identity's public key. The flag adds one mono-rate music track and one two-channel effect.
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
    // Spreads 640 values over the first layer, the last at index 639 * 17 = 10863; the cast wraps,
    // so i = 256 stores 0 again.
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

// The view carries an explicit length, so zero bytes inside the body are written too.
bool writeSeed(const std::string& folder, const std::string& name, fuzzing::Form form,
               const std::vector<std::uint8_t>& body) {
    return fuzzing::writeSeedFile(folder, name, static_cast<std::uint8_t>(form),
                                  {reinterpret_cast<const char*>(body.data()), body.size()});
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = fuzzing::seedFolder(argc, argv, "signed_file_seeds");
    // An empty folder argument also ends here, without the usage line.
    if (folder.empty()) return 2;
    std::vector<std::uint8_t> plain;
    std::vector<std::uint8_t> tracks;
    std::string error;
    // Stops at the first note that fails, so error holds that failure's message.
    if (!dulk::serialize(seedNote(false), plain, error) || !dulk::serialize(seedNote(true), tracks, error)) {
        std::fprintf(stderr, "signed_file_seeds: %s\n", error.c_str());
        return 1;
    }
    // Patches a copy, because plain itself is still written below as public-plain.
    std::vector<std::uint8_t> version1 = plain;
    version1[4] = 1;
    // The first failed write skips the rest; seeds already written stay in the folder.
    const bool ok = writeSeed(folder, "public-signed", fuzzing::PublicSigned, tracks) &&
        writeSeed(folder, "public-plain", fuzzing::PublicSigned, plain) &&
        writeSeed(folder, "legacy", fuzzing::Legacy, tracks) &&
        writeSeed(folder, "unsigned-v1", fuzzing::Unsigned, version1) &&
        writeSeed(folder, "raw-v1", fuzzing::Raw, version1);
    return ok ? 0 : 1;
}
