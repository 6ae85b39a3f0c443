/*
 * Checks how packed layers are kept beside the pixels and reused by later saves. A frame holds one
 * shared code per layer; packBody fills it, writableLayer drops it for the layer about to change,
 * and loading restores it where the stored code is the packer's own. The tests compare code
 * pointers to see reuse, and whole files or bodies to see that reuse does not alter the output.
 * The last tests cover notes over the size limit, codes from another writer and a saving process
 * killed partway.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "note/body_format.h"
#include "note/packed_body.h"
#include "note/signed_file.h"
#include "support/body_builder.h"
#include "support/file_bytes.h"
#include "support/note_builders.h"
#include "support/temp_folder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A note of `frames` frames, each with a different stripe on each layer, by the given identity.
dulk::Document stripes(const dulk::SigningIdentity& identity, std::size_t frames) {
    // The stripe of layer l in frame f lies on row 10 * f + l, so frame 2, layer 3 uses row 23.
    // With 360 rows the frame count may not exceed 36. Writing straight into layers is fine here
    // because no codes have been packed yet; later edits must go through writableLayer, or an old
    // code would outlive its pixels.
    dulk::Document note = testsupport::minimalNote();
    testsupport::stampCreator(note, identity, "Ada");
    note.frames.resize(frames);
    for (std::size_t f = 0; f < frames; ++f)
        for (std::size_t l = 0; l < 4; ++l)
            for (std::size_t x = 0; x < 640; ++x) note.frames[f].layers[l][(10 * f + l) * 640 + x] = static_cast<std::uint8_t>(1 + l);
    return note;
}

Bytes saved(const std::string& path, const dulk::Document& note, const dulk::SigningIdentity& identity) {
    std::string error;
    EXPECT_TRUE(dulk::savePublicSignedFile(path, note, identity, error)) << error;
    return testsupport::readFileBytes(path);
}

TEST(PackedBody, ASecondPackReusesTheCodesOfUnchangedLayersAndPacksChangedOnesAgain) {
    dulk::Document note = stripes(testsupport::fixedIdentity(1), 3);
    dulk::PackedBody first;
    std::string error;
    ASSERT_TRUE(dulk::packBody(note, first, error)) << error;
    // Codes are listed frame by frame, four to a frame, so entry 6 is frame 1, layer 2. Equal
    // pointers mean that the note and the packed body share one code.
    for (std::size_t i = 0; i < first.layers.size(); ++i) EXPECT_EQ(note.frames[i / 4].packed[i % 4], first.layers[i]);

    // The code has to be dropped when the layer is handed out, since the write that follows
    // through the returned reference goes unnoticed. Here pixel 5 of row 0 changes from 0 to 9.
    note.frames[1].writableLayer(2)[5] = 9;
    EXPECT_EQ(note.frames[1].packed[2], nullptr);
    EXPECT_NE(note.frames[1].packed[1], nullptr);  // only the layer taken for writing
    dulk::PackedBody second;
    ASSERT_TRUE(dulk::packBody(note, second, error)) << error;
    for (std::size_t i = 0; i < second.layers.size(); ++i) {
        // The first body still holds the old code, so its address cannot be reused and a different
        // pointer really means a new code.
        if (i == 1 * 4 + 2) EXPECT_NE(second.layers[i], first.layers[i]);
        else EXPECT_EQ(second.layers[i], first.layers[i]) << i;  // the very same code, not packed again
    }
    EXPECT_NE(second.layers[6]->bytes, first.layers[6]->bytes);
}

TEST(PackedBody, ACopiedFrameSharesTheCodesOfItsSameLayers) {
    dulk::Document note = stripes(testsupport::fixedIdentity(1), 2);
    dulk::PackedBody body;
    std::string error;
    ASSERT_TRUE(dulk::packBody(note, body, error)) << error;
    // The copy goes to the front, so the frame it was copied from moves from index 1 to 2.
    note.frames.insert(note.frames.begin(), note.frames[1]);
    EXPECT_EQ(note.frames[0].packed, note.frames[2].packed);
    note.frames[0].writableLayer(0)[0] = 3;
    EXPECT_NE(note.frames[2].packed[0], nullptr);  // the frame copied from keeps its own
}

// packBody has to work on a const note as well, where it cannot store codes in the frames. The
// joined result must still equal what serialize writes.
TEST(PackedBody, PackingANoteThatMayNotChangeKeepsNoCodes) {
    const dulk::Document note = stripes(testsupport::fixedIdentity(1), 2);
    dulk::PackedBody body;
    std::string error;
    ASSERT_TRUE(dulk::packBody(note, body, error)) << error;
    for (const dulk::Frame& frame : note.frames)
        for (const auto& code : frame.packed) EXPECT_EQ(code, nullptr);
    Bytes joined = dulk::joinBody(std::move(body), 0);
    Bytes serialized;
    ASSERT_TRUE(dulk::serialize(note, serialized, error));
    EXPECT_EQ(joined, serialized);
}

// What a prepared save writes is the note as it was when prepared, whatever changes after.
TEST(PackedBody, APreparedSaveWritesTheNoteAsItWasWhenPrepared) {
    const dulk::SigningIdentity identity = testsupport::fixedIdentity(2);
    testsupport::TempFolder folder;
    dulk::Document note = stripes(identity, 4);
    // Leaves the note with a code for each layer. The edit below then drops one, so the prepared
    // save mixes reused codes with one layer packed anew.
    dulk::PackedBody warm;  // codes kept from an earlier save
    std::string error;
    ASSERT_TRUE(dulk::packBody(note, warm, error));
    note.frames[3].writableLayer(1)[100] = 7;
    // Copied before the save is prepared, as an independent record of the state the file must
    // show.
    const dulk::Document before = note;
    dulk::PublicSignedNote prepared;
    ASSERT_TRUE(dulk::preparePublicSigned(note, identity, prepared, error)) << error;

    // The edits touch one pixel, a whole layer, the frame list, the title and the palette, since
    // the prepared save must not share changeable data with the note in any of these.
    note.frames[3].writableLayer(1)[101] = 8;
    note.frames[0].writableLayer(0).assign(dulk::kLayerSize, 4);
    note.frames.erase(note.frames.begin() + 1);
    note.metadata.title = "Changed later";
    note.palette[1].r = 0;
    ASSERT_TRUE(dulk::writePublicSigned(folder.file("note.dulk"), prepared, identity, error)) << error;
    dulk::Document fresh = before;
    // Without codes the comparison file is packed from the pixels alone, so equal bytes also show
    // that the reused codes matched their layers.
    for (dulk::Frame& frame : fresh.frames) frame.packed = {};
    EXPECT_EQ(testsupport::readFileBytes(folder.file("note.dulk")), saved(folder.file("fresh.dulk"), fresh, identity));
}

TEST(PackedBody, ANoteBeyondTheLimitIsRefusedWithTheCodesPackedSoFarStillTrue) {
    dulk::Document note = stripes(testsupport::fixedIdentity(1), 6);
    std::string error;
    Bytes out{1, 2};
    // A run covers at most 128 pixels in 2 bytes, so a layer takes at least 230,400 / 128 * 2 =
    // 3,600 bytes. The 24 layers need 86,400 or more, far above the limit of 20,000, and packing
    // stops partway. The output must keep its old contents.
    EXPECT_FALSE(dulk::detail::serializeWithSpare(note, 0, out, error, 20000));
    EXPECT_EQ(error, "file is too large");
    EXPECT_EQ(out, (Bytes{1, 2}));
    dulk::PackedBody body;
    // Any code the refused attempt left on a frame is reused here, so unpacking each layer and
    // comparing it with its pixels would reveal a wrong or half-built one.
    ASSERT_TRUE(dulk::packBody(note, body, error)) << error;
    for (std::size_t i = 0; i < body.layers.size(); ++i) {
        std::vector<std::uint8_t> layer(dulk::kLayerSize);
        ASSERT_TRUE(dulk::unpackLayer(body.layers[i]->bytes.data(), body.layers[i]->bytes.size(), layer.data(),
                                      layer.size()));
        EXPECT_EQ(layer, note.frames[i / 4].layers[i % 4]) << i;
    }
}

// A note read back keeps the code of every layer the packer wrote, so that saving it again packs
// nothing and writes the very same file.
TEST(PackedBody, ANoteReadBackIsSavedAgainFromTheCodesItKept) {
    const dulk::SigningIdentity identity = testsupport::fixedIdentity(5);
    testsupport::TempFolder folder;
    const Bytes first = saved(folder.file("first.dulk"), stripes(identity, 5), identity);
    dulk::Document read;
    std::string error;
    ASSERT_TRUE(dulk::loadSignedFile(folder.file("first.dulk"), read, identity.fileKey, error)) << error;
    for (const dulk::Frame& frame : read.frames)
        for (const auto& code : frame.packed) ASSERT_NE(code, nullptr);
    // Holds references to the codes, so they stay alive and the pointer comparison after preparing
    // is meaningful.
    const auto kept = read.frames[2].packed;
    dulk::PublicSignedNote prepared;
    ASSERT_TRUE(dulk::preparePublicSigned(read, identity, prepared, error)) << error;
    EXPECT_EQ(read.frames[2].packed, kept);  // the same codes, not packed again
    ASSERT_TRUE(dulk::writePublicSigned(folder.file("again.dulk"), prepared, identity, error)) << error;
    EXPECT_EQ(testsupport::readFileBytes(folder.file("again.dulk")), first);
}

// A layer stored in another valid code than the packer's (another writer's choice of packets) keeps
// no code: the next save packs it as the program packs every layer.
TEST(PackedBody, ALayerInAnotherWritersCodeIsPackedAgainOnTheNextSave) {
    Bytes drawn(dulk::kLayerSize, 0);
    // Gives 4, 5, 5, 4, 5, 5 and so on along row 7, so this layer needs more than plain long runs.
    for (std::size_t x = 0; x < 300; ++x) drawn[640 * 7 + x] = static_cast<std::uint8_t>(x % 3 == 0 ? 4 : 5);
    Bytes drawnCode(dulk::packedBound(dulk::kLayerSize));
    // packLayer returns the number of bytes it used; the buffer is first made large enough for the
    // worst case and then cut to that length.
    drawnCode.resize(dulk::packLayer(drawn.data(), drawn.size(), drawnCode.data()));
    Bytes shortRuns;  // transparent as 3,600 runs of 64
    // BF is 80 with 63 in the low bits, a run of 64 pixels, and 3,600 * 64 = 230,400.
    for (int i = 0; i < 3600; ++i) shortRuns.insert(shortRuns.end(), {0xBF, 0});
    Bytes literalStart = {0x02, 0, 0, 0};  // a run of three written as a literal, then the packer's runs
    // The literal header 02 covers three pixels, which leaves 230,397: 1,799 runs of 128 and a
    // last one of 125 with header FC.
    for (std::size_t left = dulk::kLayerSize - 3; left > 0; left -= std::min<std::size_t>(left, 128))
        literalStart.insert(literalStart.end(), {static_cast<std::uint8_t>(0x80 | (std::min<std::size_t>(left, 128) - 1)), 0});
    testsupport::BodySpec spec;
    spec.layerRecords = {testsupport::layerRecord(testsupport::transparentPacked()), testsupport::layerRecord(shortRuns),
                         testsupport::layerRecord(drawnCode), testsupport::layerRecord(literalStart)};
    const Bytes body = testsupport::buildBody(spec);
    dulk::Document read;
    std::string error;
    ASSERT_TRUE(dulk::deserialize(body, read, error)) << error;
    // Layers 0, 1 and 3 decode to the same transparent pixels, so what decides whether a code is
    // kept is its bytes and not the picture. Keeping a foreign code would make the saved file
    // depend on who wrote the note before.
    const auto& codes = read.frames[0].packed;
    ASSERT_NE(codes[0], nullptr);
    EXPECT_EQ(codes[0]->bytes, testsupport::transparentPacked());
    EXPECT_EQ(codes[1], nullptr);
    ASSERT_NE(codes[2], nullptr);
    EXPECT_EQ(codes[2]->bytes, drawnCode);
    // The checksum kept with a code is taken over the packed bytes, not over the pixels.
    EXPECT_EQ(codes[2]->crc, testsupport::referenceCrc32(drawnCode.data(), drawnCode.size()));
    EXPECT_EQ(codes[3], nullptr);

    Bytes again;
    ASSERT_TRUE(dulk::serialize(read, again, error)) << error;
    dulk::Document fresh = read;
    for (dulk::Frame& frame : fresh.frames) frame.packed = {};
    Bytes packedAfresh;
    ASSERT_TRUE(dulk::serialize(fresh, packedAfresh, error)) << error;
    EXPECT_EQ(again, packedAfresh);
    // Layers 1 and 3 were packed again, so the new body cannot equal the one that was read.
    EXPECT_NE(again, body);
}

// A save killed at any moment leaves the note file as one whole save or the other, never a mix.
TEST(PackedBody, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewFile) {
    const dulk::SigningIdentity identity = testsupport::fixedIdentity(3);
    testsupport::TempFolder folder;
    const std::string target = folder.file("note.dulk");
    dulk::Document a = stripes(identity, 30);
    dulk::Document b = a;
    // Each frame of b differs from a in a whole layer, so a file mixing the two saves would match
    // neither of the byte strings below.
    for (dulk::Frame& frame : b.frames) frame.writableLayer(3).assign(dulk::kLayerSize, 5);
    const Bytes bytesA = saved(folder.file("a"), a, identity);
    const Bytes bytesB = saved(folder.file("b"), b, identity);
    ASSERT_TRUE(testsupport::writeFileBytes(target, bytesA));
    for (int round = 0; round < 12; ++round) {
        const pid_t child = fork();
        // This must come before kill: a failed fork returns -1, and kill with -1 would signal
        // every process the user may signal.
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i) {
                std::string error;
                dulk::PublicSignedNote prepared;
                // Taken by reference so that codes packed in one pass are kept for the next. The
                // child starts with b because the target first holds a.
                dulk::Document& note = i % 2 == 0 ? b : a;
                if (!dulk::preparePublicSigned(note, identity, prepared, error) ||
                    !dulk::writePublicSigned(target, prepared, identity, error))
                    _exit(1);
            }
        }
        // The delay grows from 3 ms to 80 ms over the twelve rounds, so the kill lands at
        // different points of the save.
        std::this_thread::sleep_for(std::chrono::milliseconds(3 + 7 * round));
        kill(child, SIGKILL);
        int status = 0;
        // Waiting first makes sure that the child is gone and no longer writing when the file is
        // read.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child that left through _exit was not killed by a signal, so a failed save is reported
        // here and not mistaken for an intact file.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving process stopped by itself";
        const Bytes now = testsupport::readFileBytes(target);
        EXPECT_TRUE(now == bytesA || now == bytesB) << "round " << round << ": " << now.size() << " bytes";
    }
}

}  // namespace
