/*
 * Checks the note body format from one packed layer up to whole files. The layer tests hold the
 * packer against a slow reference written here, and the unpacker against the check that writes
 * nothing. The body tests serialize a note, read it back and compare the two with firstDifference,
 * or craft bytes with testsupport::BodySpec. Crafted damage is normally resealed, so that the
 * check under test refuses it and not the size or CRC check in front. Refused reads go into a
 * sentinel note that must stay unchanged.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "note/body_format.h"
#include "support/body_builder.h"
#include "support/note_builders.h"
#include "support/note_compare.h"
#include "support/temp_folder.h"

namespace {

using testsupport::Bytes;

// A deterministic spread of values with few equal neighbours.
std::uint8_t noise(std::uint32_t& state) {
    // A linear congruential step that relies on unsigned wrap at 32 bits. The top byte is returned
    // because the low bits of such a generator repeat after short periods.
    state = state * 1664525u + 1013904223u;
    return static_cast<std::uint8_t>(state >> 24);
}

// A spin-off with every field the body stores set to something other than its default.
dulk::Document richNote() {
    dulk::Document note;
    dulk::Metadata& m = note.metadata;
    // Characters of several bytes make the stored length, which counts bytes, differ from the
    // number of characters.
    m.title = "Ünïcode title ✓";
    m.description = std::string(4000, 'd') + " 🎵";
    m.authorName = "Ada";
    // Names and ids all differ from one another, so two fields swapped by the writer or the reader
    // would show.
    m.originalAuthorName = "Grace";
    m.editorName = "Linus";
    m.authorId = "0123456789ABCDEF";
    m.originalAuthorId = "FEDCBA9876543210";
    m.editorId = "00000000000000A1";
    m.noteId = "AAAABBBBCCCCDDDD";
    m.rootId = "1234567890ABCDEF";
    m.parentId = "1111222233334444";
    m.createdAt = 1700000000;
    m.modifiedAt = 1700000500;
    m.coverFrame = 2;
    m.fps = 24;
    m.locked = true;
    m.allowSpinoffs = false;
    m.musicAttachedToSpeed = false;
    m.loop = false;
    // Fully transparent but still red: the channels must survive even where the alpha hides them.
    note.palette[0] = dulk::Color{255, 0, 0, 0};
    note.palette[20] = dulk::Color{1, 2, 3, 4};
    note.frames.resize(3);
    std::uint32_t state = 7;
    for (std::size_t x = 100; x < 400; ++x) note.frames[0].layers[0][180 * 640 + x] = 3;  // a stroke
    // The layers cover the packer's kinds of input: a short stroke on an empty layer, noise that
    // is nearly all literals, one solid colour, and specks 37 cells apart. The last speck lies at
    // 4999 * 37 = 184963, inside the layer.
    for (auto& px : note.frames[0].layers[1]) px = noise(state);
    std::fill(note.frames[1].layers[3].begin(), note.frames[1].layers[3].end(), std::uint8_t{9});
    for (std::size_t i = 0; i < 5000; ++i) note.frames[2].layers[2][i * 37 % dulk::kLayerSize] = noise(state);
    dulk::AudioTrack music;
    music.name = "music";
    music.sampleRate = 44100;
    music.channels = 2;
    music.recordedFps = 12;
    // Runs from -30000 to 1999 * 31 - 30000 = 31969, which fits 16 bits. The count is even, as
    // stereo needs.
    for (int i = 0; i < 2000; ++i) music.samples.push_back(static_cast<std::int16_t>(i * 31 - 30000));
    dulk::AudioTrack effect;
    effect.name = "pop";
    effect.sampleRate = 8000;
    // The first and the last of the three frames.
    effect.triggers = {0, 2};
    // Both ends of the 16-bit range, where a wrong sign or width would show.
    effect.samples = {-32768, 32767, 0, 1};
    dulk::AudioTrack second = effect;
    second.sampleRate = 48000;
    second.triggers = {1};
    dulk::AudioTrack silent;
    silent.sampleRate = 22050;
    // The music has to come first: the reader refuses triggers on track 0, and the effects carry
    // them.
    note.tracks = {music, effect, second, silent};
    return note;
}

// packLayer writes into a buffer sized for the worst case and returns the length it used, to which
// the buffer is then cut.
Bytes pack(const Bytes& layer) {
    Bytes out(dulk::packedBound(layer.size()));
    out.resize(dulk::packLayer(layer.data(), layer.size(), out.data()));
    return out;
}

struct PackCase {
    Bytes layer;
    Bytes packed;
};

class PackLayer : public testing::TestWithParam<PackCase> {};

TEST_P(PackLayer, PacksAsTheCoderDefinesAndDecodesBack) {
    EXPECT_EQ(pack(GetParam().layer), GetParam().packed);
    // 0xEE occurs in none of the example layers, so a byte the unpacker skipped would stand out.
    Bytes back(GetParam().layer.size(), 0xEE);
    EXPECT_TRUE(dulk::unpackLayer(GetParam().packed.data(), GetParam().packed.size(), back.data(), back.size()));
    EXPECT_EQ(back, GetParam().layer);
}

// One run holds at most 128, so 130 equal bytes become 0xFF 0x41 and a pair. Two bytes are too few
// for a run packet and stay literal: 0x01 0x41 0x41.
const Bytes kA130 = Bytes(130, 0x41);
// A control byte with the top bit set repeats the next byte (control & 0x7F) + 1 times, so 0x82
// 0x42 is three times 0x42. Without the top bit, control + 1 literal bytes follow. Runs start at
// three equal bytes; pairs stay inside literals, as in the second and fourth example.
INSTANTIATE_TEST_SUITE_P(Examples, PackLayer, testing::Values(
    PackCase{{0x41, 0x41, 0x42, 0x42, 0x42}, {0x01, 0x41, 0x41, 0x82, 0x42}},
    PackCase{{0x41, 0x41, 0x42}, {0x02, 0x41, 0x41, 0x42}},
    PackCase{{7}, {0x00, 7}},
    PackCase{{1, 2, 2, 3}, {0x03, 1, 2, 2, 3}},
    PackCase{kA130, {0xFF, 0x41, 0x01, 0x41, 0x41}},
    PackCase{{5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 6}, {0x89, 5, 0x00, 6}},
    PackCase{{9, 9, 9, 9, 9, 9, 9, 9, 9}, {0x88, 9}}));

// 640 * 360 = 230400 pixels make 1800 runs of 128, at two bytes each.
TEST(PackLayer, TransparentLayerIs1800RunsOf128) {
    const Bytes packed = pack(Bytes(dulk::kLayerSize, 0));
    ASSERT_EQ(packed.size(), 3600u);
    EXPECT_EQ(packed, testsupport::transparentPacked());
}

TEST(PackLayer, LayerWithoutEqualNeighboursIs1800LiteralPackets) {
    Bytes layer(dulk::kLayerSize);
    // Neighbours differ everywhere, also where the count wraps from 250 to 0.
    for (std::size_t i = 0; i < layer.size(); ++i) layer[i] = static_cast<std::uint8_t>(i % 251);
    const Bytes packed = pack(layer);
    // 1800 packets of one control byte and 128 literals: 1800 * 129 = 232200. The loop below
    // therefore finds a control byte at each multiple of 129.
    ASSERT_EQ(packed.size(), 232200u);
    for (std::size_t i = 0; i < packed.size(); i += 129) ASSERT_EQ(packed[i], 0x7F) << i;
    Bytes back(dulk::kLayerSize);
    EXPECT_TRUE(dulk::unpackLayer(packed.data(), packed.size(), back.data(), back.size()));
    EXPECT_EQ(back, layer);
}

// The coder's steps transcribed one byte at a time, as the oracle for the packer's faster scan.
Bytes referencePack(const Bytes& layer) {
    const std::size_t n = layer.size();
    Bytes out;
    std::size_t p = 0;
    while (p < n) {
        std::size_t r = 1;
        while (p + r < n && layer[p + r] == layer[p] && r < 128) ++r;
        // Three equal bytes are the shortest run worth a packet. The length is stored less one, so
        // a run of 3 gives 0x82 and one of 128 gives 0xFF.
        if (r >= 3) {
            out.push_back(static_cast<std::uint8_t>(0x80 | (r - 1)));
            out.push_back(layer[p]);
            p += r;
            continue;
        }
        // The one or two bytes counted so far open a literal packet, and q is its end. For 1, 2,
        // 2, 3 it moves from 1 over the pair to 3, then to 4, and the packet is 0x03 1 2 2 3.
        std::size_t q = p + r;
        while (q < n && q - p <= 127) {
            // A triple ahead ends the literals, so that it gets a run packet of its own.
            if (q + 2 < n && layer[q] == layer[q + 1] && layer[q + 1] == layer[q + 2]) break;
            // A pair is taken in one step so that it is not split between two packets.
            const std::size_t step = q + 1 < n && layer[q + 1] == layer[q] ? 2 : 1;
            // A single byte always fits here. A pair met at 127 literals would make 129, so the
            // packet closes one byte short of its limit.
            if (q - p + step > 128) break;
            q += step;
        }
        out.push_back(static_cast<std::uint8_t>(q - p - 1));
        out.insert(out.end(), layer.begin() + static_cast<std::ptrdiff_t>(p), layer.begin() + static_cast<std::ptrdiff_t>(q));
        p = q;
    }
    return out;
}

// Layers of few distinct values are full of pairs and triples at every offset, which is where a
// scan that looks at many bytes at once can go wrong; lengths cross the 128-byte packet limit.
TEST(PackLayer, AgreesWithTheByteByByteStepsOnRandomLayers) {
    std::uint32_t state = 20261217;
    for (int trial = 0; trial < 3000; ++trial) {
        // Cycles through 1 to 5. One means a layer of a single value, two to four give many short
        // runs, and five stands for all 256 values.
        const std::uint32_t alphabet = 1 + trial % 5;
        // Two draws form a number from 0 to 1023, which the remainder and the added one bring to 1
        // to 900. A layer is therefore never empty.
        const std::size_t length = 1 + (static_cast<std::size_t>(noise(state)) << 2 | noise(state) % 4) % 900;
        Bytes layer(length);
        for (auto& v : layer) v = static_cast<std::uint8_t>(noise(state) % (alphabet == 5 ? 256 : alphabet));
        // Break up long runs now and then so literal packets reach their limit.
        if (trial % 3 == 0)
            for (std::size_t i = 0; i < length; i += 1 + noise(state) % 7) layer[i] = static_cast<std::uint8_t>(100 + i % 97);
        ASSERT_EQ(pack(layer), referencePack(layer)) << "trial " << trial << " length " << length;
    }
}

TEST(PackLayer, APairThatWouldMakeThePacketLongerThan128EndsItAt127) {
    // A pair at 126 fills places 126 and 127 and just fits, giving 0x7F for 128 bytes. At 127 it
    // would need place 128 as well, so the packet stops at 127 bytes, 0x7E. At 128 it belongs to
    // the next packet.
    for (std::size_t pairAt : {125u, 126u, 127u, 128u}) {
        Bytes layer(300);
        for (std::size_t i = 0; i < layer.size(); ++i) layer[i] = static_cast<std::uint8_t>(i % 200);
        layer[pairAt + 1] = layer[pairAt];
        ASSERT_EQ(pack(layer), referencePack(layer)) << "pair at " << pairAt;
        EXPECT_EQ(pack(layer)[0], pairAt == 127 ? 0x7E : 0x7F) << "pair at " << pairAt;
    }
}

// Other codes that unpack to the same layer: every maximal run as a run packet (runs of 1 and 2
// too), literals only, and the written code with its runs or literal packets cut in two.
std::vector<Bytes> otherCodes(const Bytes& layer, const Bytes& written) {
    Bytes runsOnly;
    for (std::size_t p = 0; p < layer.size();) {
        std::size_t run = 1;
        while (p + run < layer.size() && layer[p + run] == layer[p] && run < 128) ++run;
        // The unpacker takes runs of one and two, such as 0x80 5, although the packer writes such
        // bytes as literals.
        runsOnly.insert(runsOnly.end(), {static_cast<std::uint8_t>(0x80 | (run - 1)), layer[p]});
        p += run;
    }
    Bytes literalsOnly;
    // Cuts at fixed steps of 128 whatever the bytes are; the last packet takes the rest.
    for (std::size_t p = 0; p < layer.size(); p += 128) {
        const std::size_t count = std::min<std::size_t>(128, layer.size() - p);
        literalsOnly.push_back(static_cast<std::uint8_t>(count - 1));
        literalsOnly.insert(literalsOnly.end(), layer.begin() + static_cast<std::ptrdiff_t>(p),
                            layer.begin() + static_cast<std::ptrdiff_t>(p + count));
    }
    Bytes cutRuns;
    Bytes cutLiterals;
    // Walks the written code packet by packet. Both outputs receive each packet, and each output
    // cuts just one kind, so they differ from the written code by that alone.
    for (std::size_t i = 0; i < written.size();) {
        const std::uint8_t control = written[i];
        if (control & 0x80) {
            const std::size_t count = (control & 0x7Fu) + 1;
            // From six up, both halves are still runs of three or more: 7 becomes 3 and 4, or 0x82
            // and 0x83. Each half is a packet the packer could write, so only the needless cut
            // gives the code away.
            if (count >= 6) {
                cutRuns.insert(cutRuns.end(), {static_cast<std::uint8_t>(0x80 | (count / 2 - 1)), written[i + 1]});
                cutRuns.insert(cutRuns.end(), {static_cast<std::uint8_t>(0x80 | (count - count / 2 - 1)), written[i + 1]});
            } else {
                cutRuns.insert(cutRuns.end(), written.begin() + static_cast<std::ptrdiff_t>(i),
                               written.begin() + static_cast<std::ptrdiff_t>(i + 2));
            }
            cutLiterals.insert(cutLiterals.end(), written.begin() + static_cast<std::ptrdiff_t>(i),
                               written.begin() + static_cast<std::ptrdiff_t>(i + 2));
            i += 2;
        } else {
            const std::size_t count = control + 1u;
            const auto first = written.begin() + static_cast<std::ptrdiff_t>(i + 1);
            cutRuns.insert(cutRuns.end(), written.begin() + static_cast<std::ptrdiff_t>(i), first + static_cast<std::ptrdiff_t>(count));
            // A literal packet of one byte cannot be halved; one of 5 becomes 2 and 3.
            if (count >= 2) {
                cutLiterals.push_back(static_cast<std::uint8_t>(count / 2 - 1));
                cutLiterals.insert(cutLiterals.end(), first, first + static_cast<std::ptrdiff_t>(count / 2));
                cutLiterals.push_back(static_cast<std::uint8_t>(count - count / 2 - 1));
                cutLiterals.insert(cutLiterals.end(), first + static_cast<std::ptrdiff_t>(count / 2),
                                   first + static_cast<std::ptrdiff_t>(count));
            } else {
                cutLiterals.insert(cutLiterals.end(), written.begin() + static_cast<std::ptrdiff_t>(i),
                                   first + static_cast<std::ptrdiff_t>(count));
            }
            i += 1 + count;
        }
    }
    // Some of these can equal the written code, for example cutRuns when no run is as long as six.
    // Callers have to compare before they treat one as different.
    return {runsOnly, literalsOnly, cutRuns, cutLiterals};
}

// A code is recognised as the packer's exactly when it is the byte-by-byte steps' code; every other
// code of the same layer is not.
TEST(PackLayer, OnlyThePackersOwnCodeIsRecognisedAsWritten) {
    std::uint32_t state = 777;
    int others = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        const std::uint32_t alphabet = 1 + trial % 5;
        const std::size_t length = 1 + (static_cast<std::size_t>(noise(state)) << 2 | noise(state) % 4) % 700;
        Bytes layer(length);
        for (auto& v : layer) v = static_cast<std::uint8_t>(noise(state) % (alphabet == 5 ? 256 : alphabet));
        const Bytes written = referencePack(layer);
        // The layer is passed along with its code and must be what the code unpacks to; the loop
        // below makes sure of that before it asks.
        ASSERT_TRUE(dulk::packsAsWritten(written.data(), written.size(), layer.data(), layer.size())) << trial;
        for (const Bytes& other : otherCodes(layer, written)) {
            Bytes back(length);
            // Tests otherCodes itself first: an answer about a code for another layer would mean
            // nothing.
            ASSERT_TRUE(dulk::unpackLayer(other.data(), other.size(), back.data(), back.size()));
            ASSERT_EQ(back, layer);
            EXPECT_EQ(dulk::packsAsWritten(other.data(), other.size(), layer.data(), layer.size()), other == written)
                << "trial " << trial;
            // Counted over 2000 * 4 = 8000 codes, so that the test cannot pass on codes that
            // merely repeat the written one.
            others += other != written;
        }
    }
    EXPECT_GT(others, 4000);  // most of them differ from the written code
    const Bytes empty(dulk::kLayerSize, 0);
    const Bytes transparent = testsupport::transparentPacked();
    EXPECT_TRUE(dulk::packsAsWritten(transparent.data(), transparent.size(), empty.data(), empty.size()));
}

struct UnpackCase {
    const char* what;
    Bytes packed;
    bool ok;
};

class UnpackLayer : public testing::TestWithParam<UnpackCase> {};

TEST_P(UnpackLayer, FillsExactlyTheLayerWithEveryPackedByte) {
    // The streams in the table are written for a layer of exactly four pixels.
    Bytes layer(4);
    EXPECT_EQ(dulk::unpackLayer(GetParam().packed.data(), GetParam().packed.size(), layer.data(), layer.size()),
              GetParam().ok) << GetParam().what;
    EXPECT_EQ(dulk::checkPackedLayer(GetParam().packed.data(), GetParam().packed.size(), layer.size()),
              GetParam().ok) << GetParam().what;
}

// The check that writes nothing answers as unpacking does, on streams that are mostly valid with one
// byte changed, cut or added.
TEST(UnpackLayer, TheCheckAloneAgreesWithUnpackingOnDamagedStreams) {
    std::uint32_t state = 12345;
    auto next = [&state] {
        // Separate from noise: this one returns the upper 16 bits, enough to choose any position
        // in a packed layer of 300 pixels.
        state = state * 1103515245u + 12345u;
        return state >> 16;
    };
    Bytes layer(300);
    int accepted = 0;
    for (int round = 0; round < 4000; ++round) {
        // About one pixel in three is random and the rest are 7, which gives runs and literals in
        // one stream.
        for (auto& px : layer) px = static_cast<std::uint8_t>(next() % 3 == 0 ? next() : 7);
        Bytes packed = pack(layer);
        const std::size_t at = next() % packed.size();
        // A changed byte, a cut, an added byte, or no damage. A changed pixel value still unpacks,
        // so no case has a fixed answer; the test only asks that both functions agree.
        switch (next() % 4) {
            case 0: packed[at] = static_cast<std::uint8_t>(next()); break;
            case 1: packed.resize(at); break;
            case 2: packed.insert(packed.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(next())); break;
            default: break;
        }
        Bytes back(layer.size());
        const bool unpacked = dulk::unpackLayer(packed.data(), packed.size(), back.data(), back.size());
        ASSERT_EQ(dulk::checkPackedLayer(packed.data(), packed.size(), layer.size()), unpacked) << "round " << round;
        accepted += unpacked ? 1 : 0;
    }
    EXPECT_GT(accepted, 500);  // both answers occur often enough to compare
    EXPECT_LT(accepted, 3500);
}

// The first stream gives 1 + 2 + 1 = 4 pixels. 0x84 5 would give five and 0x82 5 only three. In
// the last one the layer is full after 0x83 5, and the byte left over refuses it, so both the
// input and the output must end together.
INSTANTIATE_TEST_SUITE_P(Cases, UnpackLayer, testing::Values(
    UnpackCase{"runs of one and two", {0x80, 5, 0x81, 6, 0x00, 7}, true},
    UnpackCase{"run past the layer", {0x84, 5}, false},
    UnpackCase{"literal past the layer", {0x04, 1, 2, 3, 4, 5}, false},
    UnpackCase{"run control without its value", {0x82, 5, 0x80}, false},
    UnpackCase{"literal longer than what is left", {0x03, 1, 2}, false},
    UnpackCase{"too few bytes", {0x82, 5}, false},
    UnpackCase{"bytes after the layer is full", {0x83, 5, 0x80}, false}));

TEST(BodyFormat, EveryFieldSurvivesARoundTrip) {
    const dulk::Document note = richNote();
    // Old content in the output must be replaced, not added to, and an old error must be cleared.
    Bytes body = {1, 2, 3};
    std::string error = "stale";
    ASSERT_TRUE(dulk::serialize(note, body, error)) << error;
    EXPECT_EQ(error, "");
    // Byte 4 follows the four magic bytes and holds the version the writer uses.
    EXPECT_EQ(body[4], 3);
    dulk::Document back;
    ASSERT_TRUE(dulk::deserialize(body, back, error)) << error;
    EXPECT_EQ(testsupport::firstDifference(note, back), "");
}

// Frames are unpacked on several threads at once: each must land in its own place, whichever order
// the threads take them in, and a partial read must keep exactly the cover.
TEST(BodyFormat, ManyFramesReadBackEachInItsPlace) {
    dulk::Document note = testsupport::minimalNote();
    note.frames.resize(61);
    std::uint32_t state = 11;
    for (std::size_t f = 0; f < note.frames.size(); ++f) {
        for (std::size_t l = 0; l < 4; ++l) {
            auto& layer = note.frames[f].layers[l];
            // A band whose row and width say which frame and layer it is, and some noise.
            for (std::size_t x = 0; x < 8 + f; ++x) layer[(f % 360) * 640 + x] = static_cast<std::uint8_t>(1 + l);
            // Specks 4099 cells apart, shifted by 17 for each frame. The furthest is 49 * 4099 +
            // 60 * 17 = 201871, still inside the layer.
            for (std::size_t i = 0; i < 50; ++i) layer[(i * 4099 + f * 17) % dulk::kLayerSize] = noise(state);
        }
    }
    // Neither the first nor the last frame, so a partial read that simply took one of those would
    // fail.
    note.metadata.coverFrame = 37;
    Bytes body;
    std::string error;
    ASSERT_TRUE(dulk::serialize(note, body, error)) << error;
    dulk::Document back;
    ASSERT_TRUE(dulk::deserialize(body, back, error)) << error;
    EXPECT_EQ(testsupport::firstDifference(note, back), "");

    dulk::Document cover;
    ASSERT_TRUE(dulk::detail::deserializeBody(body.data(), body.size(), 0, cover, error, dulk::Frames::Cover)) << error;
    // The one frame kept sits at index 0, although the cover's number in the note is 37.
    ASSERT_EQ(cover.frames.size(), 1u);
    EXPECT_TRUE(cover.frames[0].layers == note.frames[37].layers);
}

TEST(BodyFormat, TransparentFrameGives3600BytesPerLayer) {
    const dulk::Document note = testsupport::minimalNote();
    Bytes body;
    std::string error;
    ASSERT_TRUE(dulk::serialize(note, body, error)) << error;
    // Five texts, each with a length of two bytes in front. The three names are equally long here,
    // and the description adds nothing.
    const std::size_t texts = 5 * 2 + note.metadata.title.size() + 3 * note.metadata.authorName.size();
    // 1060 is the header of 36 bytes and 256 palette colours of 4 bytes. After the texts come six
    // ids of 16 characters and 20 more bytes.
    const std::size_t layersAt = 1060 + texts + 6 * 16 + 20;
    // A layer record has 9 bytes before its packed data: the coding, a size of four bytes and a
    // CRC-32.
    ASSERT_EQ(body.size(), layersAt + 4 * (9 + 3600));
    EXPECT_EQ(body[layersAt], 1);
    // The size is stored low byte first: 3600 is 0x0E10, so 0x10 comes before 0x0E.
    EXPECT_EQ(body[layersAt + 1] | body[layersAt + 2] << 8, 3600);
    // The independent builder writes the same body for the same note.
    testsupport::BodySpec spec;
    spec.flags = 6;  // spin-offs allowed, music attached to speed, looping
    spec.texts[0] = note.metadata.title;
    // A round trip alone would miss a mistake that the writer and the reader share.
    EXPECT_EQ(body, testsupport::buildBody(spec));
    dulk::Document back;
    ASSERT_TRUE(dulk::deserialize(body, back, error));
    EXPECT_EQ(testsupport::firstDifference(note, back), "");
}

TEST(BodyFormat, WriterRefusesInvalidNotesAndLeavesTheOutput) {
    dulk::Document noFrames = testsupport::minimalNote();
    noFrames.frames.clear();
    dulk::Document fpsOnSpeed = richNote();  // the rate byte would be read back as a speed
    fpsOnSpeed.metadata.speed = 4;
    const std::pair<const dulk::Document*, const char*> cases[] = {
        {&noFrames, "frame count must be between 1 and 9999"}, {&fpsOnSpeed, "invalid audio track"}};
    for (const auto& [note, message] : cases) {
        Bytes body = {9, 9};
        std::string error;
        EXPECT_FALSE(dulk::serialize(*note, body, error));
        EXPECT_EQ(error, message);
        EXPECT_EQ(body, (Bytes{9, 9}));
    }
}

TEST(BodyFormat, RecordedSpeedWithoutANoteSpeedReadsBackAsFps) {
    dulk::Document note = richNote();
    // The body has one rate byte per track. The note's own speed decides how it is read: without
    // one, the 3 comes back as frames per second.
    note.tracks[0].recordedFps = 0;
    note.tracks[0].recordedSpeed = 3;
    Bytes body;
    std::string error;
    ASSERT_TRUE(dulk::serialize(note, body, error));
    dulk::Document back;
    ASSERT_TRUE(dulk::deserialize(body, back, error)) << error;
    EXPECT_EQ(back.tracks[0].recordedFps, 3);
    EXPECT_EQ(back.tracks[0].recordedSpeed, 0);
    note.metadata.speed = 5;  // with a note speed the byte keeps its meaning
    ASSERT_TRUE(dulk::serialize(note, body, error));
    ASSERT_TRUE(dulk::deserialize(body, back, error)) << error;
    EXPECT_EQ(back.tracks[0].recordedSpeed, 3);
    EXPECT_EQ(back.metadata.speed, 5);
}

TEST(BodyFormat, WriterStopsAtTheSizeLimitBeforeBuildingTheWholeBody) {
    dulk::Document note = testsupport::minimalNote();
    note.frames.resize(20);
    std::uint32_t state = 3;
    // One noisy layer per frame takes roughly 230000 bytes, so 20 frames need somewhat under 5
    // million: above the first limit and below the second.
    for (auto& frame : note.frames)
        for (auto& px : frame.layers[0]) px = noise(state);
    Bytes body = {4};
    std::string error;
    EXPECT_FALSE(dulk::detail::serializeWithSpare(note, 0, body, error, 1000000));
    EXPECT_EQ(error, "file is too large");
    EXPECT_EQ(body, Bytes{4});
    // The same note passes with more room, so the limit was the only reason for the refusal.
    EXPECT_TRUE(dulk::detail::serializeWithSpare(note, 0, body, error, 20000000));
}

// A note whose title is a sentinel, to show that a failed read leaves the target alone.
dulk::Document sentinel() {
    dulk::Document note;
    note.metadata.title = "untouched";
    return note;
}

// Checks the exact message, and that neither the title nor the frame list of the target was
// touched by a read that failed part way.
void expectRefused(const Bytes& body, const std::string& message) {
    dulk::Document target = sentinel();
    std::string error;
    EXPECT_FALSE(dulk::deserialize(body, target, error));
    EXPECT_EQ(error, message);
    EXPECT_EQ(target.metadata.title, "untouched");
    EXPECT_TRUE(target.frames.empty());
}

// Header fields at their offsets, for crafting.
void put16(Bytes& b, std::size_t at, std::uint16_t v) {
    // Low byte first: 641 is 0x0281 and is stored as 0x81, 0x02. The caller must leave room for
    // both bytes.
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

struct ReaderCase {
    const char* what;
    Bytes body;
    std::string message;
};

// Each body is spoiled in one respect. Values the builder can express go through a BodySpec, the
// others are patched into a finished body at their offset. Several faults share a message, so the
// name in each case is what tells them apart.
std::vector<ReaderCase> readerCases() {
    using testsupport::BodySpec;
    using testsupport::TrackSpec;
    std::vector<ReaderCase> cases;
    const auto spec = [](auto change) {
        BodySpec s;
        change(s);
        return testsupport::buildBody(s);
    };
    // Resealing makes the stored size and CRC fit the patched bytes, which lets the reader get as
    // far as the check under test. The two cases about the seal itself pass false.
    const auto patched = [](auto change, bool resealed = true) {
        Bytes b = testsupport::buildBody({});
        change(b);
        if (resealed) testsupport::reseal(b);
        return b;
    };
    TrackSpec music;
    music.samples = {1, 2, 3};
    TrackSpec effect;
    // A track's index must match its place in the list, so this effect is meant to follow the
    // music.
    effect.index = 1;
    effect.triggers = {0};

    cases.push_back({"empty", {}, "file size is outside supported bounds"});
    // One byte less than the header.
    cases.push_back({"35 bytes", Bytes(35, 0), "file size is outside supported bounds"});
    cases.push_back({"magic", patched([](Bytes& b) { b[3] = 'X'; }), "invalid or truncated DULK header"});
    const char* layout = "unsupported DULK layout or failed file CRC";
    cases.push_back({"version 4", spec([](BodySpec& s) { s.version = 4; }), layout});
    cases.push_back({"header size", patched([](Bytes& b) { put16(b, 6, 37); }), layout});
    // The patched numbers lie right beside the valid ones, 640 and 360, so a loose comparison
    // would let them through.
    cases.push_back({"width", patched([](Bytes& b) { put16(b, 20, 641); }), layout});
    cases.push_back({"height", patched([](Bytes& b) { put16(b, 22, 359); }), layout});
    cases.push_back({"layer count", patched([](Bytes& b) { b[24] = 3; }), layout});
    cases.push_back({"palette size", patched([](Bytes& b) { put16(b, 25, 255); }), layout});
    cases.push_back({"fps 0", spec([](BodySpec& s) { s.fps = 0; }), layout});
    cases.push_back({"fps 31", spec([](BodySpec& s) { s.fps = 31; }), layout});
    cases.push_back({"flags 16", spec([](BodySpec& s) { s.flags = 16; }), layout});
    // The same bit is accepted in version 3, where it means that the music is attached to the
    // speed.
    cases.push_back({"version 1 flags 4", spec([](BodySpec& s) { s.version = 1; s.flags = 4; }), layout});
    cases.push_back({"no frames", spec([](BodySpec& s) { s.frameCount = 0; }), layout});
    cases.push_back({"10000 frames", patched([](Bytes& b) { put16(b, 29, 10000); }), layout});
    cases.push_back({"five tracks", patched([](Bytes& b) { b[33] = 5; }), layout});
    cases.push_back({"speed 9", spec([](BodySpec& s) { s.speed = 9; }), layout});
    cases.push_back({"speed in version 2", spec([](BodySpec& s) { s.version = 2; s.speed = 1; }), layout});
    // Here the extra byte contradicts the stored size. The later trailing-byte case reseals and so
    // gets past this to the end of the records.
    cases.push_back({"stored size", patched([](Bytes& b) { b.push_back(0); }, false), layout});
    cases.push_back({"body CRC", patched([](Bytes& b) { b[2000] ^= 1; }, false), layout});
    // The header is whole, but 24 of the palette's 1024 bytes are gone.
    cases.push_back({"short palette", patched([](Bytes& b) { b.resize(36 + 1000); }), "truncated palette"});
    const char* metadata = "invalid or truncated metadata";
    cases.push_back({"title too long", spec([](BodySpec& s) { s.texts[0] = std::string(257, 't'); }), metadata});
    // The explicit length keeps the zero byte; without it the string would end at "a".
    cases.push_back({"zero byte in a name", spec([](BodySpec& s) { s.texts[2] = std::string("a\0b", 3); }), metadata});
    // A two-byte form of code point zero, which UTF-8 forbids as overlong.
    cases.push_back({"bad UTF-8", spec([](BodySpec& s) { s.texts[1] = "\xC0\x80"; }), metadata});
    cases.push_back({"null note id", spec([](BodySpec& s) { s.ids[3] = "0000000000000000"; }), metadata});
    cases.push_back({"id with a G", spec([](BodySpec& s) { s.ids[0] = "0F1E2D3C4B5A697G"; }), metadata});
    cases.push_back({"cut in the times", patched([](Bytes& b) { b.resize(1060 + 40 + 96 + 10); }), metadata});
    const char* layer = "invalid frame layer or failed layer CRC";
    const Bytes transparent = testsupport::transparentPacked();
    // Puts the given record first and fills the frame's other three layers with good ones, so only
    // the first can be refused.
    const auto layers = [&](Bytes first) {
        return spec([&](BodySpec& s) {
            s.layerRecords = {first};
            for (int i = 0; i < 3; ++i) s.layerRecords.push_back(testsupport::layerRecord(transparent));
        });
    };
    Bytes coding2 = testsupport::layerRecord(transparent);
    coding2[0] = 2;
    cases.push_back({"coding 2", layers(coding2), layer});
    cases.push_back({"packed size 0", layers(testsupport::layerRecord({})), layer});
    cases.push_back({"layer CRC", layers(testsupport::layerRecord(transparent, 12345)), layer});
    // Two bytes are one run packet, so this layer is 128 pixels short. Its CRC fits the shortened
    // data, which leaves the pixel count as the fault.
    Bytes shortLayer(transparent.begin(), transparent.end() - 2);
    cases.push_back({"too few pixels", layers(testsupport::layerRecord(shortLayer)), layer});
    Bytes overLayer = transparent;
    overLayer.insert(overLayer.end(), {0x80, 0});
    cases.push_back({"too many pixels", layers(testsupport::layerRecord(overLayer)), layer});
    // One whole record of 9 + 3600 bytes. With no tracks behind the layers, it is the last one.
    cases.push_back({"missing layer", patched([](Bytes& b) { b.resize(b.size() - 3609); }), layer});
    const char* audio = "invalid audio metadata";
    const auto tracks = [&](std::vector<TrackSpec> t, std::uint16_t speed = 0) {
        return spec([&](BodySpec& s) {
            s.tracks = t;
            s.speed = speed;
        });
    };
    TrackSpec wrongIndex = music;
    wrongIndex.index = 1;
    TrackSpec musicTriggers = music;
    musicTriggers.triggers = {0};
    TrackSpec threeChannels = music;
    threeChannels.channels = 3;
    TrackSpec oddStereo = music;
    // Three samples cannot be shared out evenly over two channels.
    oddStereo.channels = 2;
    TrackSpec slow = music;
    slow.sampleRate = 7999;
    TrackSpec badName = music;
    badName.name = "\xFF";
    TrackSpec longName = music;
    longName.name = std::string(65, 'n');
    TrackSpec manyTriggers = effect;
    // Two triggers against the single frame of the default body, so the count is refused before
    // the order matters.
    manyTriggers.triggers = {0, 0};
    cases.push_back({"track index", tracks({wrongIndex}), audio});
    cases.push_back({"music with triggers", tracks({musicTriggers}), audio});
    cases.push_back({"three channels", tracks({threeChannels}), audio});
    cases.push_back({"odd stereo", tracks({oddStereo}), audio});
    cases.push_back({"7999 Hz", tracks({slow}), audio});
    cases.push_back({"bad track name", tracks({badName}), audio});
    cases.push_back({"long track name", tracks({longName}), audio});
    cases.push_back({"more triggers than frames", tracks({music, manyTriggers}), audio});
    // The body is rebuilt inside the patch and resealed after the cut. The cut takes the 6 bytes
    // of the three samples and the 8 bytes before them, their count and CRC-32.
    cases.push_back({"cut in the sample count", patched([&](Bytes& b) {
        b = testsupport::buildBody([&] { BodySpec s; s.tracks = {music}; return s; }());
        b.resize(b.size() - 6 - 8);
    }), audio});
    TrackSpec effectRate = effect;
    effectRate.rate = 2;
    cases.push_back({"effect with a speed", tracks({music, effectRate}, 4), "invalid sound-effect speed metadata"});
    // Without samples the record ends in 8 bytes of count and CRC-32, so one byte more cuts into
    // the trigger.
    cases.push_back({"cut in the triggers", patched([&](Bytes& b) {
        TrackSpec e = effect;
        e.samples.clear();
        b = testsupport::buildBody([&] { BodySpec s; s.tracks = {music, e}; return s; }());
        b.resize(b.size() - 8 - 1);
    }), "truncated audio triggers"});
    TrackSpec badCrc = music;
    // The body's own CRC is computed over this wrong value and holds, so the refusal comes from
    // the check of the samples.
    badCrc.sampleCrc = 77;
    cases.push_back({"sample CRC", tracks({badCrc}), "truncated audio or failed audio CRC"});
    cases.push_back({"cut in the samples", patched([&](Bytes& b) {
        b = testsupport::buildBody([&] { BodySpec s; s.tracks = {music}; return s; }());
        b.pop_back();
    }), "truncated audio or failed audio CRC"});
    cases.push_back({"trailing byte", patched([](Bytes& b) { b.push_back(0); }), "unexpected trailing data"});
    TrackSpec unsorted = effect;
    unsorted.triggers = {0, 0};
    cases.push_back({"unsorted triggers", spec([&](BodySpec& s) {
        // Two frames make room for two triggers, so the reader reaches the check of their order.
        s.frameCount = 2;
        s.tracks = {music, unsorted};
    }), "audio frame triggers must be sorted, unique and in range"});
    // The body has one frame, so index 1 is already past the end.
    cases.push_back({"cover frame", spec([](BodySpec& s) { s.coverFrame = 1; }), "invalid playback or date metadata"});
    return cases;
}

TEST(BodyReader, EachCraftedBodyGetsItsMessageAndTheTargetStays) {
    for (const ReaderCase& c : readerCases()) {
        // Adds the case's name to a failure, since the assertions sit in a shared helper.
        SCOPED_TRACE(c.what);
        expectRefused(c.body, c.message);
    }
}

TEST(BodyReader, AFlippedBitIsCaughtByTheBodyCrc) {
    dulk::Document note = richNote();
    Bytes body;
    std::string error;
    ASSERT_TRUE(dulk::serialize(note, body, error));
    // A packed layer byte, a stored layer CRC-32, and the sample CRC-32 and a sample of the third track
    // (the fourth track record, without samples, takes the last 19 bytes).
    const std::size_t layersAt = 1060 + 10 + note.metadata.title.size() + note.metadata.description.size() +
        3 + 5 + 5 + 96 + 20;
    // The body CRC is compared before the records are read, so damage to a layer or to samples
    // also gets the layout message and not that of its own CRC.
    for (std::size_t at : {layersAt + 9 + 100, layersAt + 5, body.size() - 19 - 8 - 2, body.size() - 19 - 1}) {
        Bytes damaged = body;
        damaged[at] ^= 0x10;
        SCOPED_TRACE(at);
        expectRefused(damaged, "unsupported DULK layout or failed file CRC");
    }
}

TEST(BodyReader, VersionOneReadsWithItsDefaults) {
    testsupport::BodySpec spec;
    spec.version = 1;
    spec.fps = 8;
    // Bit 1 locks the note and bit 2 allows spin-offs. Looping and attached music are not stored
    // in this version and read as on.
    spec.flags = 3;
    testsupport::TrackSpec music;
    music.samples = {5, 6};
    music.rate = 99;  // not written in version 1
    spec.tracks = {music};
    dulk::Document note;
    std::string error;
    ASSERT_TRUE(dulk::deserialize(testsupport::buildBody(spec), note, error)) << error;
    EXPECT_TRUE(note.metadata.locked);
    EXPECT_TRUE(note.metadata.allowSpinoffs);
    EXPECT_TRUE(note.metadata.loop);
    EXPECT_TRUE(note.metadata.musicAttachedToSpeed);
    // With no rate byte to read, the music takes the note's own 8 frames per second.
    EXPECT_EQ(note.tracks.at(0).recordedFps, 8);
    EXPECT_EQ(note.tracks[0].samples, (std::vector<std::int16_t>{5, 6}));
}

TEST(BodyReader, VersionTwoReadsFlagsAndTheRateByteAsFps) {
    testsupport::BodySpec spec;
    spec.version = 2;
    // The loop bit is inverted: set, it turns looping off. The other two settings are off because
    // their bits are missing.
    spec.flags = 8;  // loop off, music not attached, spin-offs not allowed
    testsupport::TrackSpec music;
    music.rate = 15;
    spec.tracks = {music};
    dulk::Document note;
    std::string error;
    ASSERT_TRUE(dulk::deserialize(testsupport::buildBody(spec), note, error)) << error;
    EXPECT_FALSE(note.metadata.loop);
    EXPECT_FALSE(note.metadata.musicAttachedToSpeed);
    EXPECT_FALSE(note.metadata.allowSpinoffs);
    EXPECT_EQ(note.tracks.at(0).recordedFps, 15);
    EXPECT_EQ(note.tracks[0].recordedSpeed, 0);
}

TEST(BodyReader, TwoStoredColoursAreReplaced) {
    testsupport::BodySpec spec;
    // The match is on the three colour channels. The alpha of a replaced colour is kept, as the 7
    // shows, and a fully transparent entry is left alone.
    spec.palette[30] = {26, 40, 72, 255};
    spec.palette[31] = {26, 40, 72, 0};
    spec.palette[32] = {92, 224, 36, 7};
    dulk::Document note;
    std::string error;
    ASSERT_TRUE(dulk::deserialize(testsupport::buildBody(spec), note, error)) << error;
    const auto rgba = [&](int i) {
        const dulk::Color c = note.palette[i];
        return std::array<int, 4>{c.r, c.g, c.b, c.a};
    };
    EXPECT_EQ(rgba(30), (std::array<int, 4>{132, 66, 183, 255}));
    EXPECT_EQ(rgba(31), (std::array<int, 4>{26, 40, 72, 0}));
    EXPECT_EQ(rgba(32), (std::array<int, 4>{239, 68, 133, 7}));
}

TEST(BodyReader, IdentifiersAreReadInUpperCase) {
    testsupport::BodySpec spec;
    spec.ids = {"0f1e2d3c4b5a6978", "0F1E2D3C4B5A6978", "0f1e2d3c4b5a6978", "bbbbccccddddeeee", "a1b2c3d4e5f60718",
                "a1b2c3d4e5f60718"};
    dulk::Document note;
    std::string error;
    ASSERT_TRUE(dulk::deserialize(testsupport::buildBody(spec), note, error)) << error;
    EXPECT_EQ(note.metadata.authorId, "0F1E2D3C4B5A6978");
    EXPECT_EQ(note.metadata.noteId, "BBBBCCCCDDDDEEEE");
    EXPECT_EQ(note.metadata.parentId, "A1B2C3D4E5F60718");
    // Reads into the note that still holds the first body's parent id, so a reader that left old
    // fields standing would fail here.
    ASSERT_TRUE(dulk::deserialize(testsupport::buildBody({}), note, error));
    EXPECT_EQ(note.metadata.parentId, "");
}

TEST(BodyFile, SavesAndLoadsABareBody) {
    testsupport::TempFolder folder;
    const dulk::Document note = richNote();
    std::string error;
    ASSERT_TRUE(dulk::saveFile(folder.file("bare.dulk"), note, error)) << error;
    dulk::Document back;
    ASSERT_TRUE(dulk::loadFile(folder.file("bare.dulk"), back, error)) << error;
    EXPECT_EQ(testsupport::firstDifference(note, back), "");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"bare.dulk"});
}

TEST(BodyFile, FileFailuresHaveTheirMessages) {
    testsupport::TempFolder folder;
    // Constructing the stream is enough to create a file of zero bytes.
    std::ofstream(folder.file("empty"));
    // A sparse file one byte above the limit costs no disk space.
    ASSERT_EQ(truncate((std::ofstream(folder.file("huge")), folder.file("huge")).c_str(), dulk::kMaxBodySize + 1), 0);
    // The folder itself stands for a path that can be opened but not read, which separates the
    // last message from the one for a missing file.
    const std::pair<std::string, const char*> cases[] = {
        {folder.file("empty"), "file size is outside supported bounds"},
        {folder.file("missing"), "could not open file"},
        {folder.file("huge"), "file is too large"},
        {folder.path().string(), "could not read complete file"}};
    for (const auto& [path, message] : cases) {
        // A new sentinel for each path, so one failed load cannot hide what another did to the
        // target.
        dulk::Document target = sentinel();
        std::string error;
        EXPECT_FALSE(dulk::loadFile(path, target, error)) << path;
        EXPECT_EQ(error, message) << path;
        EXPECT_EQ(target.metadata.title, "untouched");
    }
}

}  // namespace
