// The editor's field groups of App: the open note, tools, strokes, view, playback, undo, photo
// import, webcam, track audio and the frame texture cache.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "editor/edit_context.h"
#include "editor/frame_cache.h"
#include "editor/playback.h"
#include "note/model.h"

struct SDL_Texture;
struct SDL_Surface;
struct SDL_Thread;
struct Mix_Chunk;

// The groups whose logic lives in the editor's pure cores are those cores' own types.
using UndoState = editor::UndoState;
using FrameTexture = editor::FrameTexture;
using Tool = editor::Tool;
using EditorState = editor::EditorState;
using ToolState = editor::ToolState;
using StrokeState = editor::StrokeState;
using PressState = editor::PressState;
using FillWaveState = editor::FillWaveState;
using PlaybackState = editor::PlaybackState;
using ClipboardState = editor::ClipboardState;
using HistoryState = editor::HistoryState;
// The frame texture cache: at most 64 textures, least recently used dropped first.
using FrameCacheState = editor::FrameTextureCache;

struct NoteState {
    dulk::Document document;
    bool open = false;         // the note library sets it
    std::string path;          // the note library's; empty until the first save
    bool dirty = false;
    std::uint32_t changedTicks = 0;
    // Counts the changes (App::markDirty): a save of an earlier revision leaves the note dirty.
    std::uint64_t revision = 0;

    bool fromGallery = false;  // the gallery client's
    std::string galleryId;     // the gallery client's: which gallery note was watched
    // Changes whenever another note becomes the open note (App::noteReplaced), so that work
    // begun on one note (a fill wave, a photo conversion) never lands in another.
    std::uint64_t generation = 1;
};

struct CanvasViewState {
    float zoom = 1.0f;
    std::int32_t panX = 0;
    std::int32_t panY = 0;
    bool sizePanel = false;
    bool colorPanel = false;
    bool toolPanel = false;
    bool menuOpen = false;
    float menuReveal = 0.0f;
    std::uint32_t menuTicks = 0;
    float uiReveal = 1.0f;
    std::uint32_t revealTicks = 0;
};

struct PhotoState {
    bool converting = false;
    std::vector<std::uint8_t> pixels;
    std::int32_t nextRow = 0;
    std::int32_t layer = 0;
    SDL_Surface* surface = nullptr;
    SDL_Texture* preview = nullptr;
    // The picture stays until the closing Import Image dialog has slid out (App::releasePhoto).
    bool releaseAfterSlide = false;
    bool fromCamera = false;
    bool greyscale = false;
    bool dither = false;
    bool fromPreview = false;
    std::int32_t scalePercent = 100;
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;
    // The note generation and frame the running conversion writes into, fixed when it starts.
    std::uint64_t generation = 0;
    std::uint64_t frame = 0;
};

struct CameraState {
    SDL_Thread* thread = nullptr;
    std::atomic<bool> done{false};
    std::string error;
};

struct AudioMenuState {
    std::int32_t track = 0;
    std::int32_t eraseArmed = -1;
    std::vector<std::string> importFiles;  // the note library's
    std::uint64_t importIndex = 0;         // the note library's
};

struct TrackAudioState {
    // The playable audio of tracks 0..3 (48 kHz stereo S16); the chunks play these buffers in place.
    std::array<std::vector<std::uint8_t>, 4> pcm;
    Mix_Chunk* chunks[4] = {nullptr, nullptr, nullptr, nullptr};
    Mix_Chunk* musicTail = nullptr;  // the music from the current frame on, over pcm[0]
    // Sees every mixer call of the playback, as ("play" or "halt", channel); tests watch it.
    std::function<void(const std::string& call, int channel)> observe;
};
