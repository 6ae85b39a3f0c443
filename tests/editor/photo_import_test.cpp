#include <SDL_image.h>

#include <filesystem>
#include <fstream>

#include "app/dialog_frame.h"
#include "dialog_click.h"
#include "editor_app.h"
#include "platform/services.h"
#include "support/temp_folder.h"

namespace {

using editor_test::EditorApp;

class PhotoImport : public EditorApp {
protected:
    // A w x h picture: the left half red, the right half transparent.
    SDL_Surface* picture(int w, int h) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < w; ++x) row[x] = x < w / 2 ? 0xFF0000FFu : 0x00000000u;
        }
        return s;
    }

    int convertAll() {
        int steps = 0;
        while (app().photo.converting && steps < 1000) {
            app().stepPhotoConversion();
            ++steps;
        }
        return steps;
    }

    void writePng(const std::string& path, int w, int h) {
        SDL_Surface* s = picture(w, h);
        ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0);
        SDL_FreeSurface(s);
    }

    testsupport::TempFolder files;
};

TEST_F(PhotoImport, UseImageOnLayerCConvertsInNinetyUpdatesAndOneUndoRestoresC) {
    openNote(2);
    editor_test::makeSavable(app());
    app().editor.frame = 1;
    pixel(5, 5, 1, 2) = 7;  // what layer C held before
    app().previewDesktopPhoto(picture(1280, 720), false);
    ASSERT_EQ(app().modal, Modal::ImportImage);
    EXPECT_EQ(app().photo.layer, 3);
    app().photo.layer = 2;
    app().usePhotoImage();
    EXPECT_EQ(app().editor.layer, 2);
    EXPECT_EQ(app().modal, Modal::None);
    ASSERT_TRUE(app().photo.converting);
    EXPECT_EQ(convertAll(), 90);
    EXPECT_EQ(app().toast.text, "Photo imported to layer C");
    EXPECT_EQ(app().loading.depth, 0);
    EXPECT_NE(pixel(5, 5, 1, 2), 0);     // the red half matched to an ink
    EXPECT_EQ(pixel(600, 5, 1, 2), 0);   // the transparent half stays empty
    EXPECT_FALSE(app().note.path.empty());
    app().undo();
    EXPECT_EQ(app().editor.layer, 2);
    EXPECT_EQ(pixel(5, 5, 1, 2), 7);
    EXPECT_EQ(pixel(300, 5, 1, 2), 0);
}

// New notes draw on layer A, which is drawn in front: a photo taken with the dialog's defaults goes
// to the back layer and leaves that drawing as it was, in view in front of the photo.
TEST_F(PhotoImport, ADefaultPhotoLandsBehindTheDrawingOnLayerA) {
    openNote(1);
    editor_test::makeSavable(app());
    app().editor.layer = 0;
    for (int x = 100; x < 140; ++x) pixel(x, 200, 0, 0) = 4;
    const std::vector<std::uint8_t> drawing = app().note.document.frames[0].layers[0];
    app().previewDesktopPhoto(picture(1280, 720), false);
    ASSERT_EQ(app().modal, Modal::ImportImage);
    app().usePhotoImage();
    convertAll();
    EXPECT_EQ(app().toast.text, "Photo imported to layer D");
    EXPECT_EQ(app().note.document.frames[0].layers[0], drawing);
    EXPECT_NE(pixel(120, 200, 0, 3), 0);  // the photo, behind the line
}

TEST_F(PhotoImport, NoKeyIsHandledUntilTheConversionEnds) {
    openNote(1);
    editor_test::makeSavable(app());
    app().screen.current = app().screen.target = Screen::Canvas;
    app().screen.phase = 0;
    app().previewDesktopPhoto(picture(640, 360), false);
    app().usePhotoImage();
    ASSERT_TRUE(app().photo.converting);
    const float zoom = app().canvasView.zoom;
    // Up zooms the canvas in; while the conversion runs the key goes unhandled.
    harness.key(SDLK_UP, true);
    harness.frame();
    harness.present();
    harness.key(SDLK_UP, false);
    EXPECT_TRUE(app().photo.converting);
    EXPECT_EQ(app().canvasView.zoom, zoom);
    for (int i = 0; i < 200 && app().photo.converting; ++i) {
        harness.advance(16);
        harness.frame();
        harness.present();
    }
    ASSERT_FALSE(app().photo.converting);
    harness.key(SDLK_UP, true);
    harness.frame();
    harness.present();
    harness.key(SDLK_UP, false);
    EXPECT_GT(app().canvasView.zoom, zoom);
}

TEST_F(PhotoImport, ReplacingTheNoteMidConversionLandsNothingInTheNewOne) {
    openNote(1);
    editor_test::makeSavable(app());
    app().previewDesktopPhoto(picture(640, 360), false);
    app().usePhotoImage();
    ASSERT_TRUE(app().photo.converting);
    app().stepPhotoConversion();
    // Opening, creating or deleting the open note is refused while the conversion runs ...
    ASSERT_TRUE(app().saveDocument(true));
    app().scanLibrary();
    ASSERT_FALSE(app().library.items.empty());
    const std::uint64_t generation = app().note.generation;
    const std::string path = app().note.path;
    app().openDesktopNote(files.file("other.dulk"));
    app().openItem(0, true);
    app().newDocument();
    app().screen.current = app().screen.target = Screen::Sequence;
    app().deleteDocument();
    EXPECT_EQ(app().note.generation, generation);
    EXPECT_EQ(app().note.path, path);
    EXPECT_TRUE(std::filesystem::exists(path));
    // ... and one that happens anyway stops the conversion instead of writing into the new note.
    openNote(1);
    editor_test::makeSavable(app());
    convertAll();
    EXPECT_FALSE(app().photo.converting);
    EXPECT_EQ(app().loading.depth, 0);
    for (std::size_t i = 0; i < dulk::kLayerSize; i += 97) ASSERT_EQ(app().note.document.frames[0].layers[0][i], 0);
}

TEST_F(PhotoImport, ImagesAreRefusedByTheirDeclaredSizeBeforeDecoding) {
    openNote(1);
    editor_test::makeSavable(app());
    const std::string wide = files.file("wide.png");
    writePng(wide, 8193, 1);
    app().importPhotoFile(wide);
    EXPECT_EQ(app().toast.text, "That image could not be loaded.");
    EXPECT_EQ(app().photo.surface, nullptr);

    // A 33-byte file that claims 100,000 x 100,000 pixels never reaches the decoder.
    const std::string huge = files.file("huge.png");
    std::ofstream(huge, std::ios::binary)
        .write("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\x01\x86\xa0\0\x01\x86\xa0\x08\x06\0\0\0\0\0\0\0", 33);
    app().toast.text.clear();
    app().importPhotoFile(huge);
    EXPECT_EQ(app().toast.text, "That image could not be loaded.");

    const std::string tall = files.file("tall.png");
    writePng(tall, 1, 8192);
    app().importPhotoFile(tall);
    EXPECT_EQ(app().modal, Modal::ImportImage);
    EXPECT_EQ(app().photo.surface->h, 8192);
    app().closePhotoDialog(false);
}

// The scripted webcam: no device, or one that delivers a 320 x 240 picture.
constexpr const char* kNoWebcam = "No webcam was found.";

SDL_Surface* noWebcam(std::string& error) {
    error = kNoWebcam;
    return nullptr;
}

SDL_Surface* webcamPicture(std::string&) {
    return SDL_CreateRGBSurfaceWithFormat(0, 320, 240, 32, SDL_PIXELFORMAT_ABGR8888);
}

struct WebcamCase {
    const char* name;
    SDL_Surface* (*capture)(std::string& error);
    Modal after;
    const char* toast;
};

class PhotoImportWebcam : public PhotoImport, public testing::WithParamInterface<WebcamCase> {};

TEST_P(PhotoImportWebcam, TheWorkerOwnsThePictureUntilItsOutcomeIsShown) {
    desktop::Services table{};
    table.capturePhoto = GetParam().capture;
    const desktop::ScopedServices webcam(table);
    openNote(1);
    editor_test::makeSavable(app());
    app().modal = Modal::AddPhoto;
    app().startDesktopCamera();
    ASSERT_NE(app().camera.thread, nullptr);
    EXPECT_EQ(app().modal, Modal::TakePhoto);
    // While the worker owns the picture, a dropped image and closing are ignored.
    const std::string path = files.file("drop.png");
    writePng(path, 64, 64);
    app().importPhotoFile(path);
    app().closePhotoDialog(true);
    EXPECT_EQ(app().modal, Modal::TakePhoto);
    for (int i = 0; i < 2000 && app().camera.thread != nullptr; ++i) {
        SDL_Delay(5);
        app().update();  // its first step collects the worker
    }
    ASSERT_EQ(app().camera.thread, nullptr);
    EXPECT_EQ(app().modal, GetParam().after);
    EXPECT_EQ(app().toast.text, GetParam().toast);
    if (GetParam().after == Modal::ImportImage) {
        ASSERT_NE(app().photo.surface, nullptr);
        EXPECT_EQ(app().photo.surface->w, 320);  // the webcam's picture, not the dropped one
    } else {
        EXPECT_EQ(app().photo.surface, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Webcams, PhotoImportWebcam,
                         testing::Values(WebcamCase{"NoneFound", noWebcam, Modal::AddPhoto, kNoWebcam},
                                         WebcamCase{"DeliversAPicture", webcamPicture, Modal::ImportImage, ""}),
                         [](const testing::TestParamInfo<WebcamCase>& param) { return std::string(param.param.name); });

TEST_F(PhotoImport, TheImportImageControlsCycleAndClamp) {
    openNote(1);
    editor_test::makeSavable(app());
    app().previewDesktopPhoto(picture(100, 100), false);
    auto click = [this](int x, int y) {
        editor_test::panelClick(app(), x, y, [this](int px, int py, int w, int h) {
            app().renderImportImage(px, py, w, h);
        });
    };
    const int scales[] = {125, 150, 175, 200, 50, 75, 100};
    for (const int expected : scales) {
        click(404 + 50, 234 + 20);
        EXPECT_EQ(app().photo.scalePercent, expected);
    }
    for (int i = 0; i < 17; ++i) click(93 + 20, 294 + 20);
    EXPECT_EQ(app().photo.offsetX, 320);
    click(404 + 50, 78 + 20);
    EXPECT_EQ(app().photo.layer, 0);
    click(285 + 40, 294 + 20);
    EXPECT_EQ(app().photo.offsetX, 0);
    click(444 + 50, 390 + 20);  // Cancel
    EXPECT_EQ(app().modal, Modal::None);
    // The picture stays for the dialog's slide and goes with the first update after it.
    EXPECT_TRUE(app().photo.releaseAfterSlide);
    app().update();
    EXPECT_EQ(app().photo.surface, nullptr);
}

// After Use Image the dialog slides out still showing its picture, without the Close that an empty
// Import Image dialog has; the picture goes once the slide is over, and the conversion goes on.
TEST_F(PhotoImport, TheImportImageDialogSlidesOutWithItsPicture) {
    openNote(1);
    editor_test::makeSavable(app());
    app().screen.current = app().screen.target = Screen::Canvas;
    app().screen.phase = 0;
    app().previewDesktopPhoto(picture(1280, 720), false);
    harness.frame();
    harness.present();
    harness.advance(400);
    harness.frame();
    harness.present();
    const int layer = app().photo.layer;
    app().usePhotoImage();
    ASSERT_TRUE(app().photo.converting);
    harness.advance(16);
    harness.frame();
    harness.present();
    ASSERT_TRUE(app().modalAnim.closing);
    harness.advance(60);
    harness.frame();
    harness.screenshot("import-image-sliding-out");
    harness.present();
    EXPECT_NE(app().photo.preview, nullptr);
    EXPECT_FALSE(modalHasFrameClose(Modal::ImportImage, app().photo.surface != nullptr && app().photo.preview != nullptr));
    // The panel mid-slide shows the picture's red half inside its preview box.
    const PanelRect panel = modalPanel(Modal::ImportImage, app().now() - app().modalAnim.startTicks, true);
    ASSERT_GT(panel.y + 76 + 100, 0);
    const SDL_Color shown = harness.pixel(panel.x + 29 + 60, panel.y + 76 + 100);
    EXPECT_GT(shown.r, 150);
    EXPECT_LT(shown.g, 100);
    harness.advance(200);
    harness.frame();
    harness.present();
    EXPECT_FALSE(app().modalAnim.closing);
    EXPECT_EQ(app().photo.surface, nullptr);
    EXPECT_EQ(app().photo.preview, nullptr);
    while (app().photo.converting) {
        harness.advance(16);
        harness.frame();
        harness.present();
    }
    EXPECT_NE(pixel(5, 5, 0, layer), 0);
}

}  // namespace
