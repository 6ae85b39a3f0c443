// The branding bundle at its largest: writing and reading a bundle with an 8 MiB logo.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "branding/bundle.h"

namespace {

// The process id in the name keeps two runs at the same time off each other's file. Both
// benchmarks of one process share this path, so each removes the file when it is done.
std::string scratchPath() {
    return (std::filesystem::temp_directory_path() / ("branding-bench-" + std::to_string(::getpid()) + ".config"))
        .string();
}

// The logo bytes follow i * 31 + 7 modulo 256: 7, 38, 69 and so on. As 31 is odd, all 256 values
// appear before the pattern repeats.
branding::Bundle largestBundle() {
    branding::Bundle bundle{"Tamberlino Studio", "Tamberlino", "Tamberlinos", {}};
    bundle.logo.resize(branding::kMaxLogoBytes);
    for (std::size_t i = 0; i < bundle.logo.size(); ++i) bundle.logo[i] = static_cast<std::uint8_t>(i * 31 + 7);
    return bundle;
}

void BM_WriteBundle(benchmark::State& state) {
    const branding::Bundle bundle = largestBundle();
    const std::string path = scratchPath();
    std::string error;
    for (auto _ : state) {
        if (!branding::writeConfig(path, bundle, error)) state.SkipWithError(error.c_str());
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bundle.logo.size()));
}
BENCHMARK(BM_WriteBundle)->Unit(benchmark::kMillisecond);

void BM_ReadBundle(benchmark::State& state) {
    const std::string path = scratchPath();
    std::string error;
    // Written once ahead of the loop, so the timing covers reading alone.
    if (!branding::writeConfig(path, largestBundle(), error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        // A new Bundle for each pass, so no pass reuses the logo memory of the one before.
        branding::Bundle read;
        if (!branding::readConfig(path, read, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(read.logo.data());
    }
    std::filesystem::remove(path);
    // Counts the logo bytes only, not the names stored beside them.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(branding::kMaxLogoBytes));
}
BENCHMARK(BM_ReadBundle)->Unit(benchmark::kMillisecond);

}  // namespace
