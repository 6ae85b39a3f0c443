// The exact bytes of saved notes. Signatures are deterministic, so a note saved with a fixed identity
// gives one file; the digests below were taken from the writer as it stood before layers were packed on
// several cores and kept packed between saves, and every later writer must give the same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/text.h"
#include "note/body_format.h"
#include "note/hash.h"
#include "note/ids.h"
#include "note/signed_file.h"
#include "support/file_bytes.h"
#include "support/note_builders.h"
#include "support/temp_folder.h"

namespace {

std::uint32_t nextRandom(std::uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// A few pen strokes, three pixels wide, wandering across the layer.
void drawStrokes(std::vector<std::uint8_t>& layer, std::uint32_t& state, int strokes) {
    for (int stroke = 0; stroke < strokes; ++stroke) {
        int x = static_cast<int>(nextRandom(state) % 640);
        int y = static_cast<int>(nextRandom(state) % 360);
        const auto ink = static_cast<std::uint8_t>(1 + nextRandom(state) % 40);
        for (int step = 0; step < 150; ++step) {
            x = std::clamp(x + static_cast<int>(nextRandom(state) % 5) - 2, 1, 638);
            y = std::clamp(y + static_cast<int>(nextRandom(state) % 5) - 2, 1, 358);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) layer[static_cast<std::size_t>((y + dy) * 640 + (x + dx))] = ink;
        }
    }
}

void drawNoise(std::vector<std::uint8_t>& layer, std::uint32_t& state) {
    for (auto& px : layer) px = static_cast<std::uint8_t>(nextRandom(state));
}

// The coder's edges: pairs that straddle the 128-byte literal limit, runs of exactly 3 and of 129,
// and a pair right before a run.
void drawCoderEdges(std::vector<std::uint8_t>& layer) {
    std::size_t p = 0;
    const auto put = [&](std::uint8_t v) { layer[p++] = v; };
    for (int i = 0; i < 127; ++i) put(static_cast<std::uint8_t>(i % 2 == 0 ? 5 : 6));
    put(9);
    put(9);  // a pair whose first byte would be the 128th of the literal
    for (int i = 0; i < 3; ++i) put(7);
    for (int i = 0; i < 129; ++i) put(8);
    put(1);
    put(1);
    for (int i = 0; i < 4; ++i) put(2);
    for (std::size_t i = 0; i < 5000; ++i) put(static_cast<std::uint8_t>(i % 3 == 0 ? 3 : 4));
    layer[dulk::kLayerSize - 2] = 11;
    layer[dulk::kLayerSize - 1] = 12;
}

dulk::AudioTrack track(const std::string& name, std::uint8_t channels, std::uint32_t rate, std::size_t samples,
                       std::vector<std::uint16_t> triggers, std::uint32_t& state) {
    dulk::AudioTrack t;
    t.name = name;
    t.channels = channels;
    t.sampleRate = rate;
    t.triggers = std::move(triggers);
    t.samples.resize(samples * channels);
    for (auto& s : t.samples) s = static_cast<std::int16_t>(nextRandom(state));
    return t;
}

dulk::Document minimal(const dulk::SigningIdentity& identity) {
    dulk::Document note = testsupport::minimalNote();
    testsupport::stampCreator(note, identity, "Ada");
    return note;
}

// A spin-off at a fixed speed with music and two effects, texts beyond ASCII and a changed palette.
dulk::Document drawn(const dulk::SigningIdentity& identity) {
    dulk::Document note = testsupport::minimalNote();
    testsupport::stampCreator(note, identity, "Zoë");
    dulk::Metadata& m = note.metadata;
    m.title = "Café night (spin-off)";
    m.description = "Twelve frames\nwith sound: ♪";
    const dulk::SigningIdentity original = testsupport::fixedIdentity(7);
    m.originalAuthorName = "Ünal";
    m.originalAuthorId = dulk::deriveWkid(original.publicIdentity);
    m.originalAuthorIdentity = original.publicIdentity;
    m.parentId = "00000000000000AB";
    m.rootId = "00000000000000CD";
    m.modifiedAt = m.createdAt + 3600;
    m.coverFrame = 4;
    m.speed = 5;
    m.allowSpinoffs = false;
    m.loop = false;
    m.musicAttachedToSpeed = false;
    note.palette[3] = dulk::Color{10, 20, 30, 128};
    note.palette[200] = dulk::Color{1, 2, 3, 0};
    std::uint32_t state = 2463534242u;
    note.frames.resize(12);
    for (std::size_t f = 0; f < note.frames.size(); ++f) {
        for (std::size_t l = 0; l < 4; ++l) {
            if ((f + l) % 3 != 0) drawStrokes(note.frames[f].layers[l], state, static_cast<int>(1 + (f + l) % 4));
        }
    }
    note.frames[7] = note.frames[2];
    note.tracks.push_back(track("music", 2, 22050, 3000, {}, state));
    note.tracks[0].recordedSpeed = 5;
    note.tracks.push_back(track("bell", 1, 8000, 500, {0, 3, 11}, state));
    note.tracks.push_back(track("", 1, 48000, 0, {5}, state));
    return note;
}

// Noise (the coder's worst case) beside the coder's edge cases, in fps mode.
dulk::Document coarse(const dulk::SigningIdentity& identity) {
    dulk::Document note = testsupport::minimalNote();
    testsupport::stampCreator(note, identity, "Ada");
    note.metadata.fps = 24;
    note.metadata.locked = true;
    std::uint32_t state = 88172645u;
    note.frames.resize(3);
    drawNoise(note.frames[0].layers[2], state);
    drawCoderEdges(note.frames[1].layers[0]);
    drawNoise(note.frames[2].layers[3], state);
    drawCoderEdges(note.frames[2].layers[1]);
    note.tracks.push_back(track("music", 1, 11025, 700, {}, state));
    note.tracks[0].recordedFps = 24;
    return note;
}

// Enough frames that packing them is spread over every core, edited last by someone else.
dulk::Document longNote(const dulk::SigningIdentity& identity) {
    dulk::Document note = testsupport::minimalNote();
    testsupport::stampCreator(note, testsupport::fixedIdentity(9), "First");
    testsupport::stampEditor(note, identity, "Second");
    std::uint32_t state = 1234567u;
    note.frames.resize(64);
    for (std::size_t f = 0; f < note.frames.size(); ++f) {
        drawStrokes(note.frames[f].layers[f % 4], state, 2);
        if (f % 16 == 5) drawNoise(note.frames[f].layers[3], state);
    }
    return note;
}

std::string sha256Hex(const std::vector<std::uint8_t>& bytes) {
    dulk::Sha256 hash;
    hash.update(bytes.data(), bytes.size());
    const dulk::Digest digest = hash.finish();
    return base::hexText(digest.data(), digest.size(), false);
}

struct Case {
    const char* name;
    dulk::Document (*make)(const dulk::SigningIdentity&);
    std::size_t size;
    const char* sha256;
};

const Case kCases[] = {
    {"minimal", minimal, 15852, "457b286e79d5da26cec385a74caac1c9ae50aaac05743a681f6b2017672c1504"},
    {"drawn", drawn, 196477, "a31b4976aa6b0301515d99ef230d4c3f440b2d2f6b535e10039b7586298f3868"},
    {"coarse", coarse, 513547, "2c7ebdba8bf0220e0e9c4e5fe679a8099a179f8dcc0500aa564cfde9d4be2ee0"},
    {"long", longNote, 1853181, "9796c9f8af5df517d8092329f9c487de72c2c343b7d5581fcb1dcec6be3c1362"},
};

TEST(SavedBytes, EveryNoteIsWrittenExactlyAsBefore) {
    const dulk::SigningIdentity identity = testsupport::fixedIdentity(4);
    testsupport::TempFolder folder;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const dulk::Document note = c.make(identity);
        const std::string path = folder.file(std::string(c.name) + ".dulk");
        std::string error;
        ASSERT_TRUE(dulk::savePublicSignedFile(path, note, identity, error)) << error;
        const std::vector<std::uint8_t> file = testsupport::readFileBytes(path);
        EXPECT_EQ(file.size(), c.size);
        EXPECT_EQ(sha256Hex(file), c.sha256);
        // The bare body is the file without its footer.
        std::vector<std::uint8_t> body;
        ASSERT_TRUE(dulk::serialize(note, body, error)) << error;
        ASSERT_EQ(body.size() + dulk::kPublicFooterSize, file.size());
        EXPECT_TRUE(std::equal(body.begin(), body.end(), file.begin()));
    }
}

}  // namespace
