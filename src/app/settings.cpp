// The settings screen: nickname and WKID, free space, pen stabilisation, credits, branding bundles,
// the release check and Custom Branding. Everything acts in the same call that draws it.
#include "app/settings.h"

#include <algorithm>
#include <cstdio>

#include "app/app.h"
#include "app/colors.h"
#include "app/util.h"
#include "platform/desktop.h"

namespace {

constexpr SDL_Color kCardShadow{0, 0, 0, 28};
constexpr SDL_Color kWkidColor{125, 132, 146, 255};
constexpr const char* kCreditName = "Tamberlino Studio developers";

}  // namespace

std::string freeSpaceText(bool known, std::uint64_t bytes) {
    if (!known) return "Unavailable";
    char buffer[64];
    // Divides by 2 to the power 30, so 1610612736 bytes reads "1.5 GiB free".
    std::snprintf(buffer, sizeof buffer, "%.1f", static_cast<double>(bytes) / 1073741824.0);
    return std::string(buffer) + " GiB free";
}

// The track starts at x 263 and is 650 wide: 588 is 325 pixels in and gives 50. Multiplying before
// the integer division keeps the precision, and the clamp covers the few pixels either side of the
// track that still count as the slider.
int strengthAt(int x) { return std::clamp((x - 263) * 100 / 650, 0, 100); }

void App::renderSettings() {
    background();
    if (imageButton("ui/BackButton.png", {39, 35, 65, 65}, "button_off")) screen = settingsReturn;
    text("Settings", 132, 40, 34, INK, false);

    // The shadow is the same shape seven pixels lower and is drawn first, so only its bottom strip
    // shows under the card. The other cards repeat this pair.
    rounded(103, 139, 514, 150, 18, kCardShadow);
    rounded(103, 132, 514, 150, 18, WHITE);
    rounded(126, 165, 84, 84, 3, PALE_GREEN);
    if (user.avatarLarge != nullptr) {
        drawTexture(user.avatarLarge, 126, 165, 84, 84);
    } else {
        // Without a picture, the first character of the nickname stands in for it, or a question
        // mark when the nickname is empty.
        centered(asWritten(user.nickname.empty() ? std::string("?") : utf8Prefix(user.nickname, 1)), 126, 165, 84, 84, 40,
                 WHITE, false);
    }
    text("Nickname", 232, 162, 17, GRAY, false);
    // Up to the Edit pill: a long nickname shrinks, then is cut, rather than run into the next card.
    text(asWritten(user.nickname), 232, 196, 28, INK, false, 509 - 12 - 232);
    if (pill("Edit", {509, 175, 86, 43}, false, 17, "button_on")) {
        openTextEntry(TextEntryKind::Nickname, user.nickname);
    }

    rounded(645, 139, 532, 150, 18, kCardShadow);
    rounded(645, 132, 532, 150, 18, LIGHT);
    text("Creator WKID", 677, 158, 18, GRAY, false);
    text(user.wkid, 677, 193, 30, kWkidColor, false);

    std::uint64_t available = 0;
    // Asked again on every draw, so the figure follows changes on the disk while the screen is
    // open.
    const bool known = desktop::freeSpace(dataDir, available);
    rounded(103, 329, 1074, 120, 18, kCardShadow);
    rounded(103, 322, 1074, 120, 18, WHITE);
    text("Local storage", 138, 350, 19, GRAY, false);
    if (pill("Open data folder", {909, 355, 232, 52}, false, 17, "button_on")) desktop::openLocation(dataDir);
    text(freeSpaceText(known, available), 138, 385, 31, INK, false);

    if (pill(std::string("Pen Stabilisation: ") + (preferences.stabilizer ? "On" : "Off"), {103, 466, 330, 48},
             preferences.stabilizer, 18, "button_on")) {
        // Each toggle is written to the file at once; there is no separate save step on this
        // screen. The method and strength controls below appear only while this is on.
        preferences.stabilizer = !preferences.stabilizer;
        savePreferences();
    }
    if (preferences.stabilizer) {
        text("Method", 480, 474, 18, GRAY, false);
        if (pill(preferences.stabilizeAfter ? "After" : "Real Time", {556, 466, 185, 48}, true, 18, "button_on")) {
            preferences.stabilizeAfter = !preferences.stabilizeAfter;
            // A half-recorded stroke belongs to the other method.
            stroke.points.clear();
            stroke.hasPrevious = false;
            savePreferences();
        }
        text("Stabilisation", 103, 535, 18, GRAY, false);
        // The drag reads the pointer state directly, so it has to check for itself that no update
        // check is running, no dialog is open or closing, and no screen fade is under way.
        const bool mayTakeInput = !updateCheck.running && modal == Modal::None && !modalAnim.closing &&
                                  screen.phase == 0;
        const int x = input.pointerX;
        const int y = input.pointerY;
        if (mayTakeInput && input.held && x >= 255 && x <= 921 && y >= 542 && y <= 584) {
            // Follows the pointer on every frame while it is held, changing only the value in
            // memory. The file is written in the branch below, which avoids rewriting it for each
            // step of a drag.
            preferences.stabilizerStrength = strengthAt(x);
        }
        if (hit({255, 542, 666, 42})) {
            // Marks the input as used, so that code checking this flag later in the frame does not
            // act on it again.
            input.consumed = true;
            preferences.stabilizerStrength = strengthAt(x);
            savePreferences();
        }
        // The inverse of strengthAt: 50 gives 325 pixels of green. Both knob circles are centred
        // on 263 + f, so the knob of 26 starts at 250 + f and the inner one of 16 at 255 + f.
        // Changing the track's start or width means changing these numbers, strengthAt and the two
        // input rectangles together.
        const int f = preferences.stabilizerStrength * 650 / 100;
        rounded(263, 558, 650, 8, 4, LIGHT);
        rounded(263, 558, f, 8, 4, GREEN);
        rounded(250 + f, 550, 26, 26, 13, WHITE);
        rounded(255 + f, 555, 16, 16, 8, GREEN);
        text(std::to_string(preferences.stabilizerStrength), 932, 544, 18, GREEN, false);
    }

    if (pill("Credits", {1000, 582, 177, 42}, false, 17, "button_on")) modal = Modal::Credits;
    if (pill("Import Branding", {103, 634, 250, 56}, false, 17, "button_on")) importBranding();
    if (pill("Export Branding", {367, 634, 250, 56}, false, 17, "button_on")) exportBranding();
    // The pill call stands first in the condition, so the button is drawn even while a check runs.
    // A new check also waits until the previous thread's handle has been cleared, because starting
    // one overwrites that handle.
    if (pill("Check for Updates", {631, 634, 246, 56}, false, 17, "button_on") && !updateCheck.running &&
        updateCheck.thread == nullptr) {
        startUpdateCheck();
    }
    if (actionPill("ui/icons/CanvasMenu_ConfigToggle.png", "Custom Branding", {891, 634, 286, 56}, false, "")) {
        modal = Modal::CustomBranding;
        modalAnim.startTicks = now();
    }
}

// Resets what the last check left behind, then starts the worker. All fields are set before the
// thread is created, because the thread receives this App and may run before SDL_CreateThread
// returns.
void App::startUpdateCheck() {
    updateCheck.task = UpdateTask::Check;
    updateCheck.newer = false;
    updateCheck.upToDate = false;
    updateCheck.interactive = true;
    updateCheck.latestVersion.clear();
    updateCheck.releaseUrl.clear();
    updateCheck.downloadUrl.clear();
    updateCheck.error.clear();
    updateCheck.httpStatus = 0;
    updateCheck.done = false;
    updateCheck.running = true;
    beginLoading();
    updateCheck.startTicks = now();
    updateCheck.thread = SDL_CreateThread(&App::updateThreadEntry, "tamberlino-update", this);
    // No worker exists to finish the check, so the running flag and the loading depth are undone
    // here. Otherwise the Check for Updates button would stay blocked by the running flag.
    if (updateCheck.thread == nullptr) {
        updateCheck.running = false;
        endLoading();
        loading.outro = false;
        updateCheck.error = "Could not start the update check.";
        setToast(updateCheck.error);
    }
}

// The height is left unnamed because the rows are placed downwards from y alone, 60 pixels apart.
void App::renderCredits(int x, int y, int w, int) {
    modalTitle("Credits", x, y, w);
    const std::string name = kCreditName;
    centered("Application by: " + name, x + 36, y + 120, w - 72, 36, 20, INK, false);
    centered("Testing during development: " + name, x + 36, y + 180, w - 72, 36, 20, INK, false);
    centered("UI Design originally by: " + name, x + 36, y + 240, w - 72, 36, 20, INK, false);
}
