// Paging through a library's thumbnails as the library screen does, six entries a page, one
// 640 x 360 texture per entry on a software renderer: the bounded thumbnail cache keeps the same
// memory whatever the library's size, where keeping every thumbnail grows by 0.9 MB a note.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "library/entries.h"
#include "library/thumb_cache.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr double kTextureBytes = kWidth * kHeight * 4.0;

// Resident memory of this process in bytes.
double residentBytes() {
    long pages = 0;
    long resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * 4096.0;
}

class Renderer {
public:
    Renderer() {
        target_ = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_ABGR8888);
        renderer_ = SDL_CreateSoftwareRenderer(target_);
        pixels_.assign(static_cast<std::size_t>(kTextureBytes), 0x7F);
    }
    ~Renderer() {
        SDL_DestroyRenderer(renderer_);
        SDL_FreeSurface(target_);
    }
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // A thumbnail as the library builds one: a texture filled with the cover's pixels.
    SDL_Texture* thumbnail(int note) {
        pixels_[0] = static_cast<std::uint8_t>(note);
        SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC,
                                                 kWidth, kHeight);
        if (texture != nullptr) SDL_UpdateTexture(texture, nullptr, pixels_.data(), kWidth * 4);
        return texture;
    }

private:
    SDL_Surface* target_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::vector<std::uint8_t> pixels_;
};

// Shows every page of a library of `notes` entries in turn, drawing each page a few times, and
// reports the most thumbnails (and their bytes) held at once and the resident growth.
template <class Cache>
void pageThrough(Cache& cache, Renderer& renderer, int notes, std::size_t& most) {
    for (int first = 0; first < notes; first += library::kPageSize) {
        for (int draw = 0; draw < 3; ++draw) {
            for (int n = first; n < std::min(notes, first + library::kPageSize); ++n) {
                const std::string path = "/library/" + std::to_string(n) + ".dulk";
                SDL_Texture* texture = cache.get(path, [&] { return renderer.thumbnail(n); });
                benchmark::DoNotOptimize(texture);
            }
        }
        most = std::max(most, cache.size());
    }
}

struct Bounded {
    library::ThumbCache<SDL_Texture*> thumbs{library::kThumbnailsKept, [](SDL_Texture*& texture) {
                                                 if (texture != nullptr) SDL_DestroyTexture(texture);
                                             }};
    template <class Make>
    SDL_Texture* get(const std::string& path, Make make) {
        if (SDL_Texture** kept = thumbs.find(path)) return *kept;
        return thumbs.put(path, make());
    }
    std::size_t size() const { return thumbs.size(); }
};

// The former behaviour: every thumbnail kept for the whole run.
struct Unbounded {
    std::map<std::string, SDL_Texture*> thumbs;
    ~Unbounded() {
        for (auto& entry : thumbs) SDL_DestroyTexture(entry.second);
    }
    template <class Make>
    SDL_Texture* get(const std::string& path, Make make) {
        const auto found = thumbs.find(path);
        if (found != thumbs.end()) return found->second;
        return thumbs[path] = make();
    }
    std::size_t size() const { return thumbs.size(); }
};

template <class Cache>
void BM_PageThroughThumbnails(benchmark::State& state) {
    const int notes = static_cast<int>(state.range(0));
    Renderer renderer;
    std::size_t most = 0;
    double grown = 0;
    for (auto _ : state) {
        const double before = residentBytes();
        {
            Cache cache;
            pageThrough(cache, renderer, notes, most);
            grown = std::max(grown, residentBytes() - before);
        }
    }
    state.counters["notes"] = notes;
    state.counters["kept_max"] = static_cast<double>(most);
    state.counters["texture_MB_max"] = static_cast<double>(most) * kTextureBytes / 1e6;
    state.counters["rss_growth_MB"] = grown / 1e6;
}
BENCHMARK_TEMPLATE(BM_PageThroughThumbnails, Bounded)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
// Only 100 notes for the reference: it holds every texture at once.
BENCHMARK_TEMPLATE(BM_PageThroughThumbnails, Unbounded)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
