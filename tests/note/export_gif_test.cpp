/*
 * Exports small notes as GIF and examines the files from several sides: raw bytes at known
 * offsets, the report of gifsicle, and the pixel indexes decoded by Pillow and by a strict decoder
 * script. The decoders run as separate processes and hand their pixels back through a raw file in
 * the test's temporary folder, one byte per pixel. Expected indexes come from the note's own
 * layers, or are set by hand where colours are blended and matched to the palette. The last test
 * provokes failures and checks that a file already at the target survives.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "export_notes.h"
#include "note/export.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"
#include "support/run_command.h"
#include "support/temp_folder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::readFileBytes;
using testsupport::shellQuote;

// Every image's palette indexes, read by PIL in palette mode, back to back.
Bytes pilIndexes(const std::string& gif, const std::string& raw) {
    // Pillow by default turns later images into RGB, which would lose the indexes. This strategy
    // keeps palette mode for as long as the palette stays the same, and the script's own assert
    // checks that for each image.
    const std::string script =
        "import sys\nfrom PIL import Image, GifImagePlugin\n"
        "GifImagePlugin.LOADING_STRATEGY = GifImagePlugin.LoadingStrategy.RGB_AFTER_DIFFERENT_PALETTE_ONLY\n"
        "im = Image.open(sys.argv[1])\nout = open(sys.argv[2], 'wb')\n"
        "for n in range(im.n_frames):\n"
        "    im.seek(n)\n"
        "    assert im.mode == 'P' and im.size == (640, 360), (im.mode, im.size)\n"
        "    out.write(im.tobytes())\n";
    std::string output;
    // Standard error is joined to the output so that a Python traceback appears in the failure
    // message. A fatal ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(testsupport::runCommand(std::string(TEST_PYTHON) + " -c " + shellQuote(script) + " " + shellQuote(gif) +
                                          " " + shellQuote(raw) + " 2>&1",
                                      output),
              0)
        << output;
    return readFileBytes(raw);
}

// Decodes with the strict reader; its report lists each image's mid-stream clears and delay.
Bytes strictIndexes(const std::string& gif, const std::string& raw, std::string& report) {
    EXPECT_EQ(testsupport::runCommand(std::string(TEST_PYTHON) + " " + TEST_SOURCE_DIR "/note/gif_strict_decode.py " +
                                          shellQuote(gif) + " " + shellQuote(raw) + " 2>&1",
                                      report),
              0)
        << report;
    return readFileBytes(raw);
}

// The indexes a frame should carry when every palette entry is opaque or invisible.
Bytes topmostVisible(const dulk::Frame& frame, const dulk::Palette& palette) {
    Bytes out(dulk::kLayerSize, 0);
    for (std::size_t p = 0; p < out.size(); ++p) {
        // Layer 0 is the top, so the first visible index wins and the break stops lower layers
        // from replacing it. A pixel with no visible layer keeps 0.
        for (std::size_t layer = 0; layer < 4; ++layer) {
            const std::uint8_t i = frame.layers[layer][p];
            if (i != 0 && palette[i].a != 0) {
                out[p] = i;
                break;
            }
        }
    }
    return out;
}

Bytes noise(std::size_t count, std::uint32_t seed) {
    Bytes out(count);
    for (auto& v : out) {
        // Unsigned arithmetic wraps modulo 2^32, so a seed gives the same bytes everywhere. Seed
        // 99 becomes 1178692198, whose top byte is 70.
        seed = seed * 1664525u + 1013904223u;
        // The top byte is used because the low bits of such a generator repeat after short
        // periods. Index 0 can occur, so noise includes transparent pixels.
        v = static_cast<std::uint8_t>(seed >> 24);
    }
    return out;
}

// The delay field of every graphic control block, in file order.
std::vector<int> delays(const Bytes& b) {
    std::vector<int> out;
    // The blocks start at 781, after 13 header bytes and a table of 256 * 3 colour bytes.
    for (std::size_t at = 781; at + 8 < b.size(); ++at) {
        // Five fixed bytes are compared, including the block's terminator and the image separator
        // behind it, which makes a chance match inside compressed pixels unlikely.
        if (b[at] == 0x21 && b[at + 1] == 0xF9 && b[at + 2] == 4 && b[at + 7] == 0 && b[at + 8] == 0x2C) {
            // The delay is stored low byte first, in hundredths of a second.
            out.push_back(b[at + 4] | (b[at + 5] << 8));
        }
    }
    return out;
}

TEST(ExportGif, LoopsForeverWithTheNoteTimingAndTransparentIndexZero) {
    testsupport::TempFolder folder;
    dulk::Document note = exportnotes::blockNote(6);
    note.palette[9] = {1, 2, 3, 0};  // an invisible square: the layers below show
    note.metadata.loop = false;      // not consulted
    const std::string path = folder.file("anim.gif");
    std::string error = "old";
    ASSERT_TRUE(dulk::exportGif(note, path, error)) << error;
    EXPECT_EQ(error, "");

    const Bytes b = readFileBytes(path);
    // The size is stored low byte first: 640 is 0x0280 and 360 is 0x0168.
    const Bytes head = {'G', 'I', 'F', '8', '9', 'a', 0x80, 2, 0x68, 1, 0xF7, 1, 0};
    // The slices below reach up to byte 800, so a shorter file must end the test here.
    ASSERT_GT(b.size(), 800u);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 13), head);
    // Entry i sits at 13 + 3 * i, so entry 3 fills bytes 22 to 24.
    EXPECT_EQ((Bytes{b[13 + 3 * 3], b[14 + 3 * 3], b[15 + 3 * 3]}), (Bytes{255, 52, 63}));
    // The colour table has no room for alpha; the invisible entry keeps its red, green and blue
    // there.
    EXPECT_EQ((Bytes{b[13 + 3 * 9], b[14 + 3 * 9], b[15 + 3 * 9]}), (Bytes{1, 2, 3}));
    const std::string loop(b.begin() + 781, b.begin() + 800);
    // The length 19 is given because the literal contains zero bytes, at which a plain string
    // conversion would stop.
    EXPECT_EQ(loop, std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19));
    EXPECT_EQ(b.back(), 0x3B);
    // Frames of 8 1/3 hundredths end at 8.33, 16.67, 25, 33.33, 41.67 and 50. Rounding those end
    // times and taking the differences gives this pattern, so the error does not build up; a fixed
    // 8 would run short by 2 after six frames.
    EXPECT_EQ(delays(b), (std::vector<int>{8, 9, 8, 8, 9, 8}));

    std::string info;
    ASSERT_EQ(testsupport::runCommand("gifsicle --info " + shellQuote(path) + " 2>&1", info), 0) << info;
    EXPECT_NE(info.find("6 images"), std::string::npos) << info;
    EXPECT_NE(info.find("loop forever"), std::string::npos) << info;
    EXPECT_NE(info.find("+ image #5 640x360 transparent 0\n    disposal background delay 0.08s"), std::string::npos)
        << info;
    EXPECT_NE(info.find("+ image #1 640x360 transparent 0\n    disposal background delay 0.09s"), std::string::npos)
        << info;
    EXPECT_EQ(info.find("warning"), std::string::npos) << info;

    Bytes expected;
    for (const dulk::Frame& frame : note.frames) {
        const Bytes indexes = topmostVisible(frame, note.palette);
        expected.insert(expected.end(), indexes.begin(), indexes.end());
    }
    // The images are compared as one block, which also checks their order and number.
    EXPECT_EQ(pilIndexes(path, folder.file("pil.raw")), expected);
}

TEST(ExportGif, SlowestSpeedDelaysAlternateAroundTwoSeconds) {
    testsupport::TempFolder folder;
    dulk::Document note = testsupport::minimalNote();
    note.frames.assign(3, dulk::Frame{});
    note.metadata.speed = 1;
    const std::string path = folder.file("slow.gif");
    std::string error;
    ASSERT_TRUE(dulk::exportGif(note, path, error)) << error;
    // At 0.4985 frames per second a frame lasts 200.6 hundredths, so the rounded end times are
    // 201, 401 and 602.
    EXPECT_EQ(delays(readFileBytes(path)), (std::vector<int>{201, 200, 201}));
}

TEST(ExportGif, PartialAlphaPalettesAreCompositedAndMappedToTheNearestEntry) {
    testsupport::TempFolder folder;
    dulk::Document note = testsupport::minimalNote();
    // The filler replaces the note's own colours, so no other entry can come closer to the reds
    // and the near-blue set below.
    note.palette.fill(dulk::Color{0, 0, 255, 255});
    note.palette[0] = {0, 0, 0, 0};
    note.palette[2] = {0, 0, 0, 255};
    note.palette[5] = {100, 0, 0, 255};
    note.palette[9] = {120, 0, 0, 255};
    // The blend is (220 * 128 + 127) / 255 = 110, at a distance of 10 from both 100 and 120.
    note.palette[20] = {220, 0, 0, 128};  // over black: (110, 0, 0), as near 5 as 9
    note.palette[21] = {0, 0, 250, 127};  // alone: too transparent to show
    note.palette[22] = {0, 0, 250, 128};  // alone: just opaque enough; 21 has that very colour
    note.palette[23] = {110, 0, 0, 0};    // invisible, so never a match
    dulk::Frame& frame = note.frames[0];
    exportnotes::fillRect(frame, 3, 0, 0, 100, 100, 2);
    exportnotes::fillRect(frame, 1, 0, 0, 100, 100, 20);
    exportnotes::fillRect(frame, 0, 200, 0, 300, 100, 21);
    exportnotes::fillRect(frame, 0, 300, 0, 400, 100, 22);
    exportnotes::fillRect(frame, 3, 400, 0, 500, 100, 9);
    exportnotes::fillRect(frame, 0, 400, 0, 500, 100, 23);
    const std::string path = folder.file("mapped.gif");
    std::string error;
    ASSERT_TRUE(dulk::exportGif(note, path, error)) << error;

    const Bytes indexes = pilIndexes(path, folder.file("pil.raw"));
    ASSERT_EQ(indexes.size(), dulk::kLayerSize);
    struct Case { int x, y; int index; };
    // Both ties go to the lower index: 5 over 9 at equal distance, and 21 over 22 with equal
    // colours. Entry 21 is too transparent to be drawn alone, yet can still be the match for
    // another colour.
    for (const Case c : {Case{50, 50, 5}, Case{250, 50, 0}, Case{350, 50, 21}, Case{450, 50, 9}, Case{600, 300, 0}}) {
        EXPECT_EQ(indexes[static_cast<std::size_t>(c.y * 640 + c.x)], c.index) << c.x << "," << c.y;
    }
}

TEST(ExportGif, UniformAndNoiseFramesRoundTrip) {
    testsupport::TempFolder folder;
    dulk::Document note = testsupport::minimalNote();
    note.frames.assign(2, dulk::Frame{});
    // A run of one index compresses into ever longer phrases. About 680 of them cover the 230400
    // pixels, so the 4096-entry dictionary does not fill and no clear is needed mid-stream.
    note.frames[0].layers[3].assign(dulk::kLayerSize, 7);
    note.frames[1].layers[2] = noise(dulk::kLayerSize, 99);
    const std::string path = folder.file("noise.gif");
    std::string error;
    ASSERT_TRUE(dulk::exportGif(note, path, error)) << error;

    // Both halves start as 7 and the noise then replaces the second. Where the noise is 0 the
    // readers must return 0, not the 7 of the image before.
    Bytes expected(2 * dulk::kLayerSize, 7);
    const Bytes& drawn = note.frames[1].layers[2];
    std::copy(drawn.begin(), drawn.end(), expected.begin() + static_cast<std::ptrdiff_t>(dulk::kLayerSize));
    EXPECT_EQ(pilIndexes(path, folder.file("pil.raw")), expected);
    std::string report;
    EXPECT_EQ(strictIndexes(path, folder.file("strict.raw"), report), expected);
    // The noise fills the dictionary again and again: clear codes follow mid-stream.
    EXPECT_NE(report.find("image 0 clears 0"), std::string::npos) << report;
    EXPECT_EQ(report.find("image 1 clears 0 "), std::string::npos) << report;
}

TEST(ExportGif, EndCodeFollowsAWidthReachedByTheLastEntry) {
    // Noise followed by one repeated index. These lengths make the last dictionary entry bring the
    // next code to exactly 512, 1024 and 2048, with the end code closing on 7 padding bits: one bit
    // narrower and the stream would end exactly where a strict reader still wants one more bit.
    struct Case { unsigned nextCode; std::size_t noiseLength; };
    const Bytes background = noise(dulk::kLayerSize, 12345);
    for (const Case c : {Case{512, 50735}, Case{1024, 7992}, Case{2048, 28785}}) {
        Bytes indexes(dulk::kLayerSize, 7);
        // The noise drives the dictionary to the wanted size; the rest of the picture stays 7.
        std::copy(background.begin(), background.begin() + static_cast<std::ptrdiff_t>(c.noiseLength), indexes.begin());
        unsigned next = 0;
        dulk::gifLzw(indexes.data(), indexes.size(), &next);
        // The lengths hold just for this seed and this way of building the dictionary. If either
        // changes, this stops the test before it checks a case that no longer sits on the
        // boundary.
        ASSERT_EQ(next, c.nextCode);

        testsupport::TempFolder folder;
        dulk::Document note = testsupport::minimalNote();
        note.frames[0].layers[0] = indexes;
        const std::string path = folder.file("end.gif");
        std::string error;
        ASSERT_TRUE(dulk::exportGif(note, path, error)) << error;
        std::string report;
        EXPECT_EQ(strictIndexes(path, folder.file("strict.raw"), report), indexes) << c.nextCode;
        // Seven padding bits mean that the last byte carries a single bit of data, the final bit
        // of the end code.
        EXPECT_NE(report.find("padding 7"), std::string::npos) << report;
        EXPECT_EQ(pilIndexes(path, folder.file("pil.raw")), indexes) << c.nextCode;
    }
}

TEST(ExportGif, FailuresLeaveAnExistingTargetUnchanged) {
    testsupport::TempFolder folder;
    const dulk::Document note = exportnotes::blockNote(3);
    const std::string path = folder.file("anim.gif");
    const Bytes old = {'k', 'e', 'e', 'p'};
    ASSERT_TRUE(testsupport::writeFileBytes(path, old));
    std::string error;

    EXPECT_FALSE(dulk::exportGif(note, "", error));
    EXPECT_EQ(error, "GIF output path is empty");
    EXPECT_FALSE(dulk::exportGif(note, folder.file("missing/anim.gif"), error));
    EXPECT_EQ(error, "could not open GIF output");
    // The remaining failures use the path that holds the old file, so each could damage it.
    dulk::Document empty = note;
    empty.frames.clear();
    EXPECT_FALSE(dulk::exportGif(empty, path, error));
    EXPECT_EQ(error, "frame count must be between 1 and 9999");
    {
        // The limit makes writing fail partway through the export. The block ends its scope before
        // the results are read.
        testsupport::FileSizeLimit limit(5000);
        ASSERT_TRUE(limit.active());
        EXPECT_FALSE(dulk::exportGif(note, path, error));
    }
    // The limit may strike while a frame is written or when the output is completed, so either
    // message will do.
    EXPECT_TRUE(error == "could not write GIF frame" || error == "could not finish GIF output") << error;
    EXPECT_EQ(readFileBytes(path), old);
    // No partial or temporary file may remain beside the target.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"anim.gif"});
}

}  // namespace
