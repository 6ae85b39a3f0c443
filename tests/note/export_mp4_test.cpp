/*
 * Exports notes as MP4 files holding one JPEG per frame, and checks the boxes byte by byte as well
 * as through ffprobe and ffmpeg. A small box finder walks paths such as moov/trak/tkhd, and the
 * field readers on top of it take offsets counted from the start of the box. The movie box is also
 * built alone from lists of sizes and offsets, which lets timing and long durations be tested
 * without encoding thousands of frames. Exported files share one layout: 32 bytes of file type, an
 * 8-byte mdat header, then the frames from byte 40.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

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

std::uint32_t be32At(const Bytes& b, std::size_t at) {
    // Each byte is widened before the shift, since a byte of 0x80 or more shifted by 24 would not
    // fit a signed int. The bytes 00 01 45 85 read as 83333. The caller must make sure that four
    // bytes are there.
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

std::uint64_t be64At(const Bytes& b, std::size_t at) {
    return (std::uint64_t{be32At(b, at)} << 32) | be32At(b, at + 4);
}

struct Box {
    std::size_t start = 0;
    std::size_t size = 0;
    // The offset includes the 8 bytes of size and type, so 8 is the first byte after that header.
    std::size_t payload(std::size_t offset) const { return start + offset; }
};

// Finds a box by its path of types ("moov/trak/tkhd"), looking inside the containers on the way.
std::optional<Box> findBox(const Bytes& b, const std::string& path, std::size_t from = 0, std::size_t to = 0) {
    // A to of 0 stands for the end of the buffer. The recursive calls below pass at + size, which
    // is at least 8, so they do not trigger it.
    if (to == 0) to = b.size();
    const std::size_t slash = path.find('/');
    const std::string first = path.substr(0, slash);
    for (std::size_t at = from; at + 8 <= to;) {
        const std::size_t size = be32At(b, at);
        // A size below 8 would keep the walk from moving past the header, or stop it for good at
        // 0. The special sizes 0 and 1 of the format are therefore treated as not found.
        if (size < 8 || at + size > to) return std::nullopt;
        if (std::string(b.begin() + static_cast<std::ptrdiff_t>(at + 4), b.begin() + static_cast<std::ptrdiff_t>(at + 8)) ==
            first) {
            if (slash == std::string::npos) return Box{at, size};
            // These two boxes hold version, flags and an entry count before their children, 8
            // bytes more than a plain container.
            const std::size_t skip = (first == "stsd" || first == "dref") ? 16 : 8;
            // The search commits to the first box of this type; a later sibling with the same name
            // is not tried.
            return findBox(b, path.substr(slash + 1), at + skip, at + size);
        }
        at += size;
    }
    return std::nullopt;
}

// Reads one box's version byte and the big-endian u32 at offset.
std::uint32_t field(const Bytes& b, const std::string& path, std::size_t offset) {
    // Offset 0 reads the box's size and 8 its version and flags together. A missing box is
    // recorded as a failure and read as 0.
    const auto box = findBox(b, path);
    EXPECT_TRUE(box.has_value()) << path;
    return box ? be32At(b, box->payload(offset)) : 0;
}

std::size_t boxSize(const Bytes& b, const std::string& path) {
    // A missing box gives 0, which no real box can have, so the caller's comparison fails.
    const auto box = findBox(b, path);
    return box ? box->size : 0;
}

TEST(ExportMp4, OneFrameAtTwelveFramesPerSecond) {
    testsupport::TempFolder folder;
    const std::string path = folder.file("one.mp4");
    std::string error = "old";
    ASSERT_TRUE(dulk::exportMp4(exportnotes::blockNote(1), path, error)) << error;
    EXPECT_EQ(error, "");
    const Bytes b = readFileBytes(path);

    const Bytes ftyp = {0, 0, 0, 32, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm', 0, 0, 2, 0,
                        'i', 's', 'o', 'm', 'i', 's', 'o', '2', 'm', 'p', '4', '1', 'm', 'j', 'p', 'g'};
    ASSERT_GT(b.size(), 40u);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 32), ftyp);
    // In stsz the number of samples is at 16 and the list of sizes starts at 20.
    const std::uint32_t jpegSize = field(b, "moov/trak/mdia/minf/stbl/stsz", 20);
    // The mdat box holds its own 8-byte header and the one picture, nothing else.
    EXPECT_EQ(field(b, "mdat", 0), 8 + jpegSize);
    EXPECT_EQ(b[40], 0xFF);  // the JPEG starts right after the mdat header
    EXPECT_EQ(b[41], 0xD8);

    EXPECT_EQ(boxSize(b, "moov/mvhd"), 108u);
    EXPECT_EQ(field(b, "moov/mvhd", 8), 0u);  // version 0, flags 0
    EXPECT_EQ(field(b, "moov/mvhd", 20), 1000000u);
    // There are 1000000 ticks to the second, so one frame at 12 per second lasts 83333.33 ticks,
    // rounded to 83333.
    EXPECT_EQ(field(b, "moov/mvhd", 24), 83333u);
    EXPECT_EQ(field(b, "moov/mvhd", 104), 2u);  // next track ID
    EXPECT_EQ(boxSize(b, "moov/trak/tkhd"), 92u);
    EXPECT_EQ(field(b, "moov/trak/tkhd", 8), 7u);
    EXPECT_EQ(field(b, "moov/trak/tkhd", 28), 83333u);
    // Width and height are 16.16 fixed-point numbers: 640 * 65536 and 360 * 65536.
    EXPECT_EQ(field(b, "moov/trak/tkhd", 84), 0x02800000u);
    EXPECT_EQ(field(b, "moov/trak/tkhd", 88), 0x01680000u);
    EXPECT_EQ(boxSize(b, "moov/trak/mdia/mdhd"), 32u);
    EXPECT_EQ(field(b, "moov/trak/mdia/mdhd", 24), 83333u);
    EXPECT_EQ(field(b, "moov/trak/mdia/mdhd", 28), 0x55C40000u);
    EXPECT_EQ(boxSize(b, "moov/trak/mdia/hdlr"), 49u);
    EXPECT_EQ(boxSize(b, "moov/trak/mdia/minf/vmhd"), 20u);
    // Box types have four characters, so the space after url belongs to the name.
    EXPECT_EQ(boxSize(b, "moov/trak/mdia/minf/dinf/dref/url "), 12u);
    EXPECT_EQ(boxSize(b, "moov/trak/mdia/minf/stbl/stsd/mjpg"), 86u);
    // One entry is enough because all frames last equally long: it holds a count at 16 and the
    // ticks per frame at 20.
    EXPECT_EQ(field(b, "moov/trak/mdia/minf/stbl/stts", 12), 1u);
    EXPECT_EQ(field(b, "moov/trak/mdia/minf/stbl/stts", 16), 1u);
    EXPECT_EQ(field(b, "moov/trak/mdia/minf/stbl/stts", 20), 83333u);
    EXPECT_EQ(field(b, "moov/trak/mdia/minf/stbl/stss", 12), 1u);
    // Samples are numbered from 1 here, not from 0.
    EXPECT_EQ(field(b, "moov/trak/mdia/minf/stbl/stss", 16), 1u);
    // Chunk offsets count from the start of the file, not from the start of mdat.
    EXPECT_EQ(field(b, "moov/trak/mdia/minf/stbl/stco", 16), 40u);
}

TEST(ExportMp4, RatesDeltasAndDurations) {
    struct Case { std::size_t frames; double rate; std::uint32_t delta; std::uint64_t duration; };
    const Case cases[] = {
        {100, 12.0, 83333, 8333333},
        {10, 11.986, 83431, 834307},  // not 10 x delta
        {2000, 0.4985, 2006018, 4012036108},
    };
    for (const Case& c : cases) {
        // Sizes and offsets are arbitrary fillers, as just the timing fields are read. The result
        // starts with the moov header, so the same paths work as in a whole file.
        const Bytes moov = dulk::mp4MovieBox(std::vector<std::uint32_t>(c.frames, 100),
                                             std::vector<std::uint32_t>(c.frames, 40), c.rate);
        EXPECT_EQ(field(moov, "moov/trak/mdia/minf/stbl/stts", 16), c.frames);
        EXPECT_EQ(field(moov, "moov/trak/mdia/minf/stbl/stts", 20), c.delta) << c.rate;
        EXPECT_EQ(field(moov, "moov/mvhd", 24), c.duration) << c.rate;
        // Even the longest case, 4012036108 ticks, is below 2^32 and keeps the short header.
        EXPECT_EQ(boxSize(moov, "moov/mvhd"), 108u);
    }
}

TEST(ExportMp4, DurationsBeyondThirtyTwoBitsUseTheWideHeaders) {
    const std::size_t frames = 2200;  // about 4,413 s at the slowest speed
    std::vector<std::uint32_t> sizes(frames, 100), offsets(frames);
    for (std::size_t i = 0; i < frames; ++i) offsets[i] = static_cast<std::uint32_t>(40 + 100 * i);
    const Bytes moov = dulk::mp4MovieBox(sizes, offsets, 0.4985);
    // This comes to 4413239719 ticks. At this rate 2141 frames would still fit in 32 bits and 2142
    // would not.
    const std::uint64_t duration = std::llround(2200 * 1000000.0 / 0.4985);
    ASSERT_GT(duration, 0xFFFFFFFFull);
    // Version 1 widens the two timestamps and the duration from 4 to 8 bytes, so each of the three
    // headers grows by 12.
    EXPECT_EQ(boxSize(moov, "moov/mvhd"), 120u);
    // The version is the top byte of this field and the flags are the other three.
    EXPECT_EQ(field(moov, "moov/mvhd", 8), 0x01000000u);
    // The timescale moves from 20 to 28, behind the two wider timestamps, and the duration follows
    // it at 32.
    EXPECT_EQ(field(moov, "moov/mvhd", 28), 1000000u);
    EXPECT_EQ(be64At(moov, findBox(moov, "moov/mvhd")->payload(32)), duration);
    EXPECT_EQ(boxSize(moov, "moov/trak/tkhd"), 104u);
    EXPECT_EQ(field(moov, "moov/trak/tkhd", 8), 0x01000007u);
    EXPECT_EQ(field(moov, "moov/trak/tkhd", 28), 1u);  // track ID
    EXPECT_EQ(be64At(moov, findBox(moov, "moov/trak/tkhd")->payload(36)), duration);
    EXPECT_EQ(boxSize(moov, "moov/trak/mdia/mdhd"), 44u);
    EXPECT_EQ(be64At(moov, findBox(moov, "moov/trak/mdia/mdhd")->payload(32)), duration);
    // The ticks per frame stay a 32-bit value, whatever the total length.
    EXPECT_EQ(field(moov, "moov/trak/mdia/minf/stbl/stts", 20), 2006018u);
}

// Probes one value of the video stream with ffprobe.
std::string probe(const std::string& path, const std::string& entry) {
    std::string output;
    // Counting read frames makes ffprobe decode the whole stream, so the option is added just for
    // the entry that needs it. Several values come back on separate lines, in the form "640\n360".
    testsupport::runCommand("ffprobe -v error " + std::string(entry == "stream=nb_read_frames" ? "-count_frames " : "") +
                                "-select_streams v:0 -show_entries " + entry +
                                " -of default=noprint_wrappers=1:nokey=1 " + shellQuote(path),
                            output);
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    return output;
}

TEST(ExportMp4, ReadersAcceptALongNoteWithWideHeaders) {
    testsupport::TempFolder folder;
    const std::string single = folder.file("single.mp4");
    std::string error;
    ASSERT_TRUE(dulk::exportMp4(exportnotes::blockNote(1), single, error)) << error;
    const Bytes one = readFileBytes(single);
    // Bytes 32 to 35 hold the mdat size, which includes its own 8-byte header.
    const std::uint32_t jpegSize = be32At(one, 32) - 8;
    const Bytes jpeg(one.begin() + 40, one.begin() + 40 + jpegSize);

    // The same picture 2,200 times at the slowest speed, assembled around the movie box.
    const std::size_t frames = 2200;
    // The first 40 bytes are reused as they are. Their mdat size is still that of a single picture
    // and is replaced once all copies are in place.
    Bytes file(one.begin(), one.begin() + 40);
    std::vector<std::uint32_t> sizes, offsets;
    for (std::size_t i = 0; i < frames; ++i) {
        // The offset has to be taken before the picture is appended, while the file's end is still
        // where the picture will start.
        offsets.push_back(static_cast<std::uint32_t>(file.size()));
        sizes.push_back(jpegSize);
        file.insert(file.end(), jpeg.begin(), jpeg.end());
    }
    // This must be computed before the movie box is appended, or mdat would claim those bytes too.
    const std::uint32_t mdat = static_cast<std::uint32_t>(file.size() - 32);
    for (int i = 0; i < 4; ++i) file[32 + i] = static_cast<std::uint8_t>(mdat >> (24 - 8 * i));
    const Bytes moov = dulk::mp4MovieBox(sizes, offsets, 0.4985);
    file.insert(file.end(), moov.begin(), moov.end());
    const std::string path = folder.file("long.mp4");
    ASSERT_TRUE(testsupport::writeFileBytes(path, file));

    EXPECT_EQ(probe(path, "stream=nb_frames"), "2200");
    const double seconds = std::atof(probe(path, "stream=duration").c_str());
    // The length is about 4413.24 s. A reader that took just the low 32 bits would report about
    // 118.27 s.
    EXPECT_NEAR(seconds, 2200 / 0.4985, 0.01);
}

TEST(ExportMp4, ReadersDecodeEveryFrameAsTheCompositeOverWhite) {
    testsupport::TempFolder folder;
    dulk::Document note = exportnotes::blockNote(3);
    note.palette[8] = {10, 20, 30, 128};  // a half-transparent bar
    note.palette[9] = {0, 0, 0, 0};       // an invisible square: white shows through
    note.metadata.coverFrame = 7;         // the cover is not checked here
    const std::string path = folder.file("video.mp4");
    std::string error;
    ASSERT_TRUE(dulk::exportMp4(note, path, error)) << error;

    EXPECT_EQ(probe(path, "stream=codec_name"), "mjpeg");
    EXPECT_EQ(probe(path, "stream=width,height"), "640\n360");
    EXPECT_EQ(probe(path, "stream=nb_read_frames"), "3");
    EXPECT_EQ(probe(path, "stream=time_base"), "1/1000000");
    std::string output;
    // With -xerror ffmpeg stops at the first decoding error. Anything it prints at this log level
    // is an error, so the output has to be empty as well.
    EXPECT_EQ(testsupport::runCommand("ffmpeg -nostdin -v error -xerror -i " + shellQuote(path) + " -f null - 2>&1", output), 0);
    EXPECT_EQ(output, "");

    // Offsets follow each other from byte 40.
    const Bytes b = readFileBytes(path);
    const auto stsz = findBox(b, "moov/trak/mdia/minf/stbl/stsz");
    const auto stco = findBox(b, "moov/trak/mdia/minf/stbl/stco");
    ASSERT_TRUE(stsz && stco);
    // Each frame must start where the one before it ends, with no gap between them.
    std::uint32_t expected = 40;
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(be32At(b, stco->payload(16 + 4 * i)), expected);
        expected += be32At(b, stsz->payload(20 + 4 * i));
    }
    // After the loop, expected is the end of the last frame, so mdat must cover precisely its
    // header and the frames.
    EXPECT_EQ(be32At(b, 32), expected - 32);

    const std::string raw = folder.file("frame.rgb");
    // Filter frames count from 0, so n = 2 is the third one, the same as note.frames[2] below. The
    // comma is escaped because it would otherwise separate two filters.
    ASSERT_EQ(testsupport::runCommand("ffmpeg -nostdin -v error -i " + shellQuote(path) +
                                          " -vf 'select=eq(n\\,2)' -frames:v 1 -f rawvideo -pix_fmt rgb24 " +
                                          shellQuote(raw) + " 2>&1",
                                      output),
              0)
        << output;
    const Bytes decoded = readFileBytes(raw);
    ASSERT_EQ(decoded.size(), 640u * 360 * 3);
    Bytes rgba(640 * 360 * 4);
    // The last argument is the length of a row in bytes. Alpha is skipped in the comparison, as
    // the decoded picture has three channels.
    dulk::compositeFrameOverWhite(note.frames[2], note.palette, rgba.data(), 640 * 4);
    double total = 0;
    int worst = 0;
    for (std::size_t p = 0; p < 640 * 360; ++p) {
        for (std::size_t c = 0; c < 3; ++c) {
            const int d = std::abs(int(decoded[p * 3 + c]) - int(rgba[p * 4 + c]));
            total += d;
            worst = std::max(worst, d);
        }
    }
    // JPEG is lossy, so equality cannot be asked for. The mean catches a shift of the whole
    // picture, while the largest difference allows for errors at sharp edges.
    EXPECT_LT(total / (640.0 * 360 * 3), 2.0);
    EXPECT_LT(worst, 64);
    // Where no layer is drawn: white.
    for (std::size_t c = 0; c < 3; ++c) EXPECT_GE(decoded[(340 * 640 + 320) * 3 + c], 250);
}

// Frames are encoded several at a time; the file must still hold them in order, each exactly as it is
// encoded on its own. 37 frames are more than the encoders hold at once, so their buffers are reused.
TEST(ExportMp4, FramesEncodedTogetherAreTheFramesEncodedAloneInOrder) {
    testsupport::TempFolder folder;
    const dulk::Document note = exportnotes::blockNote(37);
    const std::string path = folder.file("video.mp4");
    std::string error;
    ASSERT_TRUE(dulk::exportMp4(note, path, error)) << error;
    const Bytes b = readFileBytes(path);
    const auto stsz = findBox(b, "moov/trak/mdia/minf/stbl/stsz");
    const auto stco = findBox(b, "moov/trak/mdia/minf/stbl/stco");
    ASSERT_TRUE(stsz && stco);
    // The count is checked first, so the size and offset lists are long enough for the loop.
    ASSERT_EQ(be32At(b, stsz->payload(16)), note.frames.size());
    for (std::size_t i = 0; i < note.frames.size(); ++i) {
        // The copy keeps palette and metadata, so the frame is the one thing that differs from the
        // long export.
        dulk::Document single = note;
        single.frames.assign(1, note.frames[i]);
        // The same name is used on each round, so an export also has to replace an existing file.
        const std::string alone = folder.file("alone.mp4");
        ASSERT_TRUE(dulk::exportMp4(single, alone, error)) << error;
        const Bytes one = readFileBytes(alone);
        // The lone export's mdat holds one picture, so its size less 8 is the length of the JPEG.
        const std::uint32_t size = be32At(one, 32) - 8;
        const std::uint32_t at = be32At(b, stco->payload(16 + 4 * i));
        ASSERT_EQ(be32At(b, stsz->payload(20 + 4 * i)), size) << "frame " << i;
        // This keeps the comparison below inside the buffer, even if an offset or size is wrong.
        ASSERT_LE(std::size_t{at} + size, b.size()) << "frame " << i;
        EXPECT_TRUE(std::equal(one.begin() + 40, one.begin() + 40 + size, b.begin() + at)) << "frame " << i;
    }
}

TEST(ExportMp4, FailuresLeaveAnExistingTargetUnchanged) {
    testsupport::TempFolder folder;
    const dulk::Document note = exportnotes::blockNote(2);
    const std::string path = folder.file("video.mp4");
    const Bytes old = {'k', 'e', 'e', 'p'};
    ASSERT_TRUE(testsupport::writeFileBytes(path, old));
    std::string error;

    EXPECT_FALSE(dulk::exportMp4(note, "", error));
    EXPECT_EQ(error, "MP4 output path is empty");
    EXPECT_FALSE(dulk::exportMp4(note, folder.file("missing/video.mp4"), error));
    EXPECT_EQ(error, "could not create MP4 file");
    // The copy differs just in its frame rate and goes to the existing target, which the refusal
    // must leave as it was.
    dulk::Document slow = note;
    slow.metadata.fps = 0;
    EXPECT_FALSE(dulk::exportMp4(slow, path, error));
    EXPECT_EQ(error, "frame rate must be between 1 and 30 fps");
    {
        testsupport::FileSizeLimit limit(1000);
        ASSERT_TRUE(limit.active());
        EXPECT_FALSE(dulk::exportMp4(note, path, error));
    }
    EXPECT_TRUE(error == "could not write MP4 frame data" || error == "could not finish MP4 index") << error;
    EXPECT_EQ(readFileBytes(path), old);
    // The folder may hold the target alone, so a temporary file left by a failed export would
    // show.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"video.mp4"});
}

}  // namespace
