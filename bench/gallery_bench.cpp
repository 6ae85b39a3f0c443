#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "gallery/encoding.h"
#include "gallery/markup.h"

// A comment drawing travels as Base64 of 640 x 360 bytes.
static void BM_Base64DecodeDrawing(benchmark::State& state) {
    std::vector<std::uint8_t> drawing(640 * 360);
    for (std::size_t i = 0; i < drawing.size(); ++i) drawing[i] = static_cast<std::uint8_t>(i % 11);
    const std::string text = base64Encode(drawing);
    for (auto _ : state) benchmark::DoNotOptimize(base64Decode(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Base64DecodeDrawing);

static void BM_PercentDecodeReplyField(benchmark::State& state) {
    const std::string field = percentEncode(std::string(4096, '\xC3'));
    for (auto _ : state) benchmark::DoNotOptimize(percentDecode(field));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * field.size()));
}
BENCHMARK(BM_PercentDecodeReplyField);

// The largest page the client accepts: head buttons, paragraphs and white space up to 16 KiB.
static void BM_ParseLargestPage(benchmark::State& state) {
    std::string page = "<html data-tamberlino=\"1\"><head><title>Home</title>"
                       "<meta name=\"theme-color\" content=\"#56A629\"/>";
    for (int i = 0; i < 4; ++i) page += "<link rel=\"button\" data-label=\"Channel\" href=\"tamberlino:channel/art\"/>";
    page += "</head><body><h1>Welcome</h1>";
    for (int i = 0; i < 3; ++i) page += "<p>" + std::string(100, 'p') + " &amp; more</p>";
    for (int i = 0; i < 4; ++i) page += "<a href=\"/gallery/about\">About</a>";
    page += "</body></html>";
    page += std::string(16384 - page.size(), ' ');
    for (auto _ : state) {
        gallery_page::Page parsed;
        if (!gallery_page::parse(page, parsed)) state.SkipWithError("page refused");
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_ParseLargestPage);
