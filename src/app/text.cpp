// Text drawing with the interface font, fallback fonts for the characters it lacks, and the caches.
#include "app/text.h"

#include <algorithm>

#include "app/app.h"
#include "app/colors.h"
#include "base/paths.h"

namespace {

// Turns strings into cached textures, and measures them with the same fonts it draws them with.
// Text and centered get the final wording from shown, have fitted choose a smaller size or a cut,
// and hand the result to rawText. On a cache miss rawText splits the line into font runs, renders
// them onto one surface and keeps the texture. Measuring goes through the same split, so a fitted
// width matches what is drawn. Fonts, textures and fits live in maps on App, which own the handles
// until shutdown releases them.
constexpr const char* kEllipsis = "\xE2\x80\xA6";
// Shared by two caches: textCache is flushed once an insertion takes it past this count, labelFits
// is emptied before an insertion would.
constexpr std::size_t kCacheCap = 400;

}  // namespace

// Size 21, not bold, colour 10, 20, 30 and "Hi" give "21R10:20:30:Hi". The text comes last, so
// colons or digits in it cannot make two different requests share a key.
std::string textCacheKey(int size, bool bold, SDL_Color color, const std::string& text) {
    return std::to_string(size) + (bold ? "B" : "R") + std::to_string(color.r) + ":" + std::to_string(color.g) + ":" +
           std::to_string(color.b) + ":" + text;
}

// The caller must keep `at` below text.size(). The lead byte's high bits give the length and its
// low bits start the code; each continuation byte adds six bits. For C3 A9 that is 3, then 3 * 64
// + 0x29 = 0xE9, and `at` moves by 2.
char32_t nextCodePoint(const std::string& text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    char32_t code = lead;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
    }
    if (length > 1) {
        // The bounds test comes first, so the loop never reads past the end of a sequence cut
        // short.
        bool whole = at + length <= text.size();
        for (std::size_t k = 1; whole && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[at + k]);
            whole = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        // Back to one byte: `at` then passes just the lead byte, and the bytes after it are
        // decoded afresh by the next call.
        if (!whole) length = 1;
    }
    at += length;
    // A stray or cut byte is one character, shown as the replacement character.
    return length == 1 && lead >= 0x80 ? U'\uFFFD' : code;
}

// With "a" and "b" in face 0 and "你" in face 2, "a 你 b" becomes "a " in 0, "你 " in 2 and "b" in 0.
// A space at the very start has no run to join and asks faceFor.
std::vector<FontRun> splitFontRuns(const std::string& text, const std::function<int(char32_t)>& faceFor) {
    std::vector<FontRun> runs;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = at;
        const char32_t code = nextCodePoint(text, at);
        // Spaces are in every face: they join the run they are in.
        const int face = !runs.empty() && code == U' ' ? runs.back().face : faceFor(code);
        if (runs.empty() || runs.back().face != face) runs.push_back({"", face});
        // Copies the original bytes rather than the decoded character, so the runs joined together
        // equal the input.
        runs.back().text.append(text, start, at - start);
    }
    return runs;
}

// Three fifths of the size, rounded up, but not below 8 unless the label starts smaller. Size 21
// gives 67 / 5 = 13, size 10 gives 8, and size 6 stays 6, so it is cut without shrinking.
int labelFloorSize(int size) { return std::max(std::min(size, 8), (size * 3 + 4) / 5); }

// A sixteenth of the width, held between 2 and 8: 20 gives 2, 80 gives 5 and 160 gives 8.
int labelMargin(int w) { return std::clamp(w / 16, 2, 8); }

FittedLabel fitLabel(const std::string& text, int size, int width,
                     const std::function<int(const std::string&, int)>& measure) {
    const int floor = labelFloorSize(size);
    for (int s = size; s >= floor; --s) {
        if (measure(text, s) <= width) return {text, s};
    }
    // Cut at the floor: the longest run of whole characters that still fits with the ellipsis.
    std::vector<std::size_t> ends;
    // Collects the byte offset after each character, the places where a cut splits none: "aé"
    // gives 1 and 3.
    for (std::size_t at = 0; at < text.size();) {
        nextCodePoint(text, at);
        ends.push_back(at);
    }
    // Trailing spaces go before the ellipsis is added, so a cut after "New " reads "New…".
    auto cut = [&text](std::size_t end) {
        std::string head = text.substr(0, end);
        while (!head.empty() && head.back() == ' ') head.pop_back();
        return head + kEllipsis;
    };
    std::size_t lo = 0;
    std::size_t hi = ends.size();  // ends[0 .. lo) fit; the answer lies in [lo, hi)
    // Halving keeps the number of measurements low, on the premise that a longer head is not
    // narrower. Say two of five characters fit: mid 2 (three characters) fails and hi becomes 2,
    // mid 1 fits and lo becomes 2, and ends[1] is the cut.
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (measure(cut(ends[mid]), floor) <= width) lo = mid + 1;
        else hi = mid;
    }
    // When not even one character fits, the bare ellipsis is returned without being measured.
    return {lo == 0 ? std::string(kEllipsis) : cut(ends[lo - 1]), floor};
}

// A failed open is stored as null too, so a missing file is not tried again on each call. The
// cache owns the font; callers must not close it.
TTF_Font* App::font(int size, bool bold) {
    const auto key = std::make_pair(size, bold);
    const auto found = fontCache.find(key);
    if (found != fontCache.end()) return found->second;
    TTF_Font* opened = TTF_OpenFont(base::join(assetDir, "fonts/interface.otf").c_str(), size);
    fontCache[key] = opened;
    return opened;
}

TTF_Font* App::fallbackFont(int size, int which) {
    const auto key = std::make_pair(size, which);
    const auto found = fallbackFontCache.find(key);
    if (found != fallbackFontCache.end()) return found->second;
    TTF_Font* opened = nullptr;
    // An index outside the table yields null, and that answer is cached like any other.
    if (which >= 0 && which < kFallbackFontCount) {
        opened = TTF_OpenFont(base::join(assetDir, kFallbackFontFiles[which]).c_str(), size);
    }
    fallbackFontCache[key] = opened;
    return opened;
}

// Face numbers are one ahead of the fallback table: face 1 is fallbackFont(size, 0).
TTF_Font* App::fontFace(int size, int face) { return face == 0 ? font(size, false) : fallbackFont(size, face - 1); }

std::vector<FontRun> App::fontRuns(const std::string& text, int size) {
    TTF_Font* face = font(size, false);
    // Plain ASCII is always in the interface font; most labels never look further.
    if (face == nullptr || std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; }))
        return {{text, 0}};
    return splitFontRuns(text, [this, face, size](char32_t c) {
        if (TTF_GlyphIsProvided32(face, static_cast<Uint32>(c)) != 0) return 0;
        // Each fallback is opened only once a character gets this far.
        for (int k = 0; k < kFallbackFontCount; ++k) {
            // A fallback that could not be opened is passed over, and the search goes on with the
            // next.
            TTF_Font* spare = fallbackFont(size, k);
            if (spare != nullptr && TTF_GlyphIsProvided32(spare, static_cast<Uint32>(c)) != 0) return k + 1;
        }
        return 0;
    });
}

SDL_Point App::textSize(const std::string& text, int size) {
    SDL_Point total{0, 0};
    if (font(size, false) == nullptr || text.empty()) return total;
    for (const FontRun& run : fontRuns(text, size)) {
        int w = 0;
        int h = 0;
        // A run that cannot be measured adds nothing; the others still count.
        if (TTF_SizeUTF8(fontFace(size, run.face), run.text.c_str(), &w, &h) != 0) continue;
        total.x += w;
        total.y = std::max(total.y, h);
    }
    return total;
}

namespace {

// One line in one colour, each run in its own face, the runs sharing one baseline.
SDL_Surface* renderRuns(App& app, const std::vector<FontRun>& runs, int size, SDL_Color color) {
    // The usual case needs no joining: the font's own surface is returned as it is.
    if (runs.size() == 1 && runs[0].face == 0) {
        return TTF_RenderUTF8_Blended(app.font(size, false), runs[0].text.c_str(), color);
    }
    std::vector<SDL_Surface*> parts;
    std::vector<TTF_Font*> faces;
    int width = 0;
    int ascent = 0;
    int below = 0;
    for (const FontRun& run : runs) {
        TTF_Font* runFace = app.fontFace(size, run.face);
        SDL_Surface* part = runFace != nullptr ? TTF_RenderUTF8_Blended(runFace, run.text.c_str(), color) : nullptr;
        // Failed parts are kept as null so that parts and faces share their indices.
        parts.push_back(part);
        faces.push_back(runFace);
        if (part == nullptr) continue;
        width += part->w;
        ascent = std::max(ascent, TTF_FontAscent(runFace));
        below = std::max(below, part->h - TTF_FontAscent(runFace));
    }
    SDL_Surface* line = width > 0 ? SDL_CreateRGBSurfaceWithFormat(0, width, ascent + below, 32,
                                                                    SDL_PIXELFORMAT_ARGB8888)
                                  : nullptr;
    if (line != nullptr) {
        // Transparent in the text's colour, so the blended edges keep their colour.
        SDL_FillRect(line, nullptr, SDL_MapRGBA(line->format, color.r, color.g, color.b, 0));
        int x = 0;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (parts[i] == nullptr) continue;
            SDL_Rect at{x, ascent - TTF_FontAscent(faces[i]), parts[i]->w, parts[i]->h};
            SDL_SetSurfaceBlendMode(parts[i], SDL_BLENDMODE_BLEND);
            SDL_BlitSurface(parts[i], nullptr, line, &at);
            x += parts[i]->w;
        }
    }
    // Runs whether or not the line was created; SDL_FreeSurface ignores null.
    for (SDL_Surface* part : parts) SDL_FreeSurface(part);
    return line;
}

}  // namespace

void App::rawText(const std::string& text, int x, int y, int size, SDL_Color color, bool bold) {
    if (text.empty()) return;
    TTF_Font* face = font(size, false);
    if (face == nullptr) return;
    const std::string key = textCacheKey(size, bold, color, text);
    SDL_Texture* texture = nullptr;
    const auto found = textCache.find(key);
    if (found != textCache.end()) {
        texture = found->second;
    } else {
        SDL_Surface* surface = renderRuns(*this, fontRuns(text, size), size, color);
        // Nothing is cached on a failure, so the next draw of this text tries again.
        if (surface == nullptr) return;
        texture = createTexture(renderer, surface);
        SDL_FreeSurface(surface);
        if (texture == nullptr) return;
        textCache[key] = texture;
        if (textCache.size() > kCacheCap) {
            // All-at-once flush: the cache restarts with the newest text only.
            for (auto& entry : textCache) {
                // The new texture is spared because it is drawn below.
                if (entry.second != texture) destroyTexture(entry.second);
            }
            textCache.clear();
            textCache[key] = texture;
        }
    }
    int w = 0;
    int h = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
    // The text entry's caret and scrolling allow for this shift of -3 and +1; change them
    // together.
    if (w > 0 && h > 0) drawTexture(texture, x - 3, y + 1, w, h);
}

// Fitting may measure a label many times, so the result is remembered by size, width and wording.
FittedLabel App::fitted(const std::string& shown, int size, int width) {
    const std::string key = std::to_string(size) + ":" + std::to_string(width) + ":" + shown;
    const auto found = labelFits.find(key);
    if (found != labelFits.end()) return found->second;
    if (labelFits.size() >= kCacheCap) labelFits.clear();
    const FittedLabel fit =
        fitLabel(shown, size, width, [this](const std::string& t, int s) { return textSize(t, s).x; });
    labelFits[key] = fit;
    return fit;
}

std::string App::shown(const DrawnText& value) const { return value.asWritten ? value.text : brandString(value.text); }

void App::text(const DrawnText& value, int x, int y, int size, SDL_Color color, bool bold, int maxWidth) {
    if (maxWidth <= 0) {
        rawText(shown(value), x, y, size, color, bold);
        return;
    }
    const FittedLabel fit = fitted(shown(value), size, maxWidth);
    // A smaller size keeps the line's middle where the full size had it.
    const int drop = (textSize("Ag", size).y - textSize("Ag", fit.size).y) / 2;
    // With line heights of 30 at the full size and 20 at the fitted one, the text moves down by 5.
    // Measuring "Ag" instead of the label keeps the shift independent of its letters.
    rawText(fit.text, x, y + drop, fit.size, color, bold);
}

void App::inkText(const DrawnText& value, int x, int y, int size, bool bold) { text(value, x, y, size, INK, bold); }

void App::orangeText(const DrawnText& value, int x, int y, int size, bool bold) {
    text(value, x, y, size, ORANGE, bold);
}

void App::centered(const DrawnText& value, int x, int y, int w, int h, int size, SDL_Color color, bool bold) {
    if (font(size, false) == nullptr) return;
    // A shape 160 wide has margins of 8, leaving 144 for the label. The box is then measured at
    // the fitted size, so a shrunken label is still centred.
    const FittedLabel fit = fitted(shown(value), size, w - 2 * labelMargin(w));
    const SDL_Point box = textSize(fit.text, fit.size);
    rawText(fit.text, x + (w - box.x) / 2, y + (h - box.y) / 2, fit.size, color, bold);
}
