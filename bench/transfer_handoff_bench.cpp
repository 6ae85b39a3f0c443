// The transfer page's hand-off into the open note, on the app's own server over loopback: a 32 MiB
// WAV from the request to the sound in the music track (server write, decode, installation with
// its save), and the frame update's pick-up when nothing waits.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench_app.h"
#include "support/loopback_client.h"

namespace {

// 32 MiB is 33,554,432 bytes. wavRequest subtracts the 44 header bytes from it, so the finished
// file has exactly this size.
constexpr std::size_t kWavBytes = 32u * 1024 * 1024;

// A started app with a savable one-frame note open and the sound page running and paired.
struct Running {
    std::unique_ptr<App> app = benchapp::makeApp();
    std::string token;
    bool ok = false;

    // Every early failure leaves ok false, so a benchmark must test ok before it uses token or
    // app.
    Running() {
        if (!app->init(0, nullptr)) return;
        app->note.document = dulk::Document{};
        app->note.document.frames.resize(1);
        dulk::Metadata& m = app->note.document.metadata;
        m.noteId = m.rootId = "0123456789ABCDEF";
        m.authorId = m.originalAuthorId = m.editorId = "FEDCBA9876543210";
        app->note.open = true;
        app->noteReplaced();
        // The port stays at kPort, so each try draws another loopback address instead. The loop
        // ends once the server runs or after 20 tries; a server that never came up is not reported
        // here but leaves ok false through the token check below.
        for (int attempt = 0; attempt < 20 && !app->upload.server.isRunning(); ++attempt) {
            benchapp::lanAddress() = loopback::randomAddress();
            app->requestServerStart(ServerStartTask::SoundPage);
            app->update();
        }
        const std::string reply =
            send("POST /api/connect HTTP/1.1\r\nAuthorization: Bearer " + app->upload.code + "\r\n\r\n");
        token = loopback::bodyOf(reply);
        // Only a body of exactly 64 characters counts as a token, so an error text of another
        // length is not used as one.
        ok = token.size() == 64;
    }
    ~Running() { app->shutdown(); }

    std::string send(const std::string& request) const {
        return loopback::exchange(benchapp::lanAddress(), AudioUploadServer::kPort, request);
    }
};

// 16-bit stereo PCM at 48 kHz filling the 32 MiB limit (about 175 s, cut to the track's 60 s).
std::string wavRequest(const std::string& token) {
    // Rounds down to whole 4-byte stereo frames: (33,554,432 - 44) / 4 * 4 = 33,554,388, which
    // loses nothing because the header is itself a multiple of four.
    const std::uint32_t data = static_cast<std::uint32_t>((kWavBytes - 44) / 4 * 4);
    std::string wav = std::string("RIFF", 4);
    // WAV numbers are little-endian, so the low byte goes first: put(48000, 4) appends 80 BB 00
    // 00.
    auto put = [&wav](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) wav.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    // The RIFF size leaves out its own first 8 bytes, hence 44 - 8 = 36 plus the samples.
    put(36 + data, 4);
    wav += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(2, 2);
    put(48000, 4);
    // Bytes per second: 48,000 frames of 2 channels at 2 bytes each. The next field is the 4-byte
    // frame.
    put(192000, 4);
    put(4, 2);
    put(16, 2);
    wav += "data";
    put(data, 4);
    wav.reserve(44 + data);
    // The product wraps at 32 bits and the shift keeps its top 12, so samples vary between 0 and
    // 4095 and are the same on every run: i = 1 gives 2531.
    for (std::uint32_t i = 0; i < data / 2; ++i) put(static_cast<std::uint16_t>((i * 2654435761u) >> 20), 2);
    return "POST /api/upload HTTP/1.1\r\nAuthorization: Bearer " + token +
           "\r\nContent-Type: audio/wav\r\nX-Audio-Track: 0\r\nContent-Length: " + std::to_string(wav.size()) +
           "\r\n\r\n" + wav;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times the request and the pick-up with separate clocks, adds each up over the iterations and
// reports the averages in milliseconds beside the total.
void BM_WavRequestToTrack(benchmark::State& state) {
    Running running;
    if (!running.ok) {
        state.SkipWithError("the sound page did not start");
        return;
    }
    const std::string request = wavRequest(running.token);
    double uploadSeconds = 0;
    double installSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const std::string reply = running.send(request);
        uploadSeconds += secondsSince(start);
        start = std::chrono::steady_clock::now();
        running.app->consumeAudioUpload();
        installSeconds += secondsSince(start);
        // Without this check a refused upload would be counted as a very fast one. The loop has to
        // be left after SkipWithError.
        if (loopback::statusOf(reply) != "HTTP/1.1 200 OK" || running.app->note.document.tracks.empty() ||
            running.app->note.document.tracks[0].samples.empty()) {
            state.SkipWithError("the sound did not reach the track");
            break;
        }
        state.PauseTiming();
        // Emptied so that the next iteration's check cannot pass on this iteration's sound; the
        // timer is paused to keep the clearing out of the result.
        running.app->note.document.tracks[0].samples.clear();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["server_write_ms"] = 1000 * uploadSeconds / n;
    state.counters["decode_install_ms"] = 1000 * installSeconds / n;
}
// Real time is used because this thread waits on the socket during the request, and its CPU time
// would miss that.
BENCHMARK(BM_WavRequestToTrack)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// No upload is sent here, so every call takes the path where nothing waits.
void BM_PickUpWhenNothingWaits(benchmark::State& state) {
    Running running;
    if (!running.ok) {
        state.SkipWithError("the sound page did not start");
        return;
    }
    for (auto _ : state) running.app->consumeAudioUpload();
}
BENCHMARK(BM_PickUpWhenNothingWaits)->Unit(benchmark::kNanosecond);

}  // namespace
