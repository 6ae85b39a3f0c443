// The release check's worker and the Update Available dialog's action. The check is started by
// the Settings screen and collected by App::update; the worker writes only the result fields.
#include "app/app.h"
#include "gallery/hosts.h"
#include "gallery/release.h"
#include "platform/desktop.h"
#include "version.h"

void App::runUpdateTask() {
    if (updateCheck.task != UpdateTask::Check) return;
    std::vector<std::uint8_t> reply;
    int status = 0;
    std::string error;
    const desktop::RequestLimits limits{release_check::kMaxReply, release_check::kDeadlineMs, &updateCheck.cancel,
                                        "release service"};
    const bool ok = desktop::boundedRequest(releaseHost(), "GET", release_check::kQueryPath,
                                            "Accept: application/json\r\n", {}, limits, reply, status, error);
    // Stored before the result is tested, so a failed request leaves its status behind as well.
    updateCheck.httpStatus = status;
    if (!ok) {
        updateCheck.error = error;
        return;
    }
    const std::string_view body(reinterpret_cast<const char*>(reply.data()), reply.size());
    const release_check::Outcome outcome =
        release_check::judge(body, std::string(kVersion), releaseAssetName());
    switch (outcome.verdict) {
    case release_check::Verdict::Unreadable: break;  // neither flag: the failure toast
    case release_check::Verdict::UpToDate: updateCheck.upToDate = true; break;
    case release_check::Verdict::Newer:
        updateCheck.newer = true;
        updateCheck.latestVersion = outcome.latestVersion;
        // The tag needs no URL escaping: Newer is given only to "Ver-" followed by digits and
        // dots.
        updateCheck.releaseUrl = "https://" + releaseHost() + release_check::kPagePath + outcome.tag;
        break;
    }
}

int App::updateThreadEntry(void* data) {
    App& app = *static_cast<App*>(data);
    app.runUpdateTask();
    // Must stay the last step. The release order means that a thread which reads true with acquire
    // order also sees the result fields written before it.
    app.updateCheck.done.store(true, std::memory_order_release);
    return 0;
}

void App::startUpdateDownload() {
    // While the worker may still run it can write releaseUrl, so the running flag and the thread
    // handle are tested before the string is read. An empty URL means no newer release was found.
    if (updateCheck.running || updateCheck.thread != nullptr || updateCheck.releaseUrl.empty()) return;
    modal = Modal::None;
    if (!desktop::openLocation(updateCheck.releaseUrl)) setToast("Could not open the release page.");
}
