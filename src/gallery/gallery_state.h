// The gallery client's field groups of App: the user's identity, the release check and the
// gallery screens' state.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/shell_types.h"
#include "gallery/markup.h"
#include "library/library_state.h"
#include "note/model.h"

struct SDL_Texture;
struct SDL_Thread;

struct GalleryProfileData {
    std::string fingerprint;
    std::string username;
    std::string bio;
    std::int32_t uploadCount = 0;
    bool blocked = false;
};

struct UserState {
    std::string nickname = "Tamberlino User";
    std::string wkid;
    dulk::SigningIdentity identity;
    SDL_Texture* avatarLarge = nullptr;
    SDL_Texture* avatarMedium = nullptr;
    SDL_Texture* avatarSmall = nullptr;
};

enum class UpdateTask : std::int32_t { None = 0, Check = 1 };

struct UpdateCheckState {
    SDL_Thread* thread = nullptr;
    std::atomic<bool> done{false};
    bool running = false;
    bool interactive = false;
    bool newer = false;
    bool upToDate = false;
    std::uint32_t startTicks = 0;
    UpdateTask task = UpdateTask::None;
    std::string latestVersion;
    std::string releaseUrl;
    std::string downloadUrl;
    std::string error;
    std::int32_t httpStatus = 0;
};

struct GalleryLoadState {
    bool busy = false;
    std::atomic<bool> done{false};
    bool ok = false;
    SDL_Thread* thread = nullptr;
};

struct GalleryState {
    std::vector<Item> items;
    std::uint64_t selection = 0;
    std::int32_t page = 0;
    std::int32_t total = 0;
    std::string status;
};

// The page model and the channel buttons join these groups with the gallery screens.
struct GalleryPageState {
    gallery_page::Page page;
    std::string path;
    std::uint64_t selection = 0;
    bool loaded = false;
};

struct GalleryProfileState {
    GalleryProfileData data;
    SDL_Texture* avatar = nullptr;
    bool isOwn = false;
    Screen backScreen = Screen::Gallery;
    std::int32_t page = 0;
    bool openedUpload = false;
};

struct GalleryPostState {
    std::uint64_t itemIndex = 0;
    std::vector<gallery_page::Button> channels;
    std::uint64_t channel = 0;
    std::string channelError;
};

struct CommentsState {
    std::vector<std::uint8_t> drawing = std::vector<std::uint8_t>(dulk::kLayerSize, 0);
    bool drawingDirty = true;
    SDL_Texture* drawingTexture = nullptr;
    std::string draftText;
    std::int32_t scroll = 0;
    bool dragging = false;
    std::int32_t dragStartY = 0;
    std::int32_t dragStartScroll = 0;
    std::uint32_t stickTicks = 0;
    std::map<std::string, SDL_Texture*> textures;
};
