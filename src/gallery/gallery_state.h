// The gallery client's field groups of App: the user's identity, the release check, the one
// background gallery exchange and the gallery screens' state. Reply rows become library `Item`s.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/item.h"
#include "app/shell_types.h"
#include "gallery/markup.h"
#include "note/model.h"

struct SDL_Texture;
struct SDL_Thread;

// A creator's room as the profile reply gives it.
struct GalleryProfileData {
    std::string fingerprint;
    std::string username;
    std::string bio;
    std::int32_t uploadCount = 0;
    std::int32_t views = 0;
    std::int32_t coins = 0;
    std::int32_t followers = 0;
    std::int32_t extraCount = 0;
    bool following = false;
    bool blocked = false;
    std::vector<std::uint8_t> avatar;
    std::vector<Item> uploads;
};

// One comment of a gallery note; drawing is empty or 640 x 360 bytes, non-zero meaning ink.
struct GalleryComment {
    std::string author;
    std::string text;
    std::string date;
    std::vector<std::uint8_t> drawing;
};

// What the one background gallery exchange does. The loads (Listing to Link, Comments) fill the
// screens while the interface goes on; the actions (Coin onwards) change something on the gallery or
// download a note, and hold the interface's input until their reply has been applied. CommentCheck
// reloads the comments after a failed comment post, to see whether it arrived all the same.
enum class GalleryLoadKind : std::int32_t {
    Listing = 0, Profile = 1, Page = 2, PostChannels = 3, Link = 4, Comments = 5,
    Coin = 6, Relationship = 7, Removal = 8, Comment = 9, CommentCheck = 10, Watch = 11, Save = 12, Bio = 13, Post = 14,
};

struct UserState {
    std::string nickname = "Tamberlino User";
    std::string wkid;
    dulk::SigningIdentity identity;
    // The user's own avatar image; nothing fills it, so profile updates send an empty avatar.
    std::vector<std::uint8_t> avatarBytes;
    SDL_Texture* avatarLarge = nullptr;
    SDL_Texture* avatarMedium = nullptr;
    SDL_Texture* avatarSmall = nullptr;
};

enum class UpdateTask : std::int32_t { None = 0, Check = 1 };

struct UpdateCheckState {
    SDL_Thread* thread = nullptr;
    std::atomic<bool> done{false};
    // Raised at shutdown: the running query ends within about a second.
    std::atomic<bool> cancel{false};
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

// What an exchange's reply is applied to, recorded as the exchange starts.
struct GalleryExchangeContext {
    std::string galleryId;     // Comments, Coin, Removal, Comment, CommentCheck
    std::string fingerprint;   // Relationship
    std::string action;        // Relationship
    std::string previousBio;   // Bio
    std::string channelLabel;  // Post
    Item entry;                // Watch, Save
    // Comment and CommentCheck: the comment sent, how many like it were listed before, and
    // (CommentCheck) the failure to report unless it arrived.
    GalleryComment posted;
    std::size_t postedBefore = 0;
    std::string failure;
};

// The one background gallery exchange. The main thread fills kind, path, body and context and sets
// busy before the worker exists; the worker writes response, status, error and ok, then sets done.
struct GalleryLoadState {
    bool busy = false;
    std::atomic<bool> done{false};
    std::string path;
    GalleryLoadKind kind = GalleryLoadKind::Listing;
    std::vector<std::uint8_t> body;
    std::vector<std::uint8_t> response;
    std::int32_t status = 0;
    bool ok = false;
    std::string error;
    SDL_Thread* thread = nullptr;
    // The room and page a Profile load was started for, so that a late reply cannot land in the
    // listing the user went back to.
    std::string profileFingerprint;
    std::int32_t profilePage = 0;
    GalleryExchangeContext context;
    // Set while an action runs: no widget takes a click and no key acts until it has landed.
    bool holdsInput = false;
    // The whole exchange's time limit (challenge included) before an upload's allowance for its size.
    std::int32_t deadlineMs = 20000;
    // The limit of the running exchange; read by the worker.
    long limitMs = 0;
    // Raised at shutdown: the running transfer ends within about a second.
    std::atomic<bool> cancel{false};
};

// The listing shown by the listing and room grids.
struct GalleryState {
    std::vector<Item> items;
    std::uint64_t selection = 0;
    std::int32_t page = 0;
    std::int32_t total = 0;
    bool popular = false;
    std::string channelSlug;
    std::string channelTitle;
    std::string status;
    // The entry the gallery details show, recorded as they are entered from the listing or a room,
    // so that their actions keep to that note however the listing changes meanwhile.
    Item shown;
    // The note the removal dialog was opened for.
    std::string removalId;
    // The screen of the last frame, to see the details being entered.
    Screen lastScreen = Screen::Title;
};

struct GalleryPageState {
    gallery_page::Page page;
    std::string path;
    std::string error;
    std::vector<std::string> history;
    std::uint64_t selection = 0;
    bool loaded = false;
};

struct GalleryPaging {
    std::int32_t page = 0;
    std::int32_t total = 0;
};

struct GalleryProfileState {
    GalleryProfileData data;
    SDL_Texture* avatar = nullptr;
    bool isOwn = false;
    Screen backScreen = Screen::Gallery;
    std::int32_t page = 0;
    bool listingSaved = false;
    bool openedUpload = false;
    std::vector<Item> savedItems;
    std::uint64_t savedSelection = 0;
    GalleryPaging savedPaging;
    // The shown creator's profile reply has been read (the own name is known).
    bool loaded = false;
};

struct GalleryPostState {
    std::uint64_t itemIndex = 0;
    // The file of the entry to post: the library may be rescanned (and reordered) before the post.
    std::string itemPath;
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
    std::vector<GalleryComment> list;
    bool loaded = false;
    // Why the last fetch failed; empty while none has failed since the list was last asked for.
    std::string error;
    // Each comment's text wrapped to the card width, made once per fetch (a reply may be large).
    std::vector<std::vector<std::string>> lines;
    bool linesReady = false;
};
