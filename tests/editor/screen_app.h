// A started App showing one editor screen without a fade, driven by real pointer events.
#pragma once

#include "editor_app.h"

namespace editor_test {

template <Screen kScreen>
class ScreenApp : public EditorApp {
protected:
    void SetUp() override {
        EditorApp::SetUp();
        app().screen.current = app().screen.target = kScreen;
        app().screen.phase = 0;
    }

    // One click at (x, y) handled by a whole frame.
    void clickAt(int x, int y) {
        harness.click(x, y);
        harness.frame();
        harness.present();
    }
};

}  // namespace editor_test
