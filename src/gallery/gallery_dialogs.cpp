// The gallery terms dialog and the Update Available dialog, drawn inside the dialog frame's full
// panel (x, y, w, h).
#include "app/app.h"
#include "app/colors.h"
#include "gallery/hosts.h"

// The height is left unnamed because every position is a fixed offset from y: the pills start at
// 548 and are 54 high, so the panel must reach at least y + 602. Each pill runs the same method as
// its key in galleryTermsKeys, so both inputs lead to one result.
void App::renderGalleryTerms(int x, int y, int w, int) {
    centered("Tamberlino Gallery: Alpha Server!", x + 56, y + 64, w - 112, 62, 39, INK, true);
    static constexpr struct {
        const char* line;
        int dy;
    } kNotice[] = {
        {"By using services provided by Vellowen, you agree to the Terms of Use", 170},
        {"and acknowledge the Privacy Policy.", 204},
        {"You must be 13 years of age or older to use Vellowen, including", 258},
        {"Tamberlino Gallery.", 292},
        {"Tamberlino/Vellowen does not sell personal information or use it for", 346},
        {"targeted advertising.", 380},
    };
    // The offsets group the six lines into three pairs: 34 apart within a pair (170 to 204) and 54
    // between pairs (204 to 258).
    for (const auto& notice : kNotice) text(notice.line, x + 128, y + notice.dy, 23, INK, false);
    const std::string site = "https://" + galleryHost();
    text("Terms:", x + 128, y + 436, 22, INK, false);
    // Addresses are drawn as they are: the product-name replacement must not touch them.
    rawText(site + "/terms", x + 690, y + 436, 22, INK, false);
    text("Privacy:", x + 128, y + 474, 22, INK, false);
    rawText(site + "/privacy", x + 690, y + 474, 22, INK, false);
    if (actionPill("ui/icons/ButtonBText.png", "Back", {x + 415, y + 548, 170, 54}, false, "cursor_cancel")) {
        declineGalleryTerms();
        // Leaves before the second pill is looked at, so one frame cannot both decline and accept.
        return;
    }
    if (actionPill("ui/icons/ButtonAGalleryText.png", "I agree", {x + 610, y + 548, 190, 54}, true, "cursor_select")) {
        acceptGalleryTerms();
    }
}

void App::renderUpdateAvailable(int x, int y, int w, int) {
    centered("Update Available", x + 36, y + 48, w - 72, 62, 39, WHITE, false);
    text(asWritten("A new update is available for " + branding.appName + ":"), x + 134, y + 194, 27, WHITE, false);
    centered(asWritten(branding.appName + ", " + updateCheck.latestVersion), x + 100, y + 276, w - 200, 42, 27, WHITE, false);
    centered("Get the Linux build from the official release page.", x + 70, y + 410, w - 140, 52, 24, WHITE, false);
    // The only pill drawn here; it does what A does in updateAvailableKeys, where B cancels the
    // dialog.
    if (pill("Open Release", {x + 480, y + 548, 236, 50}, true, 23, "button_on")) startUpdateDownload();
}
