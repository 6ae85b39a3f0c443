#include <gtest/gtest.h>

#include <sys/stat.h>

#include <SDL.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/native.h"
#include "support/temp_folder.h"

namespace {

using desktop::FileType;
using desktop::native::zenityArguments;
using Args = std::vector<std::string>;

TEST(FileDialog, OpenDialogOffersTheTypesPatternsInBothCases) {
    // With no name and a window number of 0, neither --save nor --attach appears.
    EXPECT_EQ(zenityArguments(FileType::Note, "", 0),
              (Args{"zenity", "--file-selection", "--modal", "--file-filter=Tamberlino | *.dulk *.DULK"}));
    EXPECT_EQ(zenityArguments(FileType::Image, "", 0).back(),
              "--file-filter=Images | *.png *.PNG *.jpg *.JPG *.jpeg *.JPEG *.bmp *.BMP *.webp *.WEBP *.gif *.GIF "
              "*.tif *.TIF *.tiff *.TIFF");
    EXPECT_EQ(zenityArguments(FileType::Audio, "", 0).back(),
              "--file-filter=Audio | *.wav *.WAV *.mp3 *.MP3 *.m4a *.M4A *.aac *.AAC *.wma *.WMA *.ogg *.OGG "
              "*.flac *.FLAC *.opus *.OPUS");
}

TEST(FileDialog, SaveDialogCarriesTheNameAsOneArgument) {
    // A name with shell characters stays one argument: nothing here goes through a shell.
    EXPECT_EQ(zenityArguments(FileType::Png, "My \"cover\"; rm -rf ~.png", 77),
              (Args{"zenity", "--file-selection", "--modal", "--attach=77", "--save", "--confirm-overwrite",
                    "--filename=My \"cover\"; rm -rf ~.png", "--file-filter=PNG image | *.png *.PNG"}));
    EXPECT_EQ(zenityArguments(FileType::Branding, "branding.config", 0).back(),
              "--file-filter=Tamberlino branding | *.config *.CONFIG");
    EXPECT_EQ(zenityArguments(FileType::Mp4, "clip", 0).back(), "--file-filter=MP4 video | *.mp4 *.MP4");
}

struct ExtensionCase {
    FileType type;
    const char* chosen;
    const char* result;
};
class DefaultExtension : public testing::TestWithParam<ExtensionCase> {};
TEST_P(DefaultExtension, IsAddedOnlyWhenTheNameLacksIt) {
    EXPECT_EQ(desktop::native::withDefaultExtension(GetParam().chosen, GetParam().type), GetParam().result);
}
// The rule looks at the ending of the last path part only: "/d.dulk/x" still gains .dulk, and
// "/d/my.clip" becomes "/d/my.clip.mp4" because .clip is not the type's own ending. Case does not
// matter, so .PNG stays. Image and Audio cover several endings, so none is added for them.
INSTANTIATE_TEST_SUITE_P(
    Names, DefaultExtension,
    testing::Values(ExtensionCase{FileType::Png, "/d/cover", "/d/cover.png"},
                    ExtensionCase{FileType::Png, "/d/cover.png", "/d/cover.png"},
                    ExtensionCase{FileType::Png, "/d/cover.PNG", "/d/cover.PNG"},
                    ExtensionCase{FileType::Mp4, "/d/my.clip", "/d/my.clip.mp4"},
                    ExtensionCase{FileType::Note, "/d.dulk/x", "/d.dulk/x.dulk"},
                    ExtensionCase{FileType::Branding, "/d/b", "/d/b.config"},
                    ExtensionCase{FileType::Image, "/d/photo", "/d/photo"},
                    ExtensionCase{FileType::Audio, "/d/sound", "/d/sound"}));

// Puts a stand-in program first in PATH for the length of a test.
class FakeProgram : public testing::Test {
protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        // A null pointer cannot initialise a std::string, so an unset PATH is kept as empty text.
        savedPath_ = path ? path : "";
        setenv("PATH", temp_.path().c_str(), 1);
    }
    void TearDown() override { setenv("PATH", savedPath_.c_str(), 1); }

    // The arguments are written one per line before the body runs, so they are recorded even when
    // the body exits with an error. The body can rely only on shell builtins such as echo, printf
    // and exit, because PATH leads to nothing else.
    void install(const std::string& name, const std::string& body) {
        const std::string file = temp_.file(name);
        // The unnamed stream closes at the end of this statement, so the script is complete and no
        // longer open for writing when it is run.
        std::ofstream(file) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << temp_.file("args") << "'\n" << body << "\n";
        chmod(file.c_str(), 0755);
    }
    // Gives an empty list when the file does not exist, which is how a test sees that no program
    // ran.
    Args recorded() const {
        std::ifstream in(temp_.file("args"));
        Args lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    testsupport::TempFolder temp_;
    std::string savedPath_;
};

TEST_F(FakeProgram, SaveDialogReturnsTheChosenPathWithItsExtension) {
    install("zenity", "echo '/out/my cover'");
    EXPECT_EQ(desktop::native::chooseFile(nullptr, FileType::Png, "cover.png"), "/out/my cover.png");
    Args expected = zenityArguments(FileType::Png, "cover.png", 0);
    // The list starts with the program name, which the script's "$@" does not include.
    expected.erase(expected.begin());
    EXPECT_EQ(recorded(), expected);
}

TEST_F(FakeProgram, OpenDialogReturnsThePathAsChosen) {
    install("zenity", "echo '/music/song'");
    // Note has a default extension, yet none is added here: an opened path has to name the file
    // that was picked.
    EXPECT_EQ(desktop::native::chooseFile(nullptr, FileType::Note, ""), "/music/song");
}

TEST_F(FakeProgram, CancelOddAnswersAndAMissingDialogGiveNothing) {
    install("zenity", "exit 1");
    EXPECT_EQ(desktop::native::chooseFile(nullptr, FileType::Audio, ""), "");
    install("zenity", "echo 'relative/name'");
    EXPECT_EQ(desktop::native::chooseFile(nullptr, FileType::Audio, ""), "");
    // The shell's printf turns \377 into the byte 0xFF, which cannot occur in UTF-8, so the answer
    // is dropped although the path is absolute.
    install("zenity", "printf '/bad\\377name\\n'");
    EXPECT_EQ(desktop::native::chooseFile(nullptr, FileType::Audio, ""), "");
    std::remove(temp_.file("zenity").c_str());
    EXPECT_EQ(desktop::native::chooseFile(nullptr, FileType::Audio, ""), "");
}

TEST_F(FakeProgram, OpenLocationHandsTheTargetOverAsOneArgument) {
    install("xdg-open", "exit 0");
    EXPECT_TRUE(desktop::native::openLocation("/data/Tamberlino Studio"));
    EXPECT_EQ(recorded(), (Args{"/data/Tamberlino Studio"}));
    // A shell would act on the & and the $(x); getting the text back unchanged shows that none is
    // involved.
    EXPECT_TRUE(desktop::native::openLocation("https://example.invalid/a?b=c&d=$(x)"));
    EXPECT_EQ(recorded(), (Args{"https://example.invalid/a?b=c&d=$(x)"}));
}

TEST_F(FakeProgram, OpenLocationRefusals) {
    install("xdg-open", "exit 3");
    EXPECT_FALSE(desktop::native::openLocation("/no/handler"));
    // The opener would now succeed, so each refusal up to its removal must come from a check on
    // the target itself.
    install("xdg-open", "exit 0");
    // Clears the record of the earlier run that exited with 3; otherwise the check for an empty
    // record below would fail.
    std::remove(temp_.file("args").c_str());
    // An opener could take a target with a leading dash for an option.
    EXPECT_FALSE(desktop::native::openLocation("--help"));
    EXPECT_FALSE(desktop::native::openLocation(""));
    EXPECT_FALSE(desktop::native::openLocation("/bad\xff"));
    EXPECT_TRUE(recorded().empty());  // none of these reached the opener
    std::remove(temp_.file("xdg-open").c_str());
    EXPECT_FALSE(desktop::native::openLocation("/anything"));
}

TEST_F(FakeProgram, InputQueuedWhileTheDialogWasUpIsDropped) {
    // The dummy driver lets SDL's video part start without a display.
    setenv("SDL_VIDEODRIVER", "dummy", 1);  // set by the test, never by the program
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    // Three input events and one user event wait in the queue before the dialog opens.
    for (const Uint32 type : {static_cast<Uint32>(SDL_MOUSEBUTTONDOWN), static_cast<Uint32>(SDL_KEYDOWN),
                              static_cast<Uint32>(SDL_CONTROLLERBUTTONDOWN), static_cast<Uint32>(SDL_USEREVENT)}) {
        SDL_Event event{};
        event.type = type;
        SDL_PushEvent(&event);
    }
    install("zenity", "exit 1");
    EXPECT_EQ(desktop::native::chooseFile(nullptr, FileType::Note, ""), "");
    // Peeking with no buffer only counts. The range from SDL_KEYDOWN to SDL_MULTIGESTURE takes in
    // keyboard, mouse, controller and touch events, so all three queued inputs would be counted
    // here.
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_MULTIGESTURE), 0);
    // Only input may be dropped: the program's own events must outlive the dialog.
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_USEREVENT, SDL_USEREVENT), 1);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
