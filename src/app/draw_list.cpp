/*
 * Stores drawing calls as plain Command values and sends them to SDL when the picture may have
 * changed. The drawing methods go through add or addArray, which record during a frame and run at
 * once outside one. end and redrawLastWith both finish in replayIfChanged, which compares, replays
 * and turns the frame into the new last one; takePresent then tells the caller to present.
 * Destroyed textures are tied in by tRecording, which is per thread, and a counter shared by all
 * threads. The lists have no lock, so begin, drawing and end belong on one thread.
 */
#include "app/draw_list.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

std::atomic<std::uint64_t> gTextureGeneration{0};
// The list recording a frame on this thread, if any; textures destroyed meanwhile wait for it.
thread_local DrawList* tRecording = nullptr;
// Textures destroyed outside a frame since the last replay: the last frame may still name them.
thread_local std::vector<SDL_Texture*> tGoneSinceReplay;

// SDL_Rect and SDL_Point have no operator== but hold just ints without padding, so their bytes can
// be compared. The empty test keeps null pointers away from memcmp.
template <typename T>
bool sameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

}  // namespace

SDL_Texture* createTexture(SDL_Renderer* renderer, SDL_Surface* surface) {
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    if (texture != nullptr) markTexturesChanged();
    return texture;
}

void destroyTexture(SDL_Texture* texture) {
    if (texture == nullptr) return;
    markTexturesChanged();
    if (tRecording != nullptr) {
        // Commands already recorded may name this texture, so freeing it now would leave the
        // replay with a dead pointer.
        tRecording->doomed_.push_back(texture);
    } else {
        SDL_DestroyTexture(texture);
        // Kept as an address to compare with, not to use: redrawLastWith drops the old commands
        // that name it.
        tGoneSinceReplay.push_back(texture);
    }
}

std::uint64_t textureGeneration() { return gTextureGeneration.load(std::memory_order_relaxed); }

// Relaxed order is enough for a bare count; it does not publish other data between threads.
void markTexturesChanged() { gTextureGeneration.fetch_add(1, std::memory_order_relaxed); }

DrawList::~DrawList() {
    // A list may go away in the middle of a frame; otherwise destroyTexture would write into a
    // dead object.
    if (tRecording == this) tRecording = nullptr;
    for (SDL_Texture* texture : doomed_) SDL_DestroyTexture(texture);
}

DrawList::Command DrawList::command(Op op, int a0, int a1, int a2, int a3) {
    // Unused fields keep their zero defaults, so two commands with the same arguments compare
    // equal.
    Command c;
    c.op = op;
    c.a[0] = a0;
    c.a[1] = a1;
    c.a[2] = a2;
    c.a[3] = a3;
    return c;
}

void DrawList::add(const Command& command) {
    if (recording_) {
        commands_.push_back(command);
        return;
    }
    // Drawn outside a frame: the target no longer holds the last frame alone.
    forced_ = true;
    run(command, rects_, points_);
}

template <typename T>
void DrawList::addArray(Op op, const T* items, int count, std::vector<T>& store) {
    if (count <= 0) return;
    Command c;
    c.op = op;
    // An index instead of a pointer, since the vector may move as it grows. With 3 rectangles
    // stored, adding 2 gives first 3 and count 2.
    c.first = static_cast<std::uint32_t>(store.size());
    c.count = static_cast<std::uint32_t>(count);
    store.insert(store.end(), items, items + count);
    if (recording_) {
        commands_.push_back(c);
        return;
    }
    forced_ = true;
    run(c, rects_, points_);
    // The items had to be in the store for run to find them; removing them keeps direct drawing
    // from piling up data.
    store.resize(c.first);
}

void DrawList::setColor(Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
    Command c;
    c.op = Op::Color;
    c.v[0] = r;
    c.v[1] = g;
    c.v[2] = b;
    c.v[3] = a;
    add(c);
}

void DrawList::setBlendMode(SDL_BlendMode mode) { add(command(Op::Blend, static_cast<int>(mode))); }

void DrawList::clear() { add(command(Op::Clear)); }

void DrawList::fillRect(const SDL_Rect& rect) { add(command(Op::FillRect, rect.x, rect.y, rect.w, rect.h)); }

void DrawList::fillRects(const SDL_Rect* rects, int count) { addArray(Op::FillRects, rects, count, rects_); }

void DrawList::line(int x0, int y0, int x1, int y1) { add(command(Op::Line, x0, y0, x1, y1)); }

void DrawList::lines(const SDL_Point* points, int count) { addArray(Op::Lines, points, count, points_); }

void DrawList::copy(SDL_Texture* texture, const SDL_Rect& target) {
    if (texture == nullptr) return;
    Command c = command(Op::Copy, target.x, target.y, target.w, target.h);
    c.texture = texture;
    add(c);
}

void DrawList::setClip(const SDL_Rect* clip) {
    add(clip != nullptr ? command(Op::Clip, clip->x, clip->y, clip->w, clip->h) : command(Op::NoClip));
}

void DrawList::textureColorMod(SDL_Texture* texture, Uint8 r, Uint8 g, Uint8 b) {
    if (texture == nullptr) return;
    Command c;
    c.op = Op::ColorMod;
    c.texture = texture;
    c.v[0] = r;
    c.v[1] = g;
    c.v[2] = b;
    add(c);
}

void DrawList::textureAlphaMod(SDL_Texture* texture, Uint8 alpha) {
    if (texture == nullptr) return;
    Command c;
    c.op = Op::AlphaMod;
    c.texture = texture;
    c.v[0] = alpha;
    add(c);
}

// first and count are valid just for the arrays recorded with the command, so both must come from
// the same frame. Colour, blend mode, clip and texture modulation are renderer or texture state,
// so the commands must run in recorded order.
void DrawList::run(const Command& c, const std::vector<SDL_Rect>& rects, const std::vector<SDL_Point>& points) {
    const SDL_Rect rect{c.a[0], c.a[1], c.a[2], c.a[3]};
    switch (c.op) {
    case Op::Color: SDL_SetRenderDrawColor(renderer_, c.v[0], c.v[1], c.v[2], c.v[3]); break;
    case Op::Blend: SDL_SetRenderDrawBlendMode(renderer_, static_cast<SDL_BlendMode>(c.a[0])); break;
    case Op::Clear: SDL_RenderClear(renderer_); break;
    case Op::FillRect: SDL_RenderFillRect(renderer_, &rect); break;
    case Op::FillRects: SDL_RenderFillRects(renderer_, rects.data() + c.first, static_cast<int>(c.count)); break;
    case Op::Line: SDL_RenderDrawLine(renderer_, c.a[0], c.a[1], c.a[2], c.a[3]); break;
    case Op::Lines: SDL_RenderDrawLines(renderer_, points.data() + c.first, static_cast<int>(c.count)); break;
    case Op::Copy: SDL_RenderCopy(renderer_, c.texture, nullptr, &rect); break;
    case Op::Clip: SDL_RenderSetClipRect(renderer_, &rect); break;
    case Op::NoClip: SDL_RenderSetClipRect(renderer_, nullptr); break;
    case Op::ColorMod: SDL_SetTextureColorMod(c.texture, c.v[0], c.v[1], c.v[2]); break;
    case Op::AlphaMod: SDL_SetTextureAlphaMod(c.texture, c.v[0]); break;
    }
}

void DrawList::begin() {
    // Also discards a frame that was begun but not ended. doomed_ is left alone, as its textures
    // still wait for the next end().
    commands_.clear();
    rects_.clear();
    points_.clear();
    recording_ = true;
    tRecording = this;
}

// Textures are compared by address alone; changed contents under the same address show up in the
// generation count, which replayIfChanged checks first.
bool DrawList::sameAsLast() const {
    return commands_ == lastCommands_ && sameBytes(rects_, lastRects_) && sameBytes(points_, lastPoints_);
}

bool DrawList::replayIfChanged() {
    const bool replay = forced_ || textureGeneration() != generation_ || !sameAsLast();
    if (replay) {
        for (const Command& command : commands_) run(command, rects_, points_);
        presentDue_ = true;
        forced_ = false;
        // Swapping makes this frame the last one without copying and hands the older buffers back
        // for reuse; begin() empties them.
        commands_.swap(lastCommands_);
        rects_.swap(lastRects_);
        points_.swap(lastPoints_);
        // The last frame now names only textures that were alive while it was recorded.
        tGoneSinceReplay.clear();
    }
    generation_ = textureGeneration();
    return replay;
}

bool DrawList::end() {
    // An end() without begin() must not compare: the leftover buffers are no new frame.
    if (!recording_) return false;
    recording_ = false;
    if (tRecording == this) tRecording = nullptr;
    const bool replay = replayIfChanged();
    if (replay) lastIsOverlay_ = false;
    // Destroyed textures were drawn for the last time just now; a new one at a freed address
    // bumps the count again when it is made.
    for (SDL_Texture* texture : doomed_) SDL_DestroyTexture(texture);
    doomed_.clear();
    return replay;
}

bool DrawList::redrawLastWith(const std::function<void()>& overlay) {
    // Without a renderer or an earlier frame there is nothing to put the overlay on.
    if (renderer_ == nullptr || lastCommands_.empty()) return false;
    std::vector<Command> setAside;
    std::vector<SDL_Rect> setAsideRects;
    std::vector<SDL_Point> setAsidePoints;
    // A frame half recorded by the caller moves out of the way, so that the redraw can use the
    // same buffers and drawing methods.
    setAside.swap(commands_);
    setAsideRects.swap(rects_);
    setAsidePoints.swap(points_);
    const bool wasRecording = recording_;
    DrawList* const outer = tRecording;

    // The frame under the overlay is the last one the loop drew, not an earlier redraw with its overlay.
    if (!lastIsOverlay_) {
        // Copied once for a run of redraws: when a second overlay follows the first, it is laid
        // over this base and the first disappears.
        baseCommands_ = lastCommands_;
        baseRects_ = lastRects_;
        basePoints_ = lastPoints_;
    }
    // Less what names a texture destroyed since (its address may be reused).
    for (const Command& c : baseCommands_) {
        const bool gone = c.texture != nullptr &&
            std::find(tGoneSinceReplay.begin(), tGoneSinceReplay.end(), c.texture) != tGoneSinceReplay.end();
        if (!gone) commands_.push_back(c);
    }
    // Copied whole even when commands were dropped, because first still indexes the full arrays.
    rects_ = baseRects_;
    points_ = basePoints_;
    recording_ = true;
    tRecording = this;
    overlay();
    recording_ = false;
    // Textures destroyed meanwhile stay alive (doomed_) until the frame set aside has been replayed.
    const bool replay = replayIfChanged();
    // Without a replay the last frame is unchanged, and so is what this flag says about it.
    if (replay) lastIsOverlay_ = true;

    // Gives the caller's half-recorded frame back; the buffers used for the redraw are freed on
    // return.
    commands_.swap(setAside);
    rects_.swap(setAsideRects);
    points_.swap(setAsidePoints);
    recording_ = wasRecording;
    tRecording = outer;
    return replay;
}

bool DrawList::takePresent() {
    if (!presentDue_) return false;
    // Cleared as it is read, so several replays before one call lead to a single present.
    presentDue_ = false;
    ++presents_;
    return true;
}
