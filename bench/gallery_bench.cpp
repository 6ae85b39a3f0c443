#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <string>
#include <vector>

#include "gallery/encoding.h"
#include "gallery/markup.h"
#include "gallery/replies.h"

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

// ---- the tab-separated replies at their largest: 10,000 rows in a reply just under the 65 MiB cap

namespace {

constexpr std::size_t kReplyCap = 68157440;

std::string galleryRow(std::size_t i, const std::string& preview) {
    return "n" + std::to_string(i) + "\tA%20title%20" + std::to_string(i) +
           "\tA+short+loop\tMira\tABCDEF0123456789\t0123456789ABCDEF\tFEDCBA9876543210\t1700000000\t12\t345\t1\t" +
           preview + "\t" + std::string(64, 'c') + "\t0\n";
}

// Previews as long as fit: the rows share what the cap leaves after the header.
std::string filledRows(std::size_t head) {
    const std::size_t perRow = (kReplyCap - head) / gallery_reply::kMaxRows;
    const std::size_t fixed = galleryRow(gallery_reply::kMaxRows, "").size();
    const std::string preview((perRow - fixed) / 4 * 4, 'Q');
    std::string rows;
    rows.reserve(kReplyCap);
    for (std::size_t i = 0; i < gallery_reply::kMaxRows; ++i) rows += galleryRow(i, preview);
    return rows;
}

void reportPeak(benchmark::State& state, std::size_t replyBytes) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["reply_MiB"] = static_cast<double>(replyBytes) / 1048576.0;
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * replyBytes));
}

}  // namespace

// Run alone (--benchmark_filter) for its own peak resident size.
static void BM_ReadListingOf10000Rows(benchmark::State& state) {
    const std::string header = "TOTAL\t10000\n";
    const std::string body = header + filledRows(header.size());
    for (auto _ : state) {
        std::int32_t total = 0;
        std::vector<Item> items;
        gallery_reply::readListing(body, total, items);
        if (items.size() != gallery_reply::kMaxRows) state.SkipWithError("rows lost");
        benchmark::DoNotOptimize(items);
    }
    reportPeak(state, body.size());
}
BENCHMARK(BM_ReadListingOf10000Rows)->Unit(benchmark::kMillisecond);

static void BM_ReadLargestRoom(benchmark::State& state) {
    const std::string header = "PROFILE\tMira\tDraws+every+day\t10000\t1\t2\t3\t4\t1\t0\t" +
                               std::string(gallery_reply::kAvatarCharLimit - 1, 'A') + "\nUPLOADS\t\n";
    const std::string body = header + filledRows(header.size());
    for (auto _ : state) {
        GalleryProfileData data;
        if (!gallery_reply::readProfile(body, data) || data.uploads.size() != gallery_reply::kMaxRows) {
            state.SkipWithError("room not read");
        }
        benchmark::DoNotOptimize(data);
    }
    reportPeak(state, body.size());
}
BENCHMARK(BM_ReadLargestRoom)->Unit(benchmark::kMillisecond);

// ---- replies shaped to make the readers split far more than they use: each must stay well under 2 s

namespace {

// The line `head` followed by TAB-separated one-character fields until it is `bytes` long.
std::string widenedTo(const std::string& head, std::size_t bytes) {
    std::string line = head;
    line.reserve(bytes);
    while (line.size() + 2 <= bytes) line += "\tx";
    return line;
}

}  // namespace

// One line of TABs just under the reply cap, read as a listing (its header) and as a comments row.
static void BM_ReadOneLineOfTabs(benchmark::State& state) {
    const std::string body = "H\n" + std::string(kReplyCap - 2, '\t');
    for (auto _ : state) {
        std::int32_t total = 0;
        std::vector<Item> items;
        gallery_reply::readListing(body, total, items);
        const std::vector<GalleryComment> comments = gallery_reply::readComments(body);
        if (comments.size() != 1) state.SkipWithError("row lost");
        benchmark::DoNotOptimize(items);
    }
    reportPeak(state, body.size());
}
BENCHMARK(BM_ReadOneLineOfTabs)->Unit(benchmark::kMillisecond);

// A PROFILE line of some 34 million fields filling the cap.
static void BM_ReadProfileLineOfMillionsOfFields(benchmark::State& state) {
    const std::string body = widenedTo("PROFILE\tMira\tbio\t1\t2\t3\t4\t5\t1\t0\tAAEC", kReplyCap);
    for (auto _ : state) {
        GalleryProfileData data;
        if (!gallery_reply::readProfile(body, data)) state.SkipWithError("profile refused");
        benchmark::DoNotOptimize(data);
    }
    reportPeak(state, body.size());
}
BENCHMARK(BM_ReadProfileLineOfMillionsOfFields)->Unit(benchmark::kMillisecond);

// Listing rows of a million fields each, as many as the cap holds (32 of 2 MiB).
static void BM_ReadRowsOfAMillionFields(benchmark::State& state) {
    std::string body = "TOTAL\t32\n";
    const std::size_t rowBytes = (kReplyCap - body.size()) / 32 - 1;
    for (std::size_t i = 0; i < 32; ++i) {
        body += widenedTo(galleryRow(i, "AAEC").substr(0, galleryRow(i, "AAEC").size() - 1), rowBytes) + "\n";
    }
    for (auto _ : state) {
        std::int32_t total = 0;
        std::vector<Item> items;
        gallery_reply::readListing(body, total, items);
        if (items.size() != 32) state.SkipWithError("rows lost");
        benchmark::DoNotOptimize(items);
    }
    reportPeak(state, body.size());
}
BENCHMARK(BM_ReadRowsOfAMillionFields)->Unit(benchmark::kMillisecond);
