/*
 * Checks how notes are signed, saved and read back in the forms the reader accepts: a body with a
 * public footer, a body signed with an installation's key, and an unsigned version-1 body. Fixture
 * supplies a valid note with two people, while signBody and the body builders assemble files by
 * hand, so that a correctly signed file can still carry something wrong. Most refusals go through
 * readError, which also checks that the caller's note is left alone. The last tests cover reads
 * that keep fewer frames, the choice of reader for short or unsigned data, and the size limit.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include <sodium.h>
#include <unistd.h>

#include "base/text.h"
#include "note/body_format.h"
#include "note/hash.h"
#include "note/ids.h"
#include "note/labels.h"
#include "note/signed_file.h"
#include "support/body_builder.h"
#include "support/file_bytes.h"
#include "support/note_builders.h"
#include "support/note_compare.h"
#include "support/run_command.h"
#include "support/temp_folder.h"

namespace {

using testsupport::Bytes;

// Handed to reads whose outcome does not come from the key: public files, unsigned bodies, and
// files refused for their size or form.
const dulk::FileKey kAnyKey{};

// An original by one person, edited last by another; both carry public identities.
struct Fixture {
    dulk::SigningIdentity author = testsupport::fixedIdentity(1);
    dulk::SigningIdentity editor = testsupport::fixedIdentity(2);
    // Reads author and editor, so it must stay declared after them: members are initialised in the
    // order of their declaration.
    dulk::Document note = [this] {
        dulk::Document n = testsupport::minimalNote();
        // The creator stands for both the author and the original author. The editor is stamped
        // second, so that the last editor is the one who signs.
        testsupport::stampCreator(n, author, "Author");
        testsupport::stampEditor(n, editor, "Editor");
        // Fills row 100 of layer 1, indexes 64000 to 64639, so that the frame has pixels that can
        // be lost or changed.
        for (std::size_t x = 0; x < 640; ++x) n.frames[0].layers[1][100 * 640 + x] = 4;
        return n;
    }();
};

std::string identityHex(const dulk::PublicIdentity& id) {
    // 32 key bytes and 16 tag bytes give 96 lower-case digits, the form the external checker
    // prints.
    return base::hexText(id.publicKey.data(), 32, false) + base::hexText(id.deviceTag.data(), 16, false);
}

// Appends a public footer signed with `signer`, the way the layout describes it, to any body.
Bytes signBody(const Bytes& body, const dulk::PublicIdentity& author, const dulk::PublicIdentity& original,
               const dulk::SigningIdentity& signer) {
    // The footer is 212 bytes: a 4-byte marker, three identities of 32 + 16 bytes (144), and a
    // 64-byte signature. The identities stand in the order author, original author, signer, and
    // the signer takes the editor's place.
    Bytes file = body;
    file.insert(file.end(), {'D', 'U', 'L', '3'});
    for (const auto* id : {&author, &original, &signer.publicIdentity}) {
        file.insert(file.end(), id->publicKey.begin(), id->publicKey.end());
        file.insert(file.end(), id->deviceTag.begin(), id->deviceTag.end());
    }
    dulk::Sha256 hash;
    hash.update(dulk::kSignatureLabel.data(), dulk::kSignatureLabel.size());
    hash.update(body.data(), body.size());
    // Skips the 4-byte marker, so the digest covers the label, the body and the 144 identity bytes
    // in that order. A different order or range would give a signature the reader refuses.
    hash.update(file.data() + body.size() + 4, 144);
    const dulk::Digest digest = hash.finish();
    std::uint8_t signature[64];
    // The signature is made over the 32-byte digest and not over the file itself. The length
    // output can be null because a detached Ed25519 signature is always 64 bytes.
    crypto_sign_detached(signature, nullptr, digest.data(), digest.size(), signer.secretKey.data());
    file.insert(file.end(), signature, signature + 64);
    return file;
}

Bytes legacyFile(const Bytes& body, const dulk::FileKey& key) { return testsupport::legacySigned(body, key); }

dulk::Document sentinel() {
    dulk::Document note;
    // A recognisable title, so that a failed read that overwrote even part of the note is noticed.
    note.metadata.title = "untouched";
    return note;
}

// Reads bytes and returns the error text ("" on success), checking that a failure leaves the note.
std::string readError(const Bytes& bytes, dulk::Document* out = nullptr, const dulk::FileKey& key = kAnyKey) {
    dulk::Document target = sentinel();
    // Starts with old text so that a successful read has to clear it; otherwise a caller could
    // take the leftover for a new error.
    std::string error = "stale";
    const bool ok = dulk::deserializeSigned(bytes, target, key, error);
    if (!ok) {
        EXPECT_EQ(target.metadata.title, "untouched");
        EXPECT_TRUE(target.frames.empty());
        return error;
    }
    EXPECT_EQ(error, "");
    // The caller's note is filled on success alone, so after a failure it still holds what an
    // earlier read put there.
    if (out != nullptr) *out = std::move(target);
    return "";
}

TEST(PublicSignedFile, RoundTripCarriesTheThreeIdentities) {
    Fixture f;
    testsupport::TempFolder folder;
    const std::string path = folder.file("note.dulk");
    std::string error = "stale";
    ASSERT_TRUE(dulk::savePublicSignedFile(path, f.note, f.editor, error)) << error;
    EXPECT_EQ(error, "");
    // A key that belongs to neither person: a public file must load on an installation that shares
    // no secret with the writer.
    dulk::FileKey otherKey;
    otherKey.fill(0x77);
    dulk::Document back;
    ASSERT_TRUE(dulk::loadSignedFile(path, back, otherKey, error)) << error;
    EXPECT_EQ(testsupport::firstDifference(f.note, back), "");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"note.dulk"});
}

TEST(PublicSignedFile, AnIndependentCheckerVerifiesLayoutAndSignature) {
    Fixture f;
    testsupport::TempFolder folder;
    const std::string path = folder.file("note.dulk");
    std::string error;
    ASSERT_TRUE(dulk::savePublicSignedFile(path, f.note, f.editor, error)) << error;
    // The checker is a separate Python program, so a mistake made alike in the writer and the
    // reader here would still be found. The paths are quoted because they pass through a shell.
    const std::string check = std::string(TEST_PYTHON) + " " +
        testsupport::shellQuote(std::string(TEST_SOURCE_DIR) + "/note/check_public_signed.py") + " " +
        testsupport::shellQuote(path);
    std::string output;
    ASSERT_EQ(testsupport::runCommand(check, output), 0) << output;
    Bytes body;
    ASSERT_TRUE(dulk::serialize(f.note, body, error));
    // Compared as exact text, so the order of the keys and the spacing count. The original is the
    // author again, since the fixture's note is no spin-off.
    const std::string expected = "{\"author\": \"" + identityHex(f.author.publicIdentity) + "\", \"bodySize\": " +
        std::to_string(body.size()) + ", \"editor\": \"" + identityHex(f.editor.publicIdentity) +
        "\", \"ok\": true, \"original\": \"" + identityHex(f.author.publicIdentity) + "\"}\n";
    EXPECT_EQ(output, expected);
    EXPECT_EQ(testsupport::readFileBytes(path).size(), body.size() + 212);

    // The checker is no rubber stamp: it refuses the same file with one signature byte changed.
    Bytes damaged = testsupport::readFileBytes(path);
    // The last byte of the file is the last byte of the signature, so the layout stays readable
    // and the signature alone is wrong.
    damaged[damaged.size() - 1] ^= 1;
    ASSERT_TRUE(testsupport::writeFileBytes(path, damaged));
    EXPECT_EQ(testsupport::runCommand(check, output), 1);
    EXPECT_EQ(output, "{\"ok\": false, \"reason\": \"bad signature\"}\n");
}

struct TamperCase {
    const char* what;
    long offset;  // from the start of the footer; negative: into the body
    std::string message;
};

class PublicSignedTamper : public testing::TestWithParam<TamperCase> {};

TEST_P(PublicSignedTamper, IsRefusedWithItsMessage) {
    Fixture f;
    testsupport::TempFolder folder;
    const std::string path = folder.file("note.dulk");
    std::string error;
    ASSERT_TRUE(dulk::savePublicSignedFile(path, f.note, f.editor, error)) << error;
    Bytes file = testsupport::readFileBytes(path);
    const std::size_t footer = file.size() - 212;
    // 1000 and 2000 are codes and not offsets; the footer has 212 bytes, so they cannot clash with
    // a real one. The editor's tag starts at 4 + 2 * 48 + 32 = 132.
    if (GetParam().offset == 1000) {  // the editor's device tag all zero
        std::memset(file.data() + footer + 132, 0, 16);
    } else if (GetParam().offset == 2000) {  // the body says version 2
        // Byte 4 follows the four letters "DULK" and starts the version. The change also breaks
        // the signature, so the expected message shows that the version is looked at first.
        file[4] = 2;
    } else {
        // A negative offset wraps when it is converted to unsigned, and the sum wraps back: -1
        // lands on the last byte of the body.
        file[footer + GetParam().offset] ^= 0x01;
    }
    EXPECT_EQ(readError(file), GetParam().message);
}

const std::string kBadSignature = "Tamberlino public signature is invalid";
// Within the footer the author's key is at 4 and tag at 36, the original author's key at 52 and
// tag at 84, the editor's key at 100 and tag at 132, and the signature at 148 to 211. With a
// damaged marker the footer is not recognised at all, so the file counts as unsigned instead of
// wrongly signed.
INSTANTIATE_TEST_SUITE_P(Bytes, PublicSignedTamper, testing::Values(
    TamperCase{"body byte", -500, kBadSignature},
    TamperCase{"last body byte", -1, kBadSignature},
    TamperCase{"author key", 4, kBadSignature},
    TamperCase{"author tag", 36 + 15, kBadSignature},
    TamperCase{"original author key", 52 + 31, kBadSignature},
    TamperCase{"editor key", 100, kBadSignature},
    TamperCase{"editor tag", 147, kBadSignature},
    TamperCase{"signature first byte", 148, kBadSignature},
    TamperCase{"signature last byte", 211, kBadSignature},
    TamperCase{"marker", 0, "signed Tamberlino is missing its signature"},
    TamperCase{"editor tag zero", 1000, "public identity footer is invalid"},
    TamperCase{"body version 2", 2000, "unsupported public signed Tamberlino version"}),
    [](const testing::TestParamInfo<TamperCase>& test) {
        // Test names in GoogleTest may not contain spaces, so "body byte" becomes "body_byte".
        std::string name = test.param.what;
        for (char& c : name) if (c == ' ') c = '_';
        return name;
    });

TEST(PublicSignedFile, OlderLayoutBehindAVersion3HeaderIsReadThroughTheFallback) {
    Fixture f;
    testsupport::BodySpec spec;
    spec.version = 1;
    testsupport::TrackSpec music;
    music.samples = {1, -1};
    spec.tracks = {music};
    const dulk::Document& n = f.note;
    // The ids are taken from the fixture because they must agree with the identities in the
    // footer; the builder's own ids would be refused before the layout is of interest.
    spec.ids = {n.metadata.authorId, n.metadata.originalAuthorId, n.metadata.editorId, n.metadata.noteId,
                n.metadata.rootId, "0000000000000000"};
    Bytes body = testsupport::buildBody(spec);
    body[4] = 3;  // not covered by the body CRC
    dulk::Document back;
    // Signed after the version byte was changed, so the signature is valid for the body as it
    // stands.
    ASSERT_EQ(readError(signBody(body, n.metadata.authorIdentity, n.metadata.originalAuthorIdentity, f.editor), &back), "");
    EXPECT_EQ(back.tracks.at(0).recordedFps, 12);  // the version-1 rule
    // The body was given ids alone, so the full identity can have come from nowhere but the
    // footer.
    EXPECT_EQ(identityHex(back.metadata.editorIdentity), identityHex(f.editor.publicIdentity));
}

TEST(PublicSignedFile, IdentitiesInTheFooterMustMatchTheWkids) {
    Fixture f;
    Bytes body;
    std::string error;
    ASSERT_TRUE(dulk::serialize(f.note, body, error));
    // Correctly signed, but the footer names someone else as the author.
    const dulk::SigningIdentity stranger = testsupport::fixedIdentity(9);
    // The signature is valid here because signBody covers whatever identities it is given. The
    // refusal therefore has to come from comparing the id in the body with the one derived from
    // the footer's key.
    EXPECT_EQ(readError(signBody(body, stranger.publicIdentity, f.author.publicIdentity, f.editor)),
              "creator WKID does not match its public identity");
}

TEST(PublicSignedFile, SignerMustBeTheLastEditor) {
    Fixture f;
    testsupport::TempFolder folder;
    const std::string path = folder.file("note.dulk");
    // Something is already at the path, so that each refused save can be shown to leave an
    // existing file as it was.
    ASSERT_TRUE(testsupport::writeFileBytes(path, Bytes{1, 2, 3}));
    dulk::Document noEditorIdentity = f.note;
    noEditorIdentity.metadata.editorIdentity = {};
    dulk::Document otherTag = f.note;
    // One changed bit in the device tag is enough: the whole identity has to match, not just the
    // public key.
    otherTag.metadata.editorIdentity.deviceTag[0] ^= 1;
    for (const dulk::Document* note : {&noEditorIdentity, &otherTag}) {
        std::string error;
        EXPECT_FALSE(dulk::savePublicSignedFile(path, *note, f.editor, error));
        EXPECT_EQ(error, "document last editor does not match signing identity");
    }
    std::string error;
    EXPECT_FALSE(dulk::savePublicSignedFile(path, f.note, f.author, error));
    EXPECT_EQ(error, "document last editor does not match signing identity");
    dulk::SigningIdentity broken = f.editor;  // its public key no longer belongs to its secret key
    // A libsodium Ed25519 secret key is a 32-byte seed followed by the 32-byte public key, so byte
    // 40 lies in the public half. The separate public identity still matches the last editor,
    // which lets the save get as far as signing before it fails.
    broken.secretKey[40] ^= 1;
    EXPECT_FALSE(dulk::savePublicSignedFile(path, f.note, broken, error));
    EXPECT_EQ(error, "could not sign Tamberlino");
    dulk::Document invalid = f.note;
    // The signer is right this time, so the error comes from the body's own checks and is passed
    // on unchanged.
    invalid.metadata.fps = 0;
    EXPECT_FALSE(dulk::savePublicSignedFile(path, invalid, f.editor, error));
    EXPECT_EQ(error, "invalid playback or date metadata");
    // Checked after five refused saves: the old bytes are still there and no temporary file is
    // left beside them.
    EXPECT_EQ(testsupport::readFileBytes(path), (Bytes{1, 2, 3}));
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"note.dulk"});

    dulk::Document lowerCase = f.note;
    // Ids are compared without regard to letter case, so an id in lower case still counts as the
    // signer's.
    for (char& c : lowerCase.metadata.editorId) c = static_cast<char>(std::tolower(c));
    EXPECT_TRUE(dulk::savePublicSignedFile(path, lowerCase, f.editor, error)) << error;
}

TEST(LegacySignedFile, ReadsOnlyWithTheInstallationsKey) {
    Fixture f;
    // A legacy file brings no public identities back, so the note must have none for the
    // comparison after the load to find no difference.
    f.note.metadata.authorIdentity = f.note.metadata.originalAuthorIdentity = f.note.metadata.editorIdentity = {};
    testsupport::TempFolder folder;
    const std::string path = folder.file("legacy.dulk");
    const dulk::FileKey key = f.editor.fileKey;
    std::string error;
    ASSERT_TRUE(dulk::saveSignedFile(path, f.note, key, error)) << error;
    dulk::Document back;
    ASSERT_TRUE(dulk::loadSignedFile(path, back, key, error)) << error;
    EXPECT_EQ(testsupport::firstDifference(f.note, back), "");
    // Same bytes, another installation's key: the file is refused, unlike a public one, which
    // loads with any key.
    EXPECT_EQ(readError(testsupport::readFileBytes(path), nullptr, f.author.fileKey), "Tamberlino signature is invalid");
}

TEST(LegacySignedFile, VersionsAndLayoutFallback) {
    const dulk::FileKey key = testsupport::fixedIdentity(3).fileKey;
    testsupport::BodySpec v2;
    v2.version = 2;
    testsupport::TrackSpec music;
    // The rate tells the two layouts apart: read as version 2 the track gives 10, while the
    // version-1 rule gives 12 for the same track.
    music.rate = 10;
    v2.tracks = {music};
    dulk::Document back;
    ASSERT_EQ(readError(legacyFile(testsupport::buildBody(v2), key), &back, key), "");
    EXPECT_EQ(back.tracks.at(0).recordedFps, 10);

    testsupport::BodySpec v1 = v2;
    v1.version = 1;
    Bytes marked3 = testsupport::buildBody(v1);  // version-1 layout marked 3: read by the fallback
    marked3[4] = 3;
    ASSERT_EQ(readError(legacyFile(marked3, key), &back, key), "");
    // 12 and not 10 shows that the version-1 rule was applied although the header says 3.
    EXPECT_EQ(back.tracks.at(0).recordedFps, 12);

    // A signed body that openly says version 1 is refused, though the same version is accepted
    // without a signature. Two bytes are too few to hold a version at all and get the same
    // message.
    EXPECT_EQ(readError(legacyFile(testsupport::buildBody(v1), key), nullptr, key), "unsupported signed Tamberlino version");
    EXPECT_EQ(readError(legacyFile(Bytes{'D', 'U'}, key), nullptr, key), "unsupported signed Tamberlino version");
}

// A read that keeps only the cover frame, or no frame, is otherwise the full read, for each stored form.
TEST(PartialRead, KeepsTheCoverOrNoFrameAndOtherwiseEqualsTheFullRead) {
    Fixture f;
    for (int i = 1; i < 3; ++i) {
        dulk::Frame frame = f.note.frames[0];
        // Each added frame gets one pixel of its own: frame 1 has value 6 in layer 1 at index 647,
        // and frame 2 has value 7 in layer 2 at index 1287. Without this, keeping the wrong frame
        // would go unnoticed.
        frame.layers[static_cast<std::size_t>(i)][7 + 640 * i] = static_cast<std::uint8_t>(5 + i);
        f.note.frames.push_back(frame);
    }
    // Not frame 0, so a reader that simply kept the first frame would fail.
    f.note.metadata.coverFrame = 1;
    testsupport::TempFolder folder;
    std::string error;
    ASSERT_TRUE(dulk::savePublicSignedFile(folder.file("public.dulk"), f.note, f.editor, error)) << error;
    dulk::Document legacy = f.note;
    legacy.metadata.authorIdentity = legacy.metadata.originalAuthorIdentity = legacy.metadata.editorIdentity = {};
    const dulk::FileKey key = f.editor.fileKey;
    ASSERT_TRUE(dulk::saveSignedFile(folder.file("legacy.dulk"), legacy, key, error)) << error;
    testsupport::BodySpec v1;
    v1.version = 1;
    v1.frameCount = 3;
    v1.coverFrame = 2;
    const Bytes unsignedV1 = testsupport::buildBody(v1);

    for (const Bytes& bytes : {testsupport::readFileBytes(folder.file("public.dulk")),
                               testsupport::readFileBytes(folder.file("legacy.dulk")), unsignedV1}) {
        dulk::Document full;
        ASSERT_TRUE(dulk::deserializeSigned(bytes, full, key, error)) << error;
        for (const dulk::Frames frames : {dulk::Frames::Cover, dulk::Frames::None}) {
            dulk::Document partial;
            ASSERT_TRUE(dulk::deserializeSigned(bytes, partial, key, error, frames)) << error;
            // Built from the full read, so everything but the frames must agree. The cover frame's
            // number stays as stored, so after a cover read it is no index into the frames: the
            // cover sits at 0 even when its number is 1 or 2.
            dulk::Document expected = full;
            expected.frames.clear();
            if (frames == dulk::Frames::Cover) expected.frames.push_back(full.frames.at(full.metadata.coverFrame));
            EXPECT_EQ(testsupport::firstDifference(expected, partial), "");
        }
    }
}

// A layer stream that does not fill its layer exactly is refused by every read, behind a valid layer
// CRC, body CRC and signature, in the cover frame or another.
TEST(PartialRead, ADamagedLayerStreamBehindValidChecksumsIsRefusedByEveryRead) {
    const dulk::FileKey key = testsupport::fixedIdentity(3).fileKey;
    const Bytes transparent = testsupport::transparentPacked();
    Bytes over = transparent;
    // A run is a control byte and a value byte. The layer is already full before this one, so it
    // would write beyond the end.
    over.insert(over.end(), {0x80, 0x00});  // one run past the layer's end
    const Bytes shortOne(transparent.begin(), transparent.end() - 2);  // 128 pixels missing
    Bytes cut = transparent;
    cut.push_back(0x05);  // a literal packet without its bytes
    Bytes runWithoutValue = transparent;
    // The stream stops between a run's control byte and its value, so reading the value would go
    // past the input.
    runWithoutValue.push_back(0x80);
    struct Case {
        const char* name;
        const Bytes* packed;
        int record;  // the damaged layer record: frame * 4 + layer; -1 for none
    };
    // Records 4 to 7 belong to frame 1, which neither a cover read nor a read without frames
    // keeps. They must still be refused, so skipping a frame may not mean skipping the check of
    // its layers.
    const Case cases[] = {{"intact", &transparent, -1},    {"over in the cover", &over, 0},
                          {"over elsewhere", &over, 5},    {"short elsewhere", &shortOne, 6},
                          {"cut literal", &cut, 7},        {"run without value", &runWithoutValue, 4}};
    for (const Case& c : cases) {
        testsupport::BodySpec s;
        s.frameCount = 2;
        // The record is built around the damaged bytes, so its CRC matches them and the length
        // check is what has to catch the fault.
        for (int i = 0; i < 8; ++i) s.layerRecords.push_back(testsupport::layerRecord(i == c.record ? *c.packed : transparent));
        const Bytes file = legacyFile(testsupport::buildBody(s), key);
        for (const dulk::Frames frames : {dulk::Frames::All, dulk::Frames::Cover, dulk::Frames::None}) {
            dulk::Document out = sentinel();
            std::string error;
            const bool ok = dulk::deserializeSigned(file, out, key, error, frames);
            // The intact case guards the test itself: if the hand-built file were refused for some
            // other reason, the damaged cases would prove nothing.
            EXPECT_EQ(ok, c.record < 0) << c.name;
            if (!ok) {
                EXPECT_EQ(error, "invalid frame layer or failed layer CRC") << c.name;
                EXPECT_EQ(out.metadata.title, "untouched") << c.name;
            }
        }
    }
}

TEST(SignedFileDispatch, UnsignedBodiesAndShortBuffers) {
    testsupport::BodySpec v1;
    v1.version = 1;
    dulk::Document back;
    EXPECT_EQ(readError(testsupport::buildBody(v1), &back), "");
    EXPECT_EQ(back.metadata.noteId, "A1B2C3D4E5F60718");
    // Without a footer, version 1 is accepted and the builder's default version is not, so cutting
    // off a signature does not turn a signed note into a readable unsigned one.
    EXPECT_EQ(readError(testsupport::buildBody({})), "signed Tamberlino is missing its signature");
    for (std::size_t n = 0; n <= 5; ++n) EXPECT_EQ(readError(Bytes(n, 1)), "file size is outside supported bounds") << n;
    // The right letters and version 1 do not help: seven bytes are refused on their size before
    // the content counts.
    EXPECT_EQ(readError(Bytes{'D', 'U', 'L', 'K', 1, 0, 9}), "file size is outside supported bounds");
}

TEST(SignedFileDispatch, FileFailures) {
    testsupport::TempFolder folder;
    dulk::Document target = sentinel();
    std::string error;
    EXPECT_FALSE(dulk::loadSignedFile(folder.file("missing.dulk"), target, kAnyKey, error));
    EXPECT_EQ(error, "could not open file");
    const dulk::Document bare = testsupport::minimalNote();
    // saveFile() writes the body alone, and the signed reader must refuse such a file just as it
    // refuses the same bytes from memory.
    ASSERT_TRUE(dulk::saveFile(folder.file("bare.dulk"), bare, error));
    EXPECT_FALSE(dulk::loadSignedFile(folder.file("bare.dulk"), target, kAnyKey, error));
    EXPECT_EQ(error, "signed Tamberlino is missing its signature");
    EXPECT_EQ(target.metadata.title, "untouched");
}

// The largest body with its footer must be readable, or a note that saved could never load again.
TEST(SignedFileDispatch, ReadLimitAdmitsTheLargestPublicSignedFile) {
    // 536870912 is 512 MiB, the largest body, and 212 is the public footer.
    EXPECT_EQ(dulk::kMaxNoteFileSize, 536870912u + 212u);
    testsupport::TempFolder folder;
    const std::string above = folder.file("above.dulk");
    std::ofstream(above).close();
    // Sparse, so it costs no disk; it is refused on its size before anything is read.
    ASSERT_EQ(truncate(above.c_str(), static_cast<off_t>(dulk::kMaxNoteFileSize + 1)), 0);
    dulk::Document target = sentinel();
    std::string error;
    EXPECT_FALSE(dulk::loadSignedFile(above, target, kAnyKey, error));
    EXPECT_EQ(error, "file is too large");
    // The limit itself is allowed (shown on a small file and limit, since reading 512 MiB is slow).
    const std::string small = folder.file("small");
    ASSERT_TRUE(testsupport::writeFileBytes(small, Bytes(300, 7)));
    dulk::detail::FileBytes file;
    // Exactly at the limit is accepted and one byte over is refused, which is the same boundary
    // the sparse file tests from above.
    EXPECT_TRUE(dulk::detail::readWholeFile(small, 300, file, error));
    EXPECT_EQ(file.size, 300u);
    EXPECT_FALSE(dulk::detail::readWholeFile(small, 299, file, error));
    EXPECT_EQ(error, "file is too large");
}

}  // namespace
