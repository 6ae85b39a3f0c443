#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/native.h"
#include "support/run_command.h"
#include "support/temp_folder.h"

namespace {

constexpr const char* kAudioError = "Could not decode that audio file.";

class SoundImport : public testing::Test {
protected:
    // Makes a fixture with a real tool; the command gets the target path appended.
    std::string make(const std::string& name, const std::string& command) {
        const std::string path = temp_.file(name);
        std::string output;
        EXPECT_EQ(testsupport::runCommand(command + " '" + path + "' 2>&1", output), 0) << output;
        return path;
    }

    testsupport::TempFolder temp_;
    std::vector<std::int16_t> samples_;
    bool truncated_ = false;
    std::string error_;
};

std::string ffmpegSine(const std::string& args, int seconds) {
    return "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=440:sample_rate=44100:duration=" +
           std::to_string(seconds) + " " + args;
}

TEST_F(SoundImport, LongerThanTheCapIsCutToExactlyTheCap) {
    const std::string path = make("long.mp3", ffmpegSine("-ac 2 -c:a libmp3lame -b:a 64k", 90));
    ASSERT_TRUE(desktop::native::importAudio(path, 60, samples_, truncated_, error_)) << error_;
    EXPECT_EQ(samples_.size(), 5760000u);
    EXPECT_TRUE(truncated_);
    EXPECT_EQ(error_, "");
}

TEST_F(SoundImport, ExactlyTheCapIsKeptWholeAndNotMarked) {
    const std::string path = temp_.file("exact.wav");
    std::string output;
    ASSERT_EQ(testsupport::runCommand("sox -n -r 48000 -c 2 -b 16 '" + path + "' synth 2 sine 440 2>&1", output), 0);
    ASSERT_TRUE(desktop::native::importAudio(path, 2, samples_, truncated_, error_)) << error_;
    EXPECT_EQ(samples_.size(), 192000u);
    EXPECT_FALSE(truncated_);
    truncated_ = true;
    ASSERT_TRUE(desktop::native::importAudio(path, 1, samples_, truncated_, error_));
    EXPECT_EQ(samples_.size(), 96000u);
    EXPECT_TRUE(truncated_);
}

TEST_F(SoundImport, SamplesAt48kStereoPassThroughUnchanged) {
    // Python writes known sample values; the decoder must hand them back as they are.
    const std::string path = temp_.file("known.wav");
    std::string output;
    const std::string script =
        "import wave,struct,sys\n"
        "w=wave.open(sys.argv[1],'wb');w.setnchannels(2);w.setsampwidth(2);w.setframerate(48000)\n"
        "w.writeframes(b''.join(struct.pack('<hh',i*7-30000,-(i*5)) for i in range(4800)));w.close()\n";
    ASSERT_EQ(testsupport::runCommand(std::string(TEST_PYTHON) + " -c \"" + script + "\" '" + path + "'", output), 0);
    ASSERT_TRUE(desktop::native::importAudio(path, 2, samples_, truncated_, error_)) << error_;
    ASSERT_EQ(samples_.size(), 9600u);
    for (int i = 0; i < 4800; i += 97) {
        EXPECT_EQ(samples_[static_cast<std::size_t>(i) * 2], i * 7 - 30000);
        EXPECT_EQ(samples_[static_cast<std::size_t>(i) * 2 + 1], -(i * 5));
    }
}

TEST_F(SoundImport, MonoAtAnotherRateBecomesStereoWithEqualChannels) {
    const std::string path = temp_.file("mono.wav");
    std::string output;
    ASSERT_EQ(testsupport::runCommand("sox -n -r 22050 -c 1 -b 16 '" + path + "' synth 1 sine 300 2>&1", output), 0);
    ASSERT_TRUE(desktop::native::importAudio(path, 60, samples_, truncated_, error_)) << error_;
    EXPECT_EQ(samples_.size(), 96000u);  // one second in, one second out
    EXPECT_FALSE(truncated_);
    ASSERT_EQ(samples_.size() % 2, 0u);
    bool loud = false;
    for (std::size_t i = 0; i < samples_.size(); i += 2) {
        ASSERT_EQ(samples_[i], samples_[i + 1]) << i;
        loud = loud || std::abs(samples_[i]) > 10000;
    }
    EXPECT_TRUE(loud);
}

struct FormatCase {
    const char* name;
    const char* args;
};
class SoundFormat : public SoundImport, public testing::WithParamInterface<FormatCase> {};
TEST_P(SoundFormat, DecodesToAboutTheRightLength) {
    const std::string path = make(GetParam().name, ffmpegSine(GetParam().args, 3));
    ASSERT_TRUE(desktop::native::importAudio(path, 60, samples_, truncated_, error_)) << error_;
    EXPECT_NEAR(static_cast<double>(samples_.size()), 3 * 96000.0, 0.05 * 3 * 96000.0);
    EXPECT_FALSE(truncated_);
}
INSTANTIATE_TEST_SUITE_P(Formats, SoundFormat,
                         testing::Values(FormatCase{"a.flac", "-ac 2 -c:a flac"},
                                         FormatCase{"a.ogg", "-ac 2 -c:a libvorbis"},
                                         FormatCase{"a.opus", "-ac 2 -c:a libopus"},
                                         FormatCase{"a.mp3", "-ac 1 -c:a libmp3lame"}),
                         [](const auto& param) { return std::string(param.param.name).substr(2); });

TEST_F(SoundImport, UnsupportedInputsGiveTheOneErrorText) {
    std::string output;
    const std::string six = temp_.file("six.wav");
    ASSERT_EQ(testsupport::runCommand("sox -n -r 48000 -c 6 -b 16 '" + six + "' synth 0.5 sine 440 2>&1", output), 0);
    const std::string empty = temp_.file("empty.wav");
    std::ofstream(empty).close();
    const std::string text = temp_.file("notes.txt");
    std::ofstream(text) << "this is not a sound\n";
    const std::string silent = temp_.file("nothing.wav");
    ASSERT_EQ(testsupport::runCommand(std::string(TEST_PYTHON) +
                                          " -c \"import wave,sys;w=wave.open(sys.argv[1],'wb');w.setnchannels(2);"
                                          "w.setsampwidth(2);w.setframerate(48000);w.close()\" '" + silent + "'",
                                      output),
              0);
    for (const std::string& path : {six, empty, text, silent, temp_.file("missing.wav")}) {
        error_.clear();
        EXPECT_FALSE(desktop::native::importAudio(path, 60, samples_, truncated_, error_)) << path;
        EXPECT_EQ(error_, kAudioError) << path;
    }
}

}  // namespace
