/*
 * Checks the rules a document must meet before export and the PNG cover that the export writes.
 * Notes from minimalNote or blockNote are exported into a temporary folder, and the file is judged
 * in two ways: byte by byte against a fixed layout of stored blocks, and by the outside readers
 * pngcheck and PIL, whose pixels must equal the frame composited in memory. The last test makes
 * the export fail in several ways and requires the old target to survive. Running it all needs a
 * shell, pngcheck and a Python with PIL.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "export_notes.h"
#include "note/export.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"
#include "support/run_command.h"
#include "support/temp_folder.h"

namespace {

using testsupport::readFileBytes;
using testsupport::shellQuote;

// Reads four bytes, highest first, as PNG stores its chunk lengths: 00 0E 11 B9 gives 922,041. The
// bytes are widened before the shift because a byte promoted to int can overflow when moved up by
// 24. The caller must make sure that at + 3 is inside the vector.
std::uint32_t be32At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// The pixels of an image file as RGBA bytes, read by PIL.
std::vector<std::uint8_t> pilRgba(const std::string& image, const std::string& raw) {
    std::string output;
    const std::string script =
        "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
        "assert im.size == (640, 360) and im.mode == 'RGBA', (im.size, im.mode)\n"
        "open(sys.argv[2], 'wb').write(im.tobytes())\n";
    // EXPECT stands here because ASSERT needs a function that returns void. A failed assert in the
    // script ends Python with a nonzero status, and 2>&1 brings its message into output.
    EXPECT_EQ(testsupport::runCommand(std::string(TEST_PYTHON) + " -c " + shellQuote(script) + " " + shellQuote(image) +
                                          " " + shellQuote(raw) + " 2>&1",
                                      output),
              0)
        << output;
    return readFileBytes(raw);
}

TEST(ExportCheck, FirstFailingRuleWins) {
    // Ten thousand default frames, with four layers of 230,400 bytes each, would take over 9 GB.
    // Copies of this frame without pixels are cheap, and as their layers are wrong too, that case
    // also shows that the frame count is judged before the layers.
    dulk::Frame bare;
    for (auto& layer : bare.layers) std::vector<std::uint8_t>().swap(layer);
    // The bare frame is passed as an argument because a lambda that captured it could not convert
    // to a plain function pointer.
    struct Case { const char* name; void (*change)(dulk::Document&, const dulk::Frame&); bool cover; const char* error; };
    // Some cases break two rules at once to pin the order: fps 0 comes with cover frame 5 in a
    // one-frame note, and the frame rate must be the error reported.
    const Case cases[] = {
        {"no frames", [](dulk::Document& n, const dulk::Frame&) { n.frames.clear(); }, true,
         "frame count must be between 1 and 9999"},
        {"10000 frames", [](dulk::Document& n, const dulk::Frame& b) { n.frames.assign(10000, b); }, true,
         "frame count must be between 1 and 9999"},
        {"fps 0", [](dulk::Document& n, const dulk::Frame&) { n.metadata.fps = 0; n.metadata.coverFrame = 5; }, true,
         "frame rate must be between 1 and 30 fps"},
        {"fps 31", [](dulk::Document& n, const dulk::Frame&) { n.metadata.fps = 31; }, false,
         "frame rate must be between 1 and 30 fps"},
        {"cover = count", [](dulk::Document& n, const dulk::Frame&) { n.metadata.coverFrame = 1; }, true,
         "cover frame is out of range"},
        {"short layer", [](dulk::Document& n, const dulk::Frame&) { n.frames[0].layers[2].pop_back(); }, false,
         "a layer has the wrong pixel count"},
        {"long layer", [](dulk::Document& n, const dulk::Frame&) { n.frames[0].layers[0].push_back(0); }, true,
         "a layer has the wrong pixel count"},
    };
    for (const Case& c : cases) {
        dulk::Document note = testsupport::minimalNote();
        c.change(note, bare);
        std::string error = "unchanged";
        EXPECT_FALSE(dulk::checkDocument(note, c.cover, error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
    dulk::Document note = testsupport::minimalNote();
    // Out of range for a one-frame note, yet accepted below because the cover flag is false.
    // Success must also clear the old error text.
    note.metadata.coverFrame = 1;
    note.metadata.fps = 30;
    std::string error = "old";
    EXPECT_TRUE(dulk::checkDocument(note, false, error));
    EXPECT_EQ(error, "");
}

TEST(ExportPng, WritesTheFixedLayoutThatReadersAccept) {
    testsupport::TempFolder folder;
    dulk::Document note = exportnotes::blockNote(3);
    note.palette[8] = {10, 20, 30, 128};  // a half-transparent bar over the block
    note.palette[9] = {0, 0, 0, 0};       // an invisible square
    // Frame 2 has background index 16 + 74 = 90 where frame 0 has 16, so exporting the wrong frame
    // would change the pixels.
    note.metadata.coverFrame = 2;
    const std::string path = folder.file("cover.png");
    std::string error = "old";
    ASSERT_TRUE(dulk::exportPngCover(note, path, error)) << error;
    EXPECT_EQ(error, "");

    const auto bytes = readFileBytes(path);
    // Each of the 360 rows is a filter byte and 640 * 4 pixel bytes, 921,960 in total. Fifteen
    // block headers of 5 bytes, the 2-byte zlib header and the 4-byte Adler-32 bring the IDAT data
    // to 922,041. Signature and IHDR add 33, the IDAT length, type and CRC 12, and IEND 12. A
    // different size stops the test, since the reads below rely on it.
    ASSERT_EQ(bytes.size(), 922098u);
    EXPECT_EQ(be32At(bytes, 8), 13u);
    EXPECT_EQ(be32At(bytes, 33), 922041u);
    EXPECT_EQ(std::string(bytes.begin() + 37, bytes.begin() + 41), "IDAT");
    // Stored blocks: 14 of 65,535 bytes with header 0, the last of 4,470 with header 1.
    std::size_t at = 43;
    // The walk starts at 43: 33 bytes before IDAT, 8 for its length and type, and 2 for the zlib
    // header.
    for (int block = 0; block < 15; ++block) {
        const bool last = block == 14;
        ASSERT_EQ(bytes[at], last ? 1 : 0) << block;
        // Stored blocks keep their length low byte first, unlike the chunk lengths, followed by
        // its complement: 4,470 is 76 11, then 89 EE.
        const unsigned length = bytes[at + 1] | (bytes[at + 2] << 8);
        EXPECT_EQ(length, last ? 4470u : 65535u);
        EXPECT_EQ(length ^ (bytes[at + 3] | (bytes[at + 4] << 8)), 0xFFFFu);
        at += 5 + length;
    }
    EXPECT_EQ(at + 4 + 4, bytes.size() - 12);  // Adler-32, IDAT CRC, then IEND

    std::string output;
    EXPECT_EQ(testsupport::runCommand("pngcheck -vt " + shellQuote(path) + " 2>&1", output), 0) << output;
    EXPECT_NE(output.find("No errors detected"), std::string::npos) << output;
    EXPECT_EQ(pilRgba(path, folder.file("pixels.raw")), exportnotes::compositeBytes(note.frames[2], note.palette));
}

TEST(ExportPng, EmptyCoverIsTransparentBlack) {
    testsupport::TempFolder folder;
    const std::string path = folder.file("empty.png");
    std::string error;
    ASSERT_TRUE(dulk::exportPngCover(testsupport::minimalNote(), path, error)) << error;
    EXPECT_EQ(std::filesystem::file_size(path), 922098u);
    const auto pixels = pilRgba(path, folder.file("pixels.raw"));
    ASSERT_EQ(pixels.size(), 921600u);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0), 921600);
}

TEST(ExportPng, FailuresLeaveAnExistingTargetUnchanged) {
    testsupport::TempFolder folder;
    const dulk::Document note = exportnotes::blockNote(1);
    const std::string path = folder.file("cover.png");
    const std::vector<std::uint8_t> old = {'k', 'e', 'e', 'p'};
    ASSERT_TRUE(testsupport::writeFileBytes(path, old));
    std::string error;

    EXPECT_FALSE(dulk::exportPngCover(note, "", error));
    EXPECT_EQ(error, "PNG output path is empty");
    EXPECT_FALSE(dulk::exportPngCover(note, folder.file("missing/cover.png"), error));
    EXPECT_EQ(error, "could not open PNG output");
    dulk::Document noCover = note;
    noCover.metadata.coverFrame = 1;
    EXPECT_FALSE(dulk::exportPngCover(noCover, path, error));
    EXPECT_EQ(error, "cover frame is out of range");
    {
        // The cover needs 922,098 bytes, so this limit makes the export fail while writing, after
        // the checks on the note have passed. The block ends the object's lifetime before the old
        // file is read back.
        testsupport::FileSizeLimit limit(100000);
        ASSERT_TRUE(limit.active());
        EXPECT_FALSE(dulk::exportPngCover(note, path, error));
    }
    EXPECT_EQ(error, "could not finish PNG output");
    EXPECT_EQ(readFileBytes(path), old);
    // A partly written helper file left beside the target would appear here as a second entry.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"cover.png"});
}

}  // namespace
