/*
 * Checks the update check at three levels: reading the tag out of a release reply, judging that
 * tag against a built-in version, and running the whole check in the app against a test service.
 * The first two levels are pure functions driven by tables. For the third, a fixture starts the
 * app, a reply is set on the service, and a helper runs frames until the worker has finished and
 * the minimum display time has passed. The results are then read from the app's modal, toast and
 * update state, and from the service's request log.
 */
#include "gallery/release.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "gallery/hosts.h"
#include "platform/services.h"
#include "support/app_harness.h"
#include "support/gallery_service.h"
#include "service_fixture.h"

namespace {

using namespace release_check;

std::string releaseBody(const std::string& tagJson, const std::string& asset) {
    return "{\"id\": 3, \"tag_name\": " + tagJson + ", \"assets\": [{\"name\": \"" + asset + "\"}]}";
}

TEST(ReleaseTag, MinimalReaderTable) {
    struct Case {
        std::string body;
        std::string tag;
    } cases[] = {
        {"{\"tag_name\":\"Ver-0.1.59\"}", "Ver-0.1.59"},
        {"{\"tag_name\" \t:\r\n \"Ver-1\"}", "Ver-1"},
        {"{\"tag_name\":\"a\\\"b\\\\c\\/d\\ne\\rf\\tg\"}", "a\"b\\c/d\ne\rf\tg"},
        {"{\"tag_name\":\"Ver-0.1.\\u0035\"}", ""},
        {"{\"tag_name\":\"Ver-0.1.59", ""},
        {"{\"tag_name\":\"Ver-0.1.59\\", ""},
        {"{\"tag_name\": 59}", ""},
        {"{\"name\":\"Ver-0.1.59\"}", ""},
        {"{tag_name:\"Ver-0.1.59\"}", ""},
        {"<html><body>Proxy error</body></html>", ""},
        {"", ""},
        // The first key wins, even a later well-formed one cannot.
        {"{\"tag_name\":\"first\",\"tag_name\":\"second\"}", "first"},
    };
    for (const Case& c : cases) EXPECT_EQ(readTag(c.body), c.tag) << c.body;
}

// A leading V, v or "Ver " is accepted, but at least one number must follow. Parts are unsigned
// 32-bit: 4294967295 fits, while 4294967296 is refused rather than wrapped to 0. An empty part, as
// in "0..1" or "0.1.", refuses the whole text.
TEST(ReleaseTag, VersionPartsTable) {
    struct Case {
        std::string text;
        bool ok;
        std::vector<std::uint32_t> parts;
    } cases[] = {
        {"0.1.58", true, {0, 1, 58}},
        {"Ver 2.3", true, {2, 3}},
        {"V7", true, {7}},
        {"v0.1", true, {0, 1}},
        {"4294967295.0", true, {4294967295u, 0}},
        {"4294967296", false, {}},
        {"0.1.", false, {}},
        {".1", false, {}},
        {"0..1", false, {}},
        {"", false, {}},
        {"V", false, {}},
        {"Ver ", false, {}},
        {"1.a", false, {}},
        {"1-2", false, {}},
    };
    for (const Case& c : cases) {
        // The 99 is a marker: after a refusal it must still be there, which proves that the output
        // is written on success alone.
        std::vector<std::uint32_t> parts = {99};
        EXPECT_EQ(versionParts(c.text, parts), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(parts, c.parts) << c.text;
        else EXPECT_EQ(parts, std::vector<std::uint32_t>{99}) << c.text;
    }
}

// The latest field is filled just for Newer; the other verdicts must leave the version empty.
struct JudgeCase {
    const char* name;
    std::string body;
    Verdict verdict;
    std::string latest;
};

class Judging : public testing::TestWithParam<JudgeCase> {};

// The "Ver-" prefix is cut before the version is reported, so "Ver-0.1.59" gives "0.1.59".
TEST_P(Judging, ComparesWithTheBuiltInVersion) {
    const Outcome outcome = judge(GetParam().body, "0.1.58", "Studio-linux.tar.gz");
    EXPECT_EQ(outcome.verdict, GetParam().verdict);
    EXPECT_EQ(outcome.latestVersion, GetParam().latest);
}

INSTANTIATE_TEST_SUITE_P(
    Tags, Judging,
    testing::Values(
        JudgeCase{"Newer", releaseBody("\"Ver-0.1.59\"", "Studio-linux.tar.gz"), Verdict::Newer, "0.1.59"},
        JudgeCase{"NewerMinor", releaseBody("\"Ver-0.2\"", "Studio-linux.tar.gz"), Verdict::Newer, "0.2"},
        JudgeCase{"NewerByNumberNotText", releaseBody("\"Ver-0.1.100\"", "Studio-linux.tar.gz"), Verdict::Newer,
                  "0.1.100"},
        JudgeCase{"Same", releaseBody("\"Ver-0.1.58\"", "Studio-linux.tar.gz"), Verdict::UpToDate, ""},
        JudgeCase{"SameWithZero", releaseBody("\"Ver-0.1.58.0\"", "Studio-linux.tar.gz"), Verdict::UpToDate, ""},
        JudgeCase{"Older", releaseBody("\"Ver-0.1.9\"", "Studio-linux.tar.gz"), Verdict::UpToDate, ""},
        JudgeCase{"OtherPrefix", releaseBody("\"v0.1.59\"", "Studio-linux.tar.gz"), Verdict::UpToDate, ""},
        JudgeCase{"Suffix", releaseBody("\"Ver-0.1.59-beta\"", "Studio-linux.tar.gz"), Verdict::UpToDate, ""},
        JudgeCase{"TrailingDot", releaseBody("\"Ver-0.1.\"", "Studio-linux.tar.gz"), Verdict::UpToDate, ""},
        JudgeCase{"LeadingDot", releaseBody("\"Ver-.1\"", "Studio-linux.tar.gz"), Verdict::UpToDate, ""},
        JudgeCase{"NoAsset", releaseBody("\"Ver-0.1.59\"", "Studio-windows.zip"), Verdict::UpToDate, ""},
        JudgeCase{"AssetWithoutQuotes", "{\"tag_name\":\"Ver-0.2\",\"x\":\"aStudio-linux.tar.gz\"}",
                  Verdict::UpToDate, ""},
        JudgeCase{"NoTag", "{\"assets\":[{\"name\":\"Studio-linux.tar.gz\"}]}", Verdict::Unreadable, ""},
        JudgeCase{"EscapedTag", releaseBody("\"Ver-0.\\u0032\"", "Studio-linux.tar.gz"), Verdict::Unreadable, ""},
        JudgeCase{"HtmlPage", "<html><title>502 Bad Gateway</title></html>", Verdict::Unreadable, ""}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- the check from the Settings screen against the test service

std::vector<std::string>* openedLocations = nullptr;
// Stands in for the desktop's open call and reports success without opening anything. With no
// vector set, the target is dropped.
bool recordOpen(const std::string& target) {
    if (openedLocations != nullptr) openedLocations->push_back(target);
    return true;
}

class ReleaseCheck : public GalleryServiceTest {
protected:
    void SetUp() override {
        startApp();
        settle();
    }
    // Starts a check and runs frames on a still clock until the worker is done, then past 450 ms.
    bool check() {
        app.startUpdateCheck();
        // The deadline uses real time because step(0) leaves the app's clock where it is; a worker
        // that hangs ends the loop after 30 seconds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!app.updateCheck.done.load() && std::chrono::steady_clock::now() < deadline) {
            step(0);
            SDL_Delay(2);
        }
        // The clock moves on only after the worker is done, so the 450 ms hold is passed here and
        // the result gets shown.
        step(450);
        return !app.updateCheck.running;
    }
    std::string releasePage(const std::string& tag) const {
        return "https://" + releaseHost() + "/git/tobrenk/tamberlino/releases/tag/" + tag;
    }

};

TEST_F(ReleaseCheck, NewerReleasesOpenTheDialogAndItsButtonOpensTheExactPage) {
    for (const std::string& version : {std::string("0.1.59"), std::string("0.2"), std::string("0.1.100")}) {
        SCOPED_TRACE(version);
        ASSERT_TRUE(service_->release("Ver-" + version, {"TamberlinoStudio-windows-x64.zip", releaseAssetName()}));
        ASSERT_TRUE(check());
        EXPECT_EQ(app.modal, Modal::UpdateAvailable);
        EXPECT_EQ(app.updateCheck.latestVersion, version);
        EXPECT_EQ(app.updateCheck.releaseUrl, releasePage("Ver-" + version));
        // Closing the dialog by hand makes the next round prove that its own check opened it
        // again.
        app.modal = Modal::None;
    }
    for (int i = 0; i < 20; ++i) step(20);

    std::vector<std::string> opened;
    openedLocations = &opened;
    // Starting from the current table keeps the other services as they were and swaps just the one
    // that opens locations.
    desktop::Services table = desktop::services();
    table.openLocation = recordOpen;
    const desktop::ScopedServices scoped(table);
    app.modal = Modal::UpdateAvailable;
    // The dialog is set directly instead of through a check, so its animation start has to be set
    // as well. The 400 ms of frames that follow let it play before the screenshot and the click.
    app.modalAnim.startTicks = app.now();
    for (int i = 0; i < 20; ++i) step(20);
    EXPECT_FALSE(harness.screenshot("update-available-dialog").empty());
    // The click lands at (640, 618), given as sums of offsets; a change to the dialog's layout has
    // to be followed here.
    harness.click(42 + 480 + 118, 45 + 548 + 25);
    step(20);
    // The vector is local to this test, so the global pointer must not outlive it.
    openedLocations = nullptr;
    EXPECT_EQ(app.modal, Modal::None);
    // Exactly one page is opened, that of the last release checked in the loop above, since its
    // URL is still held in the update state.
    EXPECT_EQ(opened, std::vector<std::string>{releasePage("Ver-0.1.100")});
    // The query went to the release host's path with the JSON accept line.
    const std::string log = service_->log();
    EXPECT_NE(log.find("\"path\": \"/git/api/v1/repos/tobrenk/tamberlino/releases/latest\""), std::string::npos);
    EXPECT_NE(log.find("[\"Accept\", \"application/json\"]"), std::string::npos);
}

TEST_F(ReleaseCheck, RepliesThatAreNotNewerSayUpToDate) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> releases = {
        {"Ver-0.1.58", {releaseAssetName()}},      {"Ver-0.1.58.0", {releaseAssetName()}},
        {"v0.1.59", {releaseAssetName()}},         {"Ver-0.1.59-beta", {releaseAssetName()}},
        {"Ver-0.1.", {releaseAssetName()}},        {"Ver-.1", {releaseAssetName()}},
        {"Ver-0.1.59", {"TamberlinoStudio-windows-x64.zip"}},
    };
    for (const auto& [tag, assets] : releases) {
        SCOPED_TRACE(tag);
        ASSERT_TRUE(service_->release(tag, assets));
        ASSERT_TRUE(check());
        EXPECT_EQ(app.modal, Modal::None);
        EXPECT_EQ(app.toast.text, "This version is up to date.");
    }
}

// The oversized body is 1 MiB plus one byte of spaces. It holds no tag, so its own message shows
// that the size is checked before the text is read.
TEST_F(ReleaseCheck, FailuresAreNeverReportedAsUpToDate) {
    const struct {
        int status;
        std::string body;
        std::string toast;
    } cases[] = {
        {404, "", "Release service returned HTTP 404"},
        {200, "{\"name\": \"latest\", \"assets\": [{\"name\": \"" + releaseAssetName() + "\"}]}",
         "Couldn't check for updates. Try again later."},
        {200, "{\"tag_name\": \"Ver-0.1.\\u0035\\u0039\", \"assets\": [{\"name\": \"" + releaseAssetName() + "\"}]}",
         "Couldn't check for updates. Try again later."},
        {200, "<html><body>Proxy login required</body></html>", "Couldn't check for updates. Try again later."},
        {200, std::string(1048577, ' '), "Release service response is too large."},
    };
    for (const auto& c : cases) {
        // Three cases share one toast text, so the body size is added to tell them apart in a
        // failure.
        SCOPED_TRACE(c.toast + " " + std::to_string(c.body.size()));
        ASSERT_TRUE(service_->releaseRaw(c.status, c.body));
        ASSERT_TRUE(check());
        EXPECT_EQ(app.modal, Modal::None);
        EXPECT_EQ(app.toast.text, c.toast);
    }
}

TEST_F(ReleaseCheck, AFastReplyWaits450MsAndASecondClickDoesNothing) {
    ASSERT_TRUE(service_->release("Ver-0.1.58", {releaseAssetName()}));
    app.screen = Screen::Settings;
    for (int i = 0; i < 40; ++i) step(20);
    harness.click(631 + 123, 634 + 28);
    step(0);
    ASSERT_TRUE(app.updateCheck.running);
    // Kept so that the same thread pointer after the second click shows that no new worker was
    // started.
    SDL_Thread* const worker = app.updateCheck.thread;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!app.updateCheck.done.load() && std::chrono::steady_clock::now() < deadline) {
        step(0);
        SDL_Delay(2);
    }
    ASSERT_TRUE(app.updateCheck.done.load());
    harness.click(631 + 123, 634 + 28);
    // The worker is already done, yet at 449 ms the check still counts as running and no result
    // shows; one more millisecond completes the 450.
    step(449);
    EXPECT_TRUE(app.updateCheck.running);
    EXPECT_EQ(app.updateCheck.thread, worker);
    EXPECT_NE(app.toast.text, "This version is up to date.");
    step(1);
    EXPECT_FALSE(app.updateCheck.running);
    EXPECT_EQ(app.toast.text, "This version is up to date.");
    const std::string log = service_->log();
    EXPECT_EQ(log.find("releases/latest"), log.rfind("releases/latest"));  // one query only
}

TEST_F(ReleaseCheck, TheWaitSurvivesATickWrap) {
    ASSERT_TRUE(service_->release("Ver-0.1.58", {releaseAssetName()}));
    // This start is 256 ticks below the 32-bit wrap, so 450 ms later the counter reads 194.
    // Elapsed time must come from an unsigned difference, which is still 450; comparing the two
    // tick values directly would leave the check running.
    harness.setTicks(0xFFFFFF00u);
    ASSERT_TRUE(check());
    EXPECT_EQ(app.toast.text, "This version is up to date.");
}

}  // namespace
