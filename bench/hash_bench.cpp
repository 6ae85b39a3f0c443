// Hashing throughput: SHA-256 and CRC-32 over 1 KiB to 64 MiB, and beside them, in the same run, what
// `openssl speed -evp sha256` reaches on this machine (reported in the same bytes_per_second column).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "note/crc32.h"
#include "note/hash.h"

namespace {

std::vector<std::uint8_t> message(std::int64_t length) {
    std::vector<std::uint8_t> data(static_cast<std::size_t>(length));
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 131 + (i >> 9));
    return data;
}

void BM_Sha256(benchmark::State& state) {
    const auto data = message(state.range(0));
    for (auto _ : state) {
        dulk::Sha256 hash;
        hash.update(data.data(), data.size());
        benchmark::DoNotOptimize(hash.finish());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Sha256)->Arg(1 << 10)->Arg(1 << 20)->Arg(64 << 20);

void BM_HmacSha256(benchmark::State& state) {
    const auto data = message(state.range(0));
    std::array<std::uint8_t, 32> key{};
    key.fill(7);
    for (auto _ : state) benchmark::DoNotOptimize(dulk::hmacSha256(key, data.data(), data.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_HmacSha256)->Arg(64)->Arg(64 << 20);

void BM_Crc32(benchmark::State& state) {
    const auto data = message(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(dulk::crc32(data.data(), data.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Crc32)->Arg(1 << 10)->Arg(1 << 20)->Arg(64 << 20);

// The anchor: libcrypto's own speed test on 16 KiB blocks for one second, its figure parsed from the
// machine-readable "+F" line.
void BM_OpensslSpeedSha256(benchmark::State& state) {
    double bytesPerSecond = 0;
    for (auto _ : state) {
        FILE* pipe = ::popen("openssl speed -mr -evp sha256 -bytes 16384 -seconds 1 2>/dev/null", "r");
        if (pipe == nullptr) {
            state.SkipWithError("could not run openssl");
            return;
        }
        char line[256];
        while (std::fgets(line, sizeof line, pipe) != nullptr) {
            // +F:<index>:sha256:<bytes per second>
            if (std::strncmp(line, "+F:", 3) != 0) continue;
            if (const char* last = std::strrchr(line, ':')) bytesPerSecond = std::strtod(last + 1, nullptr);
        }
        if (::pclose(pipe) != 0 || bytesPerSecond <= 0) {
            state.SkipWithError("openssl speed gave no figure");
            return;
        }
    }
    state.counters["bytes_per_second"] =
        benchmark::Counter(bytesPerSecond, benchmark::Counter::kDefaults, benchmark::Counter::OneK::kIs1024);
}
BENCHMARK(BM_OpensslSpeedSha256)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
