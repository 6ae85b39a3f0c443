// Start-up's identity step: the device-bound identity of the data folder, applied to App::user.
#include "app/app.h"
#include "gallery/identity_file.h"

bool App::loadIdentity() {
    LoadedIdentity loaded;
    std::string logLine;
    if (!loadIdentityFiles(dataDir, loaded, logLine)) {
        if (!logLine.empty()) logStartup(logLine);
        return false;
    }
    user.identity = loaded.identity;
    user.wkid = loaded.wkid;
    if (loaded.nicknameRead) user.nickname = loaded.nickname;
    return true;
}
