// The frame's drawing as a list of renderer calls. A frame records its calls; at its end the list
// is compared with the last frame sent to the renderer, and only a frame that differs is replayed
// and presented. The interface is immediate mode, so every frame still runs its logic; what an
// unchanged frame saves is the rasterising and the present. Outside a recorded frame the calls go
// straight to the renderer (tests draw single widgets that way).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <vector>

// Every texture is created and destroyed through these, so that a texture whose contents changed
// under the same pointer (or a new one at a freed address) is never mistaken for the old picture.
// A texture destroyed while a frame is being recorded lives on until that frame was replayed.
SDL_Texture* createTexture(SDL_Renderer* renderer, SDL_Surface* surface);
void destroyTexture(SDL_Texture* texture);
// Counts texture creations, destructions and changes; any change redraws the next frame.
std::uint64_t textureGeneration();
void markTexturesChanged();

class DrawList {
public:
    DrawList() = default;
    ~DrawList();
    DrawList(const DrawList&) = delete;
    DrawList& operator=(const DrawList&) = delete;

    void setRenderer(SDL_Renderer* renderer) { renderer_ = renderer; }

    void setColor(Uint8 r, Uint8 g, Uint8 b, Uint8 a);
    void setColor(SDL_Color color) { setColor(color.r, color.g, color.b, color.a); }
    void setBlendMode(SDL_BlendMode mode);
    void clear();
    void fillRect(const SDL_Rect& rect);
    void fillRects(const SDL_Rect* rects, int count);
    void line(int x0, int y0, int x1, int y1);
    void lines(const SDL_Point* points, int count);
    void copy(SDL_Texture* texture, const SDL_Rect& target);
    // nullptr: no clip.
    void setClip(const SDL_Rect* clip);
    void textureColorMod(SDL_Texture* texture, Uint8 r, Uint8 g, Uint8 b);
    void textureAlphaMod(SDL_Texture* texture, Uint8 alpha);

    // Starts recording a frame.
    void begin();
    // Ends it: replays it when it differs from the last frame sent to the renderer (or a redraw was
    // forced), and then lets go of the textures destroyed meanwhile. True when it was replayed.
    bool end();
    // Draws the last frame sent to the renderer again with what `overlay` records over it (while a long
    // action holds the frame loop), replaying it when that changes the picture; true then. A frame
    // being recorded meanwhile is set aside and goes on after. Nothing is drawn before a first frame.
    bool redrawLastWith(const std::function<void()>& overlay);
    // The next frame is replayed whatever it holds (window shown again, resized, exposed).
    void forceRedraw() { forced_ = true; }
    // True once per replayed frame that still has to be presented; counts those presents.
    bool takePresent();
    std::uint64_t presents() const { return presents_; }
    bool recording() const { return recording_; }

private:
    enum class Op : std::uint8_t { Color, Blend, Clear, FillRect, FillRects, Line, Lines, Copy, Clip, NoClip, ColorMod, AlphaMod };
    struct Command {
        Op op = Op::Clear;
        Uint8 v[4] = {};
        int a[4] = {};
        SDL_Texture* texture = nullptr;
        std::uint32_t first = 0;
        std::uint32_t count = 0;
        bool operator==(const Command&) const = default;
    };
    // A command of op with up to four integer arguments.
    static Command command(Op op, int a0 = 0, int a1 = 0, int a2 = 0, int a3 = 0);
    // Records the command, or runs it at once outside a recorded frame.
    void add(const Command& command);
    // The same for a command with an array of rectangles or points.
    template <typename T>
    void addArray(Op op, const T* items, int count, std::vector<T>& store);
    void run(const Command& command, const std::vector<SDL_Rect>& rects, const std::vector<SDL_Point>& points);
    bool sameAsLast() const;
    // Replays the recorded frame when it differs from the last one (or must be redrawn); true then.
    bool replayIfChanged();

    SDL_Renderer* renderer_ = nullptr;
    bool recording_ = false;
    bool forced_ = true;
    bool presentDue_ = false;
    std::uint64_t presents_ = 0;
    std::uint64_t generation_ = 0;
    std::vector<Command> commands_;
    std::vector<SDL_Rect> rects_;
    std::vector<SDL_Point> points_;
    std::vector<Command> lastCommands_;
    std::vector<SDL_Rect> lastRects_;
    std::vector<SDL_Point> lastPoints_;
    std::vector<SDL_Texture*> doomed_;
    // The frame the loop last drew, while the last one replayed is a redraw of it with an overlay.
    bool lastIsOverlay_ = false;
    std::vector<Command> baseCommands_;
    std::vector<SDL_Rect> baseRects_;
    std::vector<SDL_Point> basePoints_;

    friend void destroyTexture(SDL_Texture* texture);
};
