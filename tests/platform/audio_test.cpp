/*
 * Makes real sound files with ffmpeg, sox and Python, runs them through the native audio import
 * and checks what comes out as interleaved 16-bit stereo at 48 kHz. Most tests follow one path:
 * make() or a helper writes a file into the fixture's folder, import() decodes it into the
 * fixture's fields, and listen() measures pitch and loudness, because lossy formats do not give
 * back exact samples. Each import works on the same result fields, so a test copies or resets them
 * when an earlier result could mislead a later check. A cap of n seconds stands for n * 96,000
 * values, as both channels are counted.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>

#include "platform/native.h"
#include "support/run_command.h"
#include "support/temp_folder.h"

namespace {

// Refusals are compared with this one text, whatever the reason for them.
constexpr const char* kAudioError = "Could not decode that audio file.";
// The root mean square of a sine is its peak divided by the square root of two, so a peak of
// 16,384 gives about 11,585.
constexpr double kToneRms = 0.5 / std::sqrt(2.0) * 32768.0;  // a sine of half the full scale

// What one channel of a decoded sound holds, measured over its middle 80 % so that an encoder's
// ramps at either end do not count.
struct Channel {
    // Half the number of zero crossings in a second, since a wave crosses zero twice a cycle.
    double hertz = 0;
    // In sample units, where full scale is 32,768.
    double rms = 0;
};

// Takes interleaved stereo and a channel of 0 (left) or 1 (right). For a sound of 1.5 s it
// measures frames 7,200 to 64,800, which is 1.2 s; a 440 Hz tone crosses zero about 1,056 times
// there, and 1,056 / 2 / 1.2 gives 440. An empty sound ends in 0 / 0, which EXPECT_NEAR does not
// accept.
Channel listen(const std::vector<std::int16_t>& samples, int channel) {
    const std::size_t frames = samples.size() / 2;
    const std::size_t from = frames / 10;
    const std::size_t to = frames - frames / 10;
    // A crossing counts once the wave has gone past ±1000 on the other side, so that coding noise
    // around zero is not taken for one.
    int crossings = 0;
    // Zero means that the wave has not passed either threshold yet, so its first swing is not
    // counted as a crossing.
    int side = 0;
    double power = 0;
    for (std::size_t i = from; i < to; ++i) {
        const int value = samples[i * 2 + static_cast<std::size_t>(channel)];
        // Summed as double, because the squares of a few loud samples would already overflow an
        // int.
        power += static_cast<double>(value) * value;
        // A value between the thresholds keeps the side the wave was on last, so a small wobble
        // around zero changes nothing.
        const int now = value > 1000 ? 1 : value < -1000 ? -1 : side;
        if (now != side && side != 0) ++crossings;
        side = now;
    }
    const double seconds = static_cast<double>(to - from) / 48000.0;
    return {crossings / 2.0 / seconds, std::sqrt(power / static_cast<double>(to - from))};
}

// A tone from ffmpeg: 440 Hz, and 660 Hz on the right when there are two channels.
std::string toneCommand(int rate, int channels, double seconds, const std::string& args) {
    // The expressions for the channels are separated by a bar. The bar, the stars and the brackets
    // mean something to the shell, so the whole source stands in single quotes below.
    const std::string tone = channels == 1 ? "0.5*sin(2*PI*440*t)" : "0.5*sin(2*PI*440*t)|0.5*sin(2*PI*660*t)";
    // The encoder arguments come last so that make() can append the target path straight after
    // them.
    return "ffmpeg -nostdin -loglevel error -y -f lavfi -i 'aevalsrc=" + tone + ":s=" + std::to_string(rate) +
           ":d=" + std::to_string(seconds) + "' " + args;
}

// Holds the folder for the fixtures and the results of the latest import, which the tests read
// directly.
class SoundImport : public testing::Test {
protected:
    // Makes a fixture with a real tool; the command gets the target path appended.
    std::string make(const std::string& name, const std::string& command) {
        // The extension in the name matters: ffmpeg chooses the container from it unless the
        // arguments name one. A failed tool fails the test but does not stop it, and the path is
        // returned all the same.
        const std::string path = temp_.file(name);
        std::string output;
        EXPECT_EQ(testsupport::runCommand(command + " " + testsupport::shellQuote(path) + " 2>&1", output), 0)
            << command << "\n" << output;
        return path;
    }

    // A 16-bit WAV of a 440 Hz tone at any rate, written by Python's wave module.
    std::string pythonWav(const std::string& name, int rate, int channels, int frames) {
        // The length is frames / rate seconds, so passing the rate as the frame count gives
        // exactly one second, and 0 frames gives a WAV without samples. The peak of 16,384 is half
        // the full scale, as in the ffmpeg tones, and every channel gets the same value.
        const std::string script =
            "import math, sys, wave\n"
            "w = wave.open(sys.argv[1], 'wb'); w.setnchannels(" + std::to_string(channels) +
            "); w.setsampwidth(2); w.setframerate(" + std::to_string(rate) + ")\n"
            "v = [int(16384 * math.sin(2 * math.pi * 440 * i / " + std::to_string(rate) + ")) for i in range(" +
            std::to_string(frames) + ")]\n"
            "w.writeframes(b''.join(x.to_bytes(2, 'little', signed=True) * " + std::to_string(channels) +
            " for x in v)); w.close()\n";
        return make(name, std::string(TEST_PYTHON) + " -c " + testsupport::shellQuote(script));
    }

    // Decodes into the fixture's fields. Nothing is reset here, so a test that imports several
    // times clears error_ or truncated_ itself where an old value could satisfy a check.
    bool import(const std::string& path, int maxSeconds) {
        return desktop::native::importAudio(path, maxSeconds, samples_, truncated_, error_);
    }

    testsupport::TempFolder temp_;
    // Left and right in turn, so the number of frames is half the size.
    std::vector<std::int16_t> samples_;
    // Set when the sound went on past the cap; a damaged or shortened file does not count as that.
    bool truncated_ = false;
    std::string error_;
};

// Every format the sound dialog offers, at the rates and channel counts a user's files come in.
struct FormatCase {
    // Names the fixture file, and with it the container, and also begins the name of the test
    // case.
    std::string extension;
    std::string args;
    // How far the length may stray, in samples at the file's rate: the encoder's priming and the
    // padding of its last block (AAC: 1,024 a block; ADTS keeps the priming too; WMA: 2,048).
    int slack;
    // Rate and channels are 0 in the table of formats and are filled in for each combination by
    // formatCases().
    int rate;
    int channels;
};

// Combines each format with three rates and with mono and stereo. Seven formats give 6 cases each
// and WMA gives 4, so there are 46.
std::vector<FormatCase> formatCases() {
    const std::vector<FormatCase> formats = {
        {"wav", "-c:a pcm_s16le", 0, 0, 0},
        {"mp3", "-c:a libmp3lame -b:a 128k", 0, 0, 0},  // above 48 kHz, ffmpeg encodes at 48 kHz
        {"m4a", "-c:a aac -b:a 128k", 1024, 0, 0},
        {"aac", "-c:a aac -b:a 128k -f adts", 2048, 0, 0},
        {"wma", "-c:a wmav2 -b:a 128k", 2048, 0, 0},
        {"ogg", "-c:a libvorbis", 0, 0, 0},
        {"flac", "-c:a flac", 0, 0, 0},
        {"opus", "-c:a libopus -b:a 96k", 0, 0, 0},  // Opus itself always runs at 48 kHz
    };
    std::vector<FormatCase> cases;
    for (const FormatCase& format : formats) {
        for (int rate : {22050, 44100, 96000}) {
            if (format.extension == "wma" && rate > 48000) continue;  // WMA has no rate above 48 kHz
            for (int channels : {1, 2}) {
                // The table entry is const and serves several combinations, so each case is a copy
                // of it.
                FormatCase one = format;
                one.rate = rate;
                one.channels = channels;
                cases.push_back(one);
            }
        }
    }
    return cases;
}

// Adds the format parameter to the fixture, so the plain SoundImport tests are not repeated for
// each format.
class SoundFormat : public SoundImport, public testing::WithParamInterface<FormatCase> {};

TEST_P(SoundFormat, DecodesTo48kStereoOfTheRightLengthAndPitch) {
    const FormatCase& format = GetParam();
    const std::string path =
        make("tone." + format.extension, toneCommand(format.rate, format.channels, 1.5, format.args));
    ASSERT_TRUE(import(path, 60)) << error_;
    EXPECT_EQ(error_, "");
    EXPECT_FALSE(truncated_);
    // An odd count would mean half a frame, and the channels could then not be told apart by
    // index.
    ASSERT_EQ(samples_.size() % 2, 0u);
    // Slack is given at the file's own rate and has to be scaled to 48 kHz. ADTS at 22,050 Hz gets
    // 2,048 * 48,000 / 22,050 + 2, about 4,460 frames. The 2 leaves room for rounding, also in the
    // formats with no slack of their own.
    const double slackFrames = format.slack * 48000.0 / format.rate + 2;
    // 1.5 seconds at 48,000 frames a second.
    EXPECT_NEAR(static_cast<double>(samples_.size() / 2), 72000.0, slackFrames);

    const Channel left = listen(samples_, 0);
    const Channel right = listen(samples_, 1);
    EXPECT_NEAR(left.hertz, 440.0, 4.4);
    EXPECT_NEAR(right.hertz, format.channels == 1 ? 440.0 : 660.0, 6.6);
    // Loudness may be off by a tenth, which is enough to notice a channel that was halved or
    // doubled.
    EXPECT_NEAR(left.rms, kToneRms, kToneRms * 0.1);
    EXPECT_NEAR(right.rms, kToneRms, kToneRms * 0.1);
    if (format.channels == 1) {
        // A mono sound has to reach both sides with exactly equal values, not just at the same
        // pitch.
        for (std::size_t i = 0; i < samples_.size(); i += 2) ASSERT_EQ(samples_[i], samples_[i + 1]) << "frame " << i / 2;
    }

    // Cut at one second: exactly the cap, marked, and the same values the whole decoding began with.
    const std::vector<std::int16_t> whole = samples_;
    // truncated_ was found false above, so a true value now comes from this call.
    ASSERT_TRUE(import(path, 1)) << error_;
    EXPECT_TRUE(truncated_);
    // The comparison below runs over the length of samples_, so the size has to be settled first.
    // The whole sound has about 144,000 values, more than the 96,000 compared.
    ASSERT_EQ(samples_.size(), 96000u);
    EXPECT_TRUE(std::equal(samples_.begin(), samples_.end(), whole.begin()));
}

// GoogleTest takes only letters, digits and underscores in these names and wants each one to be
// different. The first case is called wav_22050_mono.
INSTANTIATE_TEST_SUITE_P(Formats, SoundFormat, testing::ValuesIn(formatCases()), [](const auto& param) {
    return param.param.extension + "_" + std::to_string(param.param.rate) +
           (param.param.channels == 1 ? "_mono" : "_stereo");
});

TEST_F(SoundImport, LongerThanTheCapIsCutToExactlyTheCap) {
    const std::string path = make("long.mp3", toneCommand(44100, 2, 90, "-c:a libmp3lame -b:a 64k"));
    ASSERT_TRUE(import(path, 60)) << error_;
    // 60 seconds * 48,000 frames * 2 channels.
    EXPECT_EQ(samples_.size(), 5760000u);
    EXPECT_TRUE(truncated_);
    EXPECT_EQ(error_, "");
    // The right channel is measured, so swapped or shifted channels would show as 440 Hz instead
    // of 660.
    EXPECT_NEAR(listen(samples_, 1).hertz, 660.0, 6.6);
}

// Bytes this process has read through read() and pread() so far, as the kernel counts them.
std::uint64_t bytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    // The file holds pairs such as "rchar: 1234"; the key is read up to the space and so keeps its
    // colon.
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    // Returning 0 without a failure would make the difference between two readings 0, and the
    // limit on bytes read would pass unnoticed.
    ADD_FAILURE() << "/proc/self/io has no rchar";
    return 0;
}

// Stream buffer iterators do not skip whitespace, so every byte is kept.
std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(SoundImport, TenMinutesCutAtSixtySecondsReadOnlyWhatTheCapNeeds) {
    // Ten minutes made quickly: a 10-second piece repeated (MP3 and ADTS frames stand alone), the
    // M4A remuxed from the long ADTS stream without coding, the WAV written here.
    const std::string piece = toneCommand(44100, 2, 10, "-c:a libmp3lame -b:a 128k -write_xing 0 -id3v2_version 0");
    // The MP3 piece is made without a Xing header and an ID3 tag. Repeated sixty times, either
    // would turn up in the middle of the stream, and the first Xing header would give the length
    // of only one piece.
    const std::string mp3Piece = make("piece.mp3", piece);
    const std::string aacPiece = make("piece.aac", toneCommand(44100, 2, 10, "-c:a aac -b:a 128k -f adts"));
    // Sixty copies of ten seconds make ten minutes. The stream closes when the lambda returns, so
    // the file is complete before ffmpeg or the decoder opens it.
    const auto repeat = [&](const std::string& from, const std::string& name) {
        const std::string bytes = readWhole(from);
        const std::string path = temp_.file(name);
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 60; ++i) out << bytes;
        return path;
    };
    const std::string longAac = repeat(aacPiece, "long.aac");
    const std::string longMp3 = repeat(mp3Piece, "long.mp3");
    const std::string longM4a = make("long.m4a", "ffmpeg -nostdin -loglevel error -y -i " +
                                                     testsupport::shellQuote(longAac) + " -c copy");
    const std::string longWav = temp_.file("long.wav");
    {
        // 8 kHz mono, 400 Hz: 20 samples a cycle, so one cycle repeated is the whole tone.
        constexpr std::uint32_t kFrames = 8000 * 600;
        // The four dots hold the place of the RIFF size, which is known only once the header is
        // complete.
        std::string header = "RIFF....WAVEfmt ";
        // WAV numbers are little-endian, so the lowest byte goes first.
        const auto put = [&](std::uint32_t value, int bytes) {
            for (int i = 0; i < bytes; ++i) header.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
        };
        put(16, 4);  // format block: PCM, one channel, 8,000 Hz, 16,000 bytes a second, 2-byte frames, 16 bits
        put(1, 2);
        put(1, 2);
        put(8000, 4);
        put(16000, 4);
        put(2, 2);
        put(16, 2);
        header += "data";
        put(kFrames * 2, 4);
        // The RIFF size leaves out the first 8 bytes of the file. With a 44-byte header and
        // 9,600,000 bytes of samples it is 9,600,036.
        const std::uint32_t riff = static_cast<std::uint32_t>(header.size()) - 8 + kFrames * 2;
        for (int i = 0; i < 4; ++i) header[4 + static_cast<std::size_t>(i)] = static_cast<char>((riff >> (8 * i)) & 0xff);
        std::string cycle;
        for (int i = 0; i < 20; ++i) {
            const auto value = static_cast<std::int16_t>(16384 * std::sin(2 * std::numbers::pi * i / 20.0));
            cycle.push_back(static_cast<char>(value & 0xff));
            cycle.push_back(static_cast<char>((value >> 8) & 0xff));
        }
        // Closed at the end of this block, before the file's size is taken and the import reads
        // it.
        std::ofstream out(longWav, std::ios::binary);
        out << header;
        for (std::uint32_t i = 0; i < kFrames / 20; ++i) out << cycle;
    }

    for (const auto& [path, hertz] : std::vector<std::pair<std::string, double>>{
             {longWav, 400.0}, {longMp3, 440.0}, {longAac, 440.0}, {longM4a, 440.0}}) {
        SCOPED_TRACE(path);
        const auto size = std::filesystem::file_size(path);
        // Makes sure that the fixture is really long. With a short file, the limit of a sixth
        // would say little about stopping early.
        ASSERT_GT(size, 9000000u);
        truncated_ = false;
        // Read right before and right after the import, so that the bytes read while making the
        // fixtures are not counted.
        const std::uint64_t before = bytesReadSoFar();
        ASSERT_TRUE(import(path, 60)) << error_;
        const std::uint64_t read = bytesReadSoFar() - before;
        EXPECT_TRUE(truncated_);
        ASSERT_EQ(samples_.size(), 5760000u);
        EXPECT_NEAR(listen(samples_, 0).hertz, hertz, hertz / 100);
        // A tenth of the file holds the first minute; what the demuxer probes adds a little.
        EXPECT_LT(read, size / 6) << read << " of " << size << " bytes read";
        // A vector that doubles as it grows may hold up to twice the cap; ten minutes would need
        // ten times the cap.
        EXPECT_LE(samples_.capacity(), 5760000u * 2);  // never room for the whole ten minutes
    }
}

// The cap is a limit that may be reached: 2 s of sound with a cap of 2 s is whole, and the same
// file with a cap of 1 s is cut and marked.
TEST_F(SoundImport, ExactlyTheCapIsKeptWholeAndNotMarked) {
    const std::string path = temp_.file("exact.wav");
    std::string output;
    ASSERT_EQ(testsupport::runCommand("sox -n -r 48000 -c 2 -b 16 " + testsupport::shellQuote(path) +
                                          " synth 2 sine 440 2>&1",
                                      output),
              0)
        << output;
    ASSERT_TRUE(import(path, 2)) << error_;
    EXPECT_EQ(samples_.size(), 192000u);
    EXPECT_FALSE(truncated_);
    truncated_ = false;
    ASSERT_TRUE(import(path, 1));
    EXPECT_EQ(samples_.size(), 96000u);
    EXPECT_TRUE(truncated_);
}

TEST_F(SoundImport, SamplesAt48kStereoPassThroughUnchanged) {
    // Python writes known sample values; the decoder must hand them back as they are.
    const std::string script =
        "import wave,struct,sys\n"
        "w=wave.open(sys.argv[1],'wb');w.setnchannels(2);w.setsampwidth(2);w.setframerate(48000)\n"
        "w.writeframes(b''.join(struct.pack('<hh',i*7-30000,-(i*5)) for i in range(4800)));w.close()\n";
    // The left channel rises from -30,000 to 3,593 and the right falls from 0 to -23,995. The two
    // ramps differ, so swapped channels, a changed gain or a shift by one frame would all be seen.
    const std::string path = make("known.wav", std::string(TEST_PYTHON) + " -c " + testsupport::shellQuote(script));
    ASSERT_TRUE(import(path, 2)) << error_;
    ASSERT_EQ(samples_.size(), 9600u);
    // Checks 50 frames spread over the sound, from the first to frame 4,753.
    for (int i = 0; i < 4800; i += 97) {
        EXPECT_EQ(samples_[static_cast<std::size_t>(i) * 2], i * 7 - 30000);
        EXPECT_EQ(samples_[static_cast<std::size_t>(i) * 2 + 1], -(i * 5));
    }
}

// Tries both ends of the range, 8,000 and 384,000 Hz, and a rate beyond each.
TEST_F(SoundImport, RatesFrom8000To384000HzAreTakenAndOthersRefused) {
    struct RateCase {
        int rate;
        bool taken;
    };
    for (const RateCase& c : {RateCase{8000, true}, RateCase{384000, true}, RateCase{7999, false},
                              RateCase{400000, false}}) {
        SCOPED_TRACE(c.rate);
        // As many frames as the rate, so each file lasts one second whatever its rate.
        const std::string path = pythonWav("rate" + std::to_string(c.rate) + ".wav", c.rate, 1, c.rate);
        // An error text left by an earlier refusal would otherwise pass for this one's.
        error_.clear();
        EXPECT_EQ(import(path, 60), c.taken) << error_;
        if (!c.taken) {
            EXPECT_EQ(error_, kAudioError);
            continue;
        }
        EXPECT_EQ(samples_.size(), 96000u);  // one second in, one second out
        EXPECT_NEAR(listen(samples_, 0).hertz, 440.0, 4.4);
        EXPECT_NEAR(listen(samples_, 1).hertz, 440.0, 4.4);
    }
}

TEST_F(SoundImport, SurroundIsMixedDownToStereo) {
    // The front left carries 440 Hz and the front right 660 Hz; or only the centre speaker sounds.
    const std::string sides =
        "-f lavfi -i 'aevalsrc=0.5*sin(2*PI*440*t)|0.5*sin(2*PI*660*t)|0|0|0|0:s=48000:d=1:c=5.1'";
    // In 5.1 the channels come as front left, front right, centre, low frequency and two at the
    // back, so the third expression is the centre.
    const std::string centre = "-f lavfi -i 'aevalsrc=0|0|0.5*sin(2*PI*440*t)|0|0|0:s=48000:d=1:c=5.1'";
    struct SurroundCase {
        std::string name;
        std::string input;
        std::string args;
        // The front right tone for the side speakers. The centre is shared between both sides, so
        // there it is the same 440 Hz as on the left.
        double rightHz;
    };
    for (const SurroundCase& c :
         {SurroundCase{"sides.wav", sides, "-c:a pcm_s16le", 660.0}, SurroundCase{"sides.m4a", sides, "-c:a aac", 660.0},
          SurroundCase{"centre.flac", centre, "-c:a flac", 440.0}}) {
        SCOPED_TRACE(c.name);
        const std::string path = make(c.name, "ffmpeg -nostdin -loglevel error -y " + c.input + " " + c.args);
        ASSERT_TRUE(import(path, 60)) << error_;
        // This counts values, not frames: one second is 96,000 of them, and the slack of 2,048 is
        // one AAC block in stereo.
        EXPECT_NEAR(static_cast<double>(samples_.size()), 96000.0, 2048.0);
        const Channel left = listen(samples_, 0);
        const Channel right = listen(samples_, 1);
        EXPECT_NEAR(left.hertz, 440.0, 4.4);
        EXPECT_NEAR(right.hertz, c.rightHz, c.rightHz / 100);
        EXPECT_GT(left.rms, kToneRms / 5);  // audible, and as loud on either side
        // Mixing down may lower the level, so the sides are compared with each other and not with
        // the loudness of the source.
        EXPECT_NEAR(right.rms, left.rms, left.rms * 0.05);
    }
}

// The mapping puts the picture stream at index 0 and the sound at index 1, so a decoder that
// simply took the first stream would fail here.
TEST_F(SoundImport, TheFirstAudioStreamIsTakenWhenAPictureStreamComesFirst) {
    const std::string path = make("film.mp4", "ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                                              "testsrc=size=64x64:rate=10:duration=1.5 -f lavfi -i "
                                              "'aevalsrc=0.5*sin(2*PI*440*t):s=44100:d=1.5' -map 0:v -map 1:a "
                                              "-c:v mpeg4 -c:a aac");
    ASSERT_TRUE(import(path, 60)) << error_;
    EXPECT_NEAR(static_cast<double>(samples_.size() / 2), 72000.0, 1024 * 48000.0 / 44100 + 2);
    EXPECT_NEAR(listen(samples_, 0).hertz, 440.0, 4.4);
}

// Half of a 3-second file leaves about 1.5 s, or 72,000 frames, give or take a tenth of a second.
// Sound that ends early is still a success, and it is not marked as truncated because the cap was
// never reached.
TEST_F(SoundImport, AFileCutShortKeepsWhatIsThere) {
    const std::string whole = make("whole.mp3", toneCommand(44100, 1, 3, "-c:a libmp3lame"));
    const auto size = std::filesystem::file_size(whole);
    const std::string path = temp_.file("half.mp3");
    std::filesystem::copy_file(whole, path);
    std::filesystem::resize_file(path, size / 2);
    ASSERT_TRUE(import(path, 60)) << error_;
    EXPECT_NEAR(static_cast<double>(samples_.size() / 2), 72000.0, 4800.0);
    EXPECT_FALSE(truncated_);
}

TEST_F(SoundImport, WhatIsNoReadableSoundGivesTheOneErrorText) {
    const std::string tone = "'aevalsrc=0.5*sin(2*PI*440*t):s=44100:d=1.5'";
    const std::string sound = make("sound.wav", "ffmpeg -nostdin -loglevel error -y -f lavfi -i " + tone);
    const std::string m4a = make("sound.m4a", "ffmpeg -nostdin -loglevel error -y -f lavfi -i " + tone + " -c:a aac");
    const std::string mp3 = make("sound.mp3", "ffmpeg -nostdin -loglevel error -y -f lavfi -i " + tone);
    // Copies a good file and keeps only its first bytes, so the refusal is caused by the cut
    // alone.
    const auto cut = [&](const std::string& from, const std::string& name, std::uintmax_t length) {
        const std::string path = temp_.file(name);
        std::filesystem::copy_file(from, path);
        std::filesystem::resize_file(path, length);
        return path;
    };
    const auto write = [&](const std::string& name, const std::string& text) {
        const std::string path = temp_.file(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    };
    std::string noise(65536, '\0');
    // Computed from the index instead of drawn at random, so every run tests the same bytes.
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    // A folder named like a sound, so the extension alone cannot get it through.
    const std::string folder = temp_.file("folder.wav");
    std::filesystem::create_directory(folder);
    // Opening a named pipe for reading normally waits for a writer, and none ever comes. An import
    // that opened it that way would hang instead of failing.
    const std::string pipe = temp_.file("pipe.wav");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

    // Each entry pairs a label for the failure message with the path to import. The M4A is halved
    // because ffmpeg writes the index at the end of the file by default, so the half that is kept
    // lacks it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"not a sound", write("notes.txt", "this is not a sound\n")},
        {"zero length", write("empty.m4a", "")},
        {"missing", temp_.file("missing.wav")},
        {"a folder", folder},
        {"a named pipe", pipe},
        {"noise", write("noise.mp3", noise)},
        {"WAV header without its data", cut(sound, "header.wav", 44)},
        {"M4A cut before its index", cut(m4a, "cut.m4a", std::filesystem::file_size(m4a) / 2)},
        {"MP3 cut inside its first frame", cut(mp3, "stub.mp3", 300)},
        {"a WAV of no frames", pythonWav("nothing.wav", 48000, 2, 0)},
        {"pictures only", make("film.mp4", "ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                                           "testsrc=size=64x64:rate=10:duration=1 -c:v mpeg4")},
        // Lists that name a readable sound: only the file given is ever read.
        {"a playlist", write("list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:1.5,\n" + sound +
                                              "\n#EXT-X-ENDLIST\n")},
        {"a playlist named .wav", write("list.wav", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:1.5,\n" + sound +
                                                        "\n#EXT-X-ENDLIST\n")},
        {"a concatenation list", write("concat.wav", "ffconcat version 1.0\nfile '" + sound + "'\n")},
    };
    for (const auto& [what, path] : cases) {
        SCOPED_TRACE(what);
        error_.clear();
        EXPECT_FALSE(import(path, 60));
        EXPECT_EQ(error_, kAudioError);
    }
    ASSERT_TRUE(import(sound, 60)) << error_;  // the sound the lists name is itself readable
}

TEST_F(SoundImport, BytesInMemoryDecodeAsTheFileDoes) {
    for (const char* name : {"tone.m4a", "tone.mp3", "tone.ogg"}) {
        SCOPED_TRACE(name);
        // No codec is named, so ffmpeg takes its default for each extension.
        const std::string path = make(name, toneCommand(44100, 2, 1.5, ""));
        ASSERT_TRUE(import(path, 1)) << error_;
        // A copy, because the next call decodes into samples_ as well.
        const std::vector<std::int16_t> fromFile = samples_;
        const std::string whole = readWhole(path);
        const std::vector<std::uint8_t> bytes(whole.begin(), whole.end());
        truncated_ = false;
        ASSERT_TRUE(desktop::native::importAudioBytes(bytes.data(), bytes.size(), 1, samples_, truncated_, error_));
        EXPECT_TRUE(truncated_);
        EXPECT_EQ(samples_, fromFile);
        // The first 40 bytes of a good file are too few to decode, and the refusal carries the
        // same text as for a file.
        EXPECT_FALSE(desktop::native::importAudioBytes(bytes.data(), 40, 1, samples_, truncated_, error_));
        EXPECT_EQ(error_, kAudioError);
    }
    // No data at all is refused too, even with a null pointer.
    EXPECT_FALSE(desktop::native::importAudioBytes(nullptr, 0, 1, samples_, truncated_, error_));
}

TEST_F(SoundImport, DecodingWritesNothingToStandardError) {
    // Damaged input makes the decoders complain; none of it may reach the program's own log.
    const std::string whole = make("whole.mp3", toneCommand(44100, 2, 2, "-c:a libmp3lame"));
    std::string damaged = readWhole(whole);
    // The first quarter stays intact so that the file is still recognised as MP3. After that every
    // 97th byte is overwritten, which spreads the damage over many frames.
    for (std::size_t i = damaged.size() / 4; i < damaged.size(); i += 97) damaged[i] = static_cast<char>(i);
    const std::string path = temp_.file("damaged.mp3");
    std::ofstream(path, std::ios::binary) << damaged;
    const std::string log = temp_.file("stderr.txt");

    // Empties the buffer first, so that text written earlier does not end up in the log.
    std::fflush(stderr);
    // The redirection works on descriptor 2 itself, so it also catches libraries that write there
    // without going through this program's streams. The copy is kept to restore it.
    const int saved = dup(2);
    const int file = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    dup2(file, 2);
    // Descriptor 2 now refers to the log as well, so this one is no longer needed.
    close(file);
    import(path, 60);
    import(temp_.file("missing.mp3"), 60);
    // Flushed while the log is still in place; buffered text would otherwise go to the real
    // standard error and be missed by the size check.
    std::fflush(stderr);
    // Restored before the check, so that later output goes where it belongs whatever the result.
    dup2(saved, 2);
    close(saved);
    EXPECT_EQ(std::filesystem::file_size(log), 0u);
}

}  // namespace
