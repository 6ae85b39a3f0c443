// The transfer server over loopback: a 32 MiB WAV upload against the same bytes sent to a plain
// socket sink in the same run (interleaved, one of each per iteration; the ratio is the median of
// the per-iteration ratios, so that a busy machine slows both sides of a pair alike), the latency
// of sequential status requests, and the latency of a normal client's page requests beside a crowd
// of slow heads and idle connections.
#include "support/crowd.h"
#include "support/loopback_client.h"
#include "transfer/audio_upload_server.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// The whole request body, its 12 header bytes included.
constexpr std::size_t kWavBytes = 32u * 1024 * 1024;

// A running server with its own temporary folder and a token already obtained, so the benchmarks
// can send authorised requests at once.
struct Server {
    std::filesystem::path folder;
    std::string address;
    std::string token;
    AudioUploadServer server;

    Server() {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/transfer-bench-XXXXXX";
        if (::mkdtemp(pattern)) folder = pattern;
        std::string error;
        // The port is fixed, so each retry draws another loopback address; the first successful
        // start ends the loop.
        for (int attempt = 0; attempt < 40; ++attempt) {
            address = loopback::randomAddress();
            if (server.start(address, folder.string(), folder.string(), "123-456", error, false, "Flip")) break;
        }
        // Trades the code given to start for a token: the reply's body is kept and goes into the
        // Bearer header of later requests. This needs the server to be listening already.
        token = loopback::bodyOf(loopback::exchange(
            address, AudioUploadServer::kPort,
            "POST /api/connect HTTP/1.1\r\nHost: " + host() + "\r\nAuthorization: Bearer 123-456\r\n\r\n", "127.0.0.1"));
    }
    std::string host() const { return address + ":" + std::to_string(AudioUploadServer::kPort); }
    ~Server() {
        // The server stops before its folder is removed, so it is not running while its files
        // disappear.
        server.stop();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

std::string wavRequest(const Server& server) {
    std::string body(kWavBytes, '\0');
    // The explicit length 12 keeps the four zero bytes; without it the string would end after
    // RIFF. Twelve bytes replace twelve, so the body still matches the Content-Length below.
    body.replace(0, 12, std::string("RIFF\0\0\0\0WAVE", 12));
    return "POST /api/upload HTTP/1.1\r\nHost: " + server.host() + "\r\nAuthorization: Bearer " + server.token +
           "\r\nContent-Type: audio/wav\r\nX-Audio-Track: 0\r\nContent-Length: " + std::to_string(kWavBytes) +
           "\r\n\r\n" + body;
}

// A listener that reads whatever one connection sends, discards it, answers and closes.
struct PlainSink {
    int listener = -1;
    std::uint16_t port = 0;
    std::thread thread;

    PlainSink() {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zero-initialised, so the port is 0 and the system picks a free one at bind; getsockname
        // reads it back below.
        sockaddr_in where{};
        where.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.1", &where.sin_addr);
        ::bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where);
        ::listen(listener, 4);
        socklen_t length = sizeof where;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&where), &length);
        port = ntohs(where.sin_port);
    }
    ~PlainSink() { ::close(listener); }

    // Serves one connection that carries `expected` bytes.
    void serveOne(std::size_t expected) {
        // Runs on its own thread because the caller is busy sending meanwhile. The caller must
        // join it before calling serveOne again: assigning to a thread that is still joinable
        // terminates the process.
        thread = std::thread([this, expected] {
            const int client = ::accept(listener, nullptr, nullptr);
            std::vector<char> chunk(8192);
            std::size_t got = 0;
            // Counts bytes instead of waiting for end of stream, so the answer goes out while the
            // client still holds the connection open. A closed or failed connection ends the loop
            // early.
            while (got < expected) {
                const ssize_t n = ::recv(client, chunk.data(), chunk.size(), 0);
                if (n <= 0) break;
                got += static_cast<std::size_t>(n);
            }
            loopback::sendAll(client, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
            ::close(client);
        });
    }
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes a copy, so the caller's samples keep their order. The list must not be empty; an even
// count yields the upper of the two middle values.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_WavUploadAgainstPlainSink(benchmark::State& state) {
    Server server;
    PlainSink sink;
    // Built once, outside the clocks, and sent unchanged to both receivers.
    const std::string request = wavRequest(server);
    std::vector<double> uploadSeconds;
    std::vector<double> sinkSeconds;
    std::vector<double> ratios;
    for (auto _ : state) {
        sink.serveOne(request.size());
        auto start = std::chrono::steady_clock::now();
        const std::string plain = loopback::exchange("127.0.0.1", sink.port, request, "127.0.0.1");
        sinkSeconds.push_back(secondsSince(start));
        // Joined after the clock is read, which leaves the thread free for the next serveOne.
        sink.thread.join();

        start = std::chrono::steady_clock::now();
        const std::string reply = loopback::exchange(server.address, AudioUploadServer::kPort, request, "127.0.0.1");
        uploadSeconds.push_back(secondsSince(start));
        // Speed of the upload relative to the sink: 20 ms for the sink and 40 ms for the upload
        // give 0.5.
        ratios.push_back(sinkSeconds.back() / uploadSeconds.back());
        if (loopback::statusOf(reply) != "HTTP/1.1 200 OK" || loopback::statusOf(plain) != "HTTP/1.1 200 OK") {
            state.SkipWithError("an upload failed");
            return;
        }
        server.server.finishCompletedUpload(true);
    }
    constexpr double kMiB = kWavBytes / (1024.0 * 1024.0);
    // Rates come from the separate clocks, since the iteration time covers both transfers.
    state.counters["upload_MiB_per_s"] = kMiB / median(uploadSeconds);
    state.counters["sink_MiB_per_s"] = kMiB / median(sinkSeconds);
    state.counters["upload_ms"] = median(uploadSeconds) * 1e3;
    state.counters["sink_ms"] = median(sinkSeconds) * 1e3;
    state.counters["upload_to_sink_ratio"] = median(ratios);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kWavBytes));
}
// With 15 samples the median is the true middle one, index 7 after sorting.
BENCHMARK(BM_WavUploadAgainstPlainSink)->Unit(benchmark::kMillisecond)->Iterations(15)->UseRealTime();

void BM_SequentialStatusRequests(benchmark::State& state) {
    Server server;
    const std::string request =
        "GET /api/status HTTP/1.1\r\nHost: " + server.host() + "\r\nAuthorization: Bearer " + server.token + "\r\n\r\n";
    std::vector<double> latencies;
    for (auto _ : state) {
        latencies.clear();
        for (int i = 0; i < 1000; ++i) {
            const auto start = std::chrono::steady_clock::now();
            const std::string reply = loopback::exchange(server.address, AudioUploadServer::kPort, request, "127.0.0.1");
            latencies.push_back(secondsSince(start) * 1e6);
            // Checked after the latency is taken, so the comparison is not measured.
            if (loopback::bodyOf(reply) != "processing") {
                state.SkipWithError("a status request failed");
                return;
            }
        }
    }
    std::sort(latencies.begin(), latencies.end());
    state.counters["median_us"] = latencies[latencies.size() / 2];
    // Of 1000 sorted samples this is index 990, the tenth largest.
    state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
}
BENCHMARK(BM_SequentialStatusRequests)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// A normal client asks for the page on a new connection every 50 ms, 200 times, beside nobody
// (0), beside 50 slow heads and 250 idle connections from one address (1) or each from its own (2),
// or beside twice that crowd from 600 addresses, more than the server holds at once (3). Reports
// the latency percentiles, the requests that failed, and the machine's load average over the run.
void BM_PageBesideACrowd(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    // Client and server ends share this process, so 600 crowd connections alone take about 1200
    // descriptors.
    if (!hostile::roomForDescriptors(1600)) {
        state.SkipWithError("the hard limit of open files is too low");
        return;
    }
    Server server;
    const std::string hostLine = "Host: " + server.host() + "\r\n";
    std::vector<hostile::Behaviour> behaviours;
    std::vector<std::string> sources{"127.0.0.201"};
    // The head passed on lacks the closing blank line, so it is an unfinished request.
    if (kind == 1 || kind == 2) behaviours = hostile::slowHeadsAndIdle("GET / HTTP/1.1\r\n" + hostLine);
    if (kind == 3) behaviours = hostile::slowHeadsAndIdle("GET / HTTP/1.1\r\n" + hostLine, 100, 500);
    // Has to follow the lines that fill the behaviours, because it asks for one address per
    // connection.
    if (kind >= 2) sources = hostile::manySources(behaviours.size());
    const std::string request = "GET / HTTP/1.1\r\n" + hostLine + "\r\n";
    std::vector<double> latencies;
    int failed = 0;
    double loadBefore[1] = {0};
    double loadAfter[1] = {0};
    for (auto _ : state) {
        hostile::Crowd crowd(server.address, AudioUploadServer::kPort, behaviours, sources, std::chrono::seconds(120));
        // Measuring starts only once the whole crowd is connected; otherwise early requests would
        // meet a smaller one.
        if (!crowd.waitUntilAllConnected(std::chrono::seconds(30))) {
            state.SkipWithError("the crowd could not connect");
            return;
        }
        ::getloadavg(loadBefore, 1);
        for (const hostile::Answer& answer : hostile::normalRequests(server.address, AudioUploadServer::kPort, request,
                                                                      "127.0.0.1", 200, std::chrono::milliseconds(50),
                                                                      std::chrono::seconds(60))) {
            // Failed requests are counted below, yet their times stay in the percentiles too.
            latencies.push_back(answer.seconds * 1e3);
            if (loopback::statusOf(answer.reply) != "HTTP/1.1 200 OK") ++failed;
        }
        ::getloadavg(loadAfter, 1);
        crowd.stop();
    }
    std::sort(latencies.begin(), latencies.end());
    // Nearest-rank percentile on the sorted list: with 200 samples, 0.50 picks index 99 and 0.99
    // picks index 197. The min keeps the index inside the list.
    const auto at = [&](double share) {
        return latencies[std::min(latencies.size() - 1, static_cast<std::size_t>(std::ceil(share * latencies.size())) - 1)];
    };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = latencies.back();
    state.counters["failed"] = failed;
    // Mean of the one-minute load averages sampled before and after the requests.
    state.counters["load1"] = (loadBefore[0] + loadAfter[0]) / 2;
}
BENCHMARK(BM_PageBesideACrowd)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
