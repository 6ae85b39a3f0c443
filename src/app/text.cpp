// Text drawing with the one interface font and its caches.
#include "app/text.h"

#include "app/app.h"
#include "app/colors.h"
#include "app/util.h"

std::string textCacheKey(int size, bool bold, SDL_Color color, const std::string& text) {
    return std::to_string(size) + (bold ? "B" : "R") + std::to_string(color.r) + ":" + std::to_string(color.g) + ":" +
           std::to_string(color.b) + ":" + text;
}

TTF_Font* App::font(int size, bool bold) {
    const auto key = std::make_pair(size, bold);
    const auto found = fontCache.find(key);
    if (found != fontCache.end()) return found->second;
    TTF_Font* opened = TTF_OpenFont(join(assetDir, "fonts/interface.otf").c_str(), size);
    fontCache[key] = opened;
    return opened;
}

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
        SDL_Surface* surface = TTF_RenderUTF8_Blended(face, text.c_str(), color);
        if (surface == nullptr) return;
        texture = SDL_CreateTextureFromSurface(renderer, surface);
        SDL_FreeSurface(surface);
        if (texture == nullptr) return;
        textCache[key] = texture;
        if (textCache.size() > 400) {
            // All-at-once flush: the cache restarts with the newest text only.
            for (auto& entry : textCache) {
                if (entry.second != texture) SDL_DestroyTexture(entry.second);
            }
            textCache.clear();
            textCache[key] = texture;
        }
    }
    int w = 0;
    int h = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
    if (w > 0 && h > 0) drawTexture(texture, x - 3, y + 1, w, h);
}

void App::text(const std::string& value, int x, int y, int size, SDL_Color color, bool bold) {
    rawText(brandString(value), x, y, size, color, bold);
}

void App::inkText(const std::string& value, int x, int y, int size, bool bold) { text(value, x, y, size, INK, bold); }

void App::orangeText(const std::string& value, int x, int y, int size, bool bold) {
    text(value, x, y, size, ORANGE, bold);
}

void App::centered(const std::string& value, int x, int y, int w, int h, int size, SDL_Color color, bool bold) {
    const std::string shown = brandString(value);
    TTF_Font* face = font(size, false);
    if (face == nullptr) return;
    int tw = 0;
    int th = 0;
    TTF_SizeUTF8(face, shown.c_str(), &tw, &th);
    rawText(shown, x + (w - tw) / 2, y + (h - th) / 2, size, color, bold);
}
