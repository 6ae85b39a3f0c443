// Start-up: from the constructed defaults to the first frame, and the start-up log.
#include <SDL_image.h>

#include <cstdio>
#include <fstream>

#include "app/app.h"
#include "base/paths.h"
#include "platform/desktop.h"
#include "app/preferences.h"
#include "app/startup_files.h"
#include "app/util.h"
#include "base/utf8.h"

// Takes the program from nothing to its title screen and logs the progress. App::init runs the
// steps in order: folders, user files, SDL with its libraries, window, renderer, then branding,
// audio, controller and library. A bool step that returns false ends start-up. The started flags
// and null handles then tell App::shutdown what there is to undo. logStartup writes to stderr
// first, and opens the log anew for each line, so a line is on file before the next step runs.
void logStartup(const std::string& message, bool fresh) {
    std::fprintf(stderr, "%s\n", message.c_str());
    const std::string folder = desktop::dataDirectory();
    if (folder.empty()) return;
    std::ofstream file(base::join(folder, "startup.log"), std::ios::binary | (fresh ? std::ios::trunc : std::ios::app));
    if (file) file << message << "\n";
}

bool readNickname(const std::string& path, std::string& nickname) {
    std::string line;
    // A control character (a file written by hand, or by an older version) is refused as the entry
    // refuses it: the account name stays.
    if (!readFirstLine(path, line) || line.empty() || !base::validUtf8(line) || base::hasControlCharacter(line))
        return false;
    nickname = utf8Prefix(line, 24);
    return true;
}

namespace {

bool canOpen(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return static_cast<bool>(file);
}

}  // namespace

// The order carries dependencies: findFolders sets the dataDir that readUserFiles builds its paths
// from, and createRenderer needs the window. The steps called without a check, such as audio and
// the controller, may come up empty and start-up still succeeds.
bool App::init(int /*argc*/, char** /*argv*/) {
    logStartup("startup: entering init", true);
    // The HTTPS library's global start is not thread-safe: it runs here, before any worker exists.
    if (!desktop::initializeHttps()) logStartup("startup: HTTPS unavailable");
    if (!findFolders()) return false;
    if (!readUserFiles()) return false;
    if (!startSdl()) return false;
    if (!openWindow()) return false;
    if (!createRenderer()) return false;
    loadBrandingImages();
    openAudio();
    openFirstController();
    // Long notes take a while to check: the title screen shows meanwhile.
    startLibraryScan();
    scanImports();
    showTitleScreen();
    logStartup("startup: initialization complete");
    return true;
}

// Lets a step take its own failure path on request. In most callers the test stands before the
// real call, which is then skipped.
bool App::startupFaultAt(StartupStep step) const { return seams.failStartupStep == step; }

bool App::findFolders() {
    if (!seams.assetDir.empty()) {
        assetDir = seams.assetDir;
    } else {
        // SDL_GetBasePath works before SDL_Init. The string belongs to the caller, so it is copied
        // and then freed with SDL_free.
        char* base = SDL_GetBasePath();
        if (base == nullptr) return false;
        std::string folder = base;
        SDL_free(base);
        // SDL ends the folder with a separator; join adds its own.
        if (!folder.empty() && folder.back() == '/') folder.pop_back();
        // For example "/opt/studio/" loses its last separator and gives "/opt/studio/assets".
        assetDir = base::join(folder, "assets");
    }

    dataDir = desktop::dataDirectory();
    if (dataDir.empty()) return false;

    const std::string account = desktop::displayName();
    // This is the first choice of name; readUserFiles may replace it from nickname.txt, so
    // findFolders has to run earlier.
    if (!account.empty()) user.nickname = utf8Prefix(account, 24);

    library.root = base::join(dataDir, "tamberlinos");
    exportDir = base::join(dataDir, "exports");
    importDir = base::join(dataDir, "import");
    ensureDir(dataDir);
    ensureDir(library.root);
    ensureDir(exportDir);
    ensureDir(importDir);
    ensureDir(base::join(library.root, library.folder));
    return true;
}

bool App::readUserFiles() {
    // Without an identity start-up ends here, unlike the files below, which may be missing.
    if (startupFaultAt(StartupStep::Identity) || !loadIdentity()) {
        logStartup("startup: identity creation failed");
        return false;
    }
    // The result is ignored on purpose: on false the name set by findFolders stays.
    readNickname(base::join(dataDir, "nickname.txt"), user.nickname);
    {
        std::ifstream file(base::join(dataDir, "preferences.ini"));
        // With no file to read, the preferences keep their constructed values.
        if (file) readPreferences(file, preferences);
    }
    readBrandingSettings();
    // The file's presence is the whole answer; its contents are not read.
    galleryTermsAccepted = canOpen(base::join(dataDir, "gallery-terms-accepted-v2"));
    logStartup("startup: identity ready");
    return true;
}

bool App::startSdl() {
    // SDL reads this hint when a texture is created, so it is set before the first one.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (startupFaultAt(StartupStep::SdlInit) ||
        SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
        logStartup(std::string("startup: SDL_Init failed: ") + SDL_GetError());
        return false;
    }
    // Set at once, so that shutdown calls SDL_Quit even when a later step fails.
    sdlStarted = true;

    const int imageFlags = IMG_Init(IMG_INIT_JPG | IMG_INIT_PNG);
    // Set before the check: JPG support may have loaded although PNG did not, and IMG_Quit must
    // still run. Missing JPG support alone does not stop start-up.
    imageStarted = true;
    if (startupFaultAt(StartupStep::ImageInit) || (imageFlags & IMG_INIT_PNG) == 0) {
        logStartup(std::string("startup: SDL_image PNG initialization failed: ") + SDL_GetError());
        return false;
    }

    if (startupFaultAt(StartupStep::FontInit) || TTF_Init() != 0) {
        logStartup(std::string("startup: TTF_Init failed: ") + SDL_GetError());
        return false;
    }
    fontsStarted = true;
    return true;
}

bool App::openWindow() {
    window = startupFaultAt(StartupStep::Window) ? nullptr
                                : SDL_CreateWindow("Tamberlino Studio", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                                   kWindowWidth, kWindowHeight,
                                                   SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (window == nullptr) {
        logStartup(std::string("startup: SDL_CreateWindow failed: ") + SDL_GetError());
        return false;
    }
    SDL_SetWindowMinimumSize(window, 640, 360);
    // A missing icon is no failure. SDL copies the pixels, so the surface can be freed right away.
    if (SDL_Surface* icon = IMG_Load(base::join(assetDir, "art/tamberlinodefault.png").c_str())) {
        SDL_SetWindowIcon(window, icon);
        SDL_FreeSurface(icon);
    }
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    SDL_SetWindowTitle(window, branding.appName.c_str());
    return true;
}

bool App::createRenderer() {
    if (!startupFaultAt(StartupStep::Renderer)) {
        if (!seams.softwareRenderer)
            renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        // Reached with no renderer either because software drawing was asked for or because the
        // accelerated one could not be created.
        if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer == nullptr) {
        logStartup(std::string("startup: SDL_CreateRenderer failed: ") + SDL_GetError());
        return false;
    }
    // Drawing code keeps using kWindowWidth by kWindowHeight coordinates; SDL scales them to the
    // real window size.
    SDL_RenderSetLogicalSize(renderer, kWindowWidth, kWindowHeight);
    drawList.setRenderer(renderer);
    drawList.setBlendMode(SDL_BLENDMODE_BLEND);
    return true;
}

void App::openAudio() {
    // A buffer of 4096 frames at 48000 Hz lasts about 85 ms. On failure audioOpen is not set, and
    // shutdown skips Mix_CloseAudio.
    if (Mix_OpenAudio(48000, AUDIO_S16SYS, 2, 4096) == 0) {
        audioOpen = true;
        Mix_AllocateChannels(52);
        loadCues();
    } else {
        logStartup(std::string("audio open failed: ") + SDL_GetError());
    }
}

void App::openFirstController() {
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
        // Joystick indices also cover devices that SDL has no controller mapping for. One that
        // fails to open is passed over and the next is tried.
        if (!SDL_IsGameController(index)) continue;
        controller = SDL_GameControllerOpen(index);
        if (controller != nullptr) break;
    }
}

void App::showTitleScreen() {
    screen.current = Screen::Title;
    screen.target = Screen::Title;
    screen.phase = 2;
    screen.startTicks = now();
}
