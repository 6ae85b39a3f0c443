// The editor's field groups of App: the open note, tools, strokes, view, playback, undo, photo
// import, webcam, track audio and the frame texture cache.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "note/model.h"

struct SDL_Texture;
struct SDL_Surface;
struct SDL_Thread;
struct Mix_Chunk;

// One undo or redo snapshot: a copy of one layer of one frame.
struct UndoState {
    std::uint64_t frame = 0;
    std::int32_t layer = 0;
    std::vector<std::uint8_t> pixels;
};

// A composited frame; the entry owns its texture.
struct FrameTexture {
    SDL_Texture* texture = nullptr;
    std::uint64_t generation = 0;
};

enum class Tool : std::int32_t { Pen = 0, Brush = 1, Eraser = 2 };

struct NoteState {
    dulk::Document document;
    bool open = false;         // the note library sets it
    std::string path;          // the note library's; empty until the first save
    bool dirty = false;
    std::uint32_t changedTicks = 0;
    bool fromGallery = false;  // the gallery client's
};

struct EditorState {
    std::uint64_t frame = 0;
    std::int32_t layer = 0;
    std::int32_t ink = 2;
};

struct ToolState {
    Tool tool = Tool::Pen;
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

struct StrokeState {
    bool started = false;
    bool active = false;
    bool replaying = false;
    bool hasPrevious = false;
    float prevX = 0.0f;
    float prevY = 0.0f;
    std::int32_t lastX = 0;
    std::int32_t lastY = 0;
    std::vector<std::pair<int, int>> points;
};

struct PressState {
    bool deferred = false;
    bool fill = false;
    std::int32_t screenX = 0;
    std::int32_t screenY = 0;
    std::int32_t canvasX = 0;
    std::int32_t canvasY = 0;
    std::uint32_t ticks = 0;
};

struct FillWaveState {
    bool active = false;
    float progress = 0.0f;
    std::uint32_t lastTicks = 0;
    std::uint64_t frame = 0;
    std::int32_t layer = -1;
    std::uint8_t value = 0;
    std::vector<std::pair<std::uint32_t, std::uint16_t>> pixels;
    std::uint64_t next = 0;
};

struct PlaybackState {
    bool playing = false;
    std::uint32_t lastTicks = 0;
    double carryMs = 0.0;
};

struct ClipboardState {
    bool full = false;
    dulk::Frame frame;
};

struct HistoryState {
    std::vector<UndoState> undo;
    std::vector<UndoState> redo;
};

struct PhotoState {
    bool converting = false;
    std::vector<std::uint8_t> pixels;
    std::int32_t nextRow = 0;
    std::int32_t layer = 0;
    SDL_Surface* surface = nullptr;
    SDL_Texture* preview = nullptr;
    bool fromCamera = false;
    bool greyscale = false;
    bool dither = false;
    bool fromPreview = false;
    std::int32_t scalePercent = 100;
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;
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
    Mix_Chunk* chunks[4] = {nullptr, nullptr, nullptr, nullptr};
};

struct FrameCacheState {
    std::map<std::uint64_t, FrameTexture> textures;
    std::uint64_t generation = 1;
};
