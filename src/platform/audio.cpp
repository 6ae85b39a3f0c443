// Sound file decoding through FFmpeg's libraries: the first audio stream is read packet by packet,
// each decoded frame goes through libswresample into 16-bit stereo at 48 kHz, and reading stops
// at the cap, so a long file costs no more memory than the cap and no more time than what it keeps.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/native.h"

namespace desktop::native {

namespace {

constexpr const char* kAudioError = "Could not decode that audio file.";
constexpr int kOutputRate = 48000;
constexpr int kLowestRate = 8000;
constexpr int kHighestRate = 384000;
constexpr int kMostChannels = 64;  // the resampler's own limit
constexpr int kLargestFrameBytes = 8388608;
constexpr int kReadBlock = 65536;
// The containers of the formats the sound dialog offers (WAV, MP3, M4A, AAC, WMA, Ogg Vorbis and
// Opus, FLAC). The others include playlists, concatenation lists and image sequences, which name
// further files; the sound is read from the one file given and nothing else.
constexpr const char* kContainers = "wav,mp3,mov,aac,asf,ogg,flac";

// The bytes being decoded: a block in memory, or a regular file read at an offset.
struct Source {
    const std::uint8_t* bytes = nullptr;
    int fd = -1;
    std::int64_t size = 0;
    std::int64_t position = 0;
};

int readSource(void* opaque, std::uint8_t* buffer, int wanted) {
    auto& source = *static_cast<Source*>(opaque);
    const std::int64_t left = source.size - source.position;
    if (left <= 0 || wanted <= 0) return AVERROR_EOF;
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(left, wanted));
    if (source.bytes != nullptr) {
        std::memcpy(buffer, source.bytes + source.position, count);
        source.position += static_cast<std::int64_t>(count);
        return static_cast<int>(count);
    }
    const ssize_t got = pread(source.fd, buffer, count, source.position);
    if (got < 0) return AVERROR(errno);
    if (got == 0) return AVERROR_EOF;
    source.position += got;
    return static_cast<int>(got);
}

std::int64_t seekSource(void* opaque, std::int64_t offset, int whence) {
    auto& source = *static_cast<Source*>(opaque);
    std::int64_t target = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return source.size;
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = source.position + offset; break;
    case SEEK_END: target = source.size + offset; break;
    default: return AVERROR(EINVAL);
    }
    if (target < 0) return AVERROR(EINVAL);
    source.position = target;
    return target;
}

// A demuxer that asks for another file (a playlist entry, an external media reference) is refused.
int refuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

void quietLibraries() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

struct Decoder {
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    // What the resampler was made for; a later frame that differs is a change of format mid-stream.
    int rate = 0;
    int sampleFormat = AV_SAMPLE_FMT_NONE;
    AVChannelLayout layout{};

    ~Decoder() {
        av_channel_layout_uninit(&layout);
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&resampler);
        avcodec_free_context(&codec);
        avformat_close_input(&format);  // leaves the caller's reader alone (custom I/O)
        if (io != nullptr) av_freep(&io->buffer);
        avio_context_free(&io);
    }
};

// Opens the container over the source and the decoder of its first audio stream.
bool openStream(Decoder& decoder, Source& source, const char* name) {
    auto* buffer = static_cast<unsigned char*>(av_malloc(kReadBlock));
    if (buffer == nullptr) return false;
    decoder.io = avio_alloc_context(buffer, kReadBlock, 0, &source, readSource, nullptr, seekSource);
    if (decoder.io == nullptr) {
        av_free(buffer);
        return false;
    }
    decoder.format = avformat_alloc_context();
    if (decoder.format == nullptr) return false;
    decoder.format->pb = decoder.io;
    decoder.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    decoder.format->io_open = refuseOpen;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", kContainers, 0);
    const int opened = avformat_open_input(&decoder.format, name, nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) return false;  // the context is freed by the failed open

    for (unsigned i = 0; i < decoder.format->nb_streams; ++i) {
        AVStream* stream = decoder.format->streams[i];
        if (decoder.stream < 0 && stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            decoder.stream = static_cast<int>(i);
        } else {
            stream->discard = AVDISCARD_ALL;  // pictures and later tracks are not even read
        }
    }
    if (decoder.stream < 0) return false;
    const AVStream* stream = decoder.format->streams[decoder.stream];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr) return false;
    decoder.codec = avcodec_alloc_context3(codec);
    if (decoder.codec == nullptr || avcodec_parameters_to_context(decoder.codec, stream->codecpar) < 0) return false;
    decoder.codec->pkt_timebase = stream->time_base;
    decoder.packet = av_packet_alloc();
    decoder.frame = av_frame_alloc();
    return decoder.packet != nullptr && decoder.frame != nullptr && avcodec_open2(decoder.codec, codec, nullptr) >= 0;
}

// The resampler is made for the first decoded frame, so it follows what the decoder really gives
// (a container may state another rate than its stream carries).
bool fitResampler(Decoder& decoder, const AVFrame& frame) {
    const int channels = frame.ch_layout.nb_channels;
    if (frame.sample_rate < kLowestRate || frame.sample_rate > kHighestRate || channels < 1 || channels > kMostChannels) {
        return false;
    }
    const int bytes = av_samples_get_buffer_size(nullptr, channels, frame.nb_samples,
                                                 static_cast<AVSampleFormat>(frame.format), 1);
    if (bytes < 0 || bytes > kLargestFrameBytes) return false;
    if (decoder.resampler != nullptr) {
        return frame.sample_rate == decoder.rate && frame.format == decoder.sampleFormat &&
               av_channel_layout_compare(&frame.ch_layout, &decoder.layout) == 0;
    }
    if (av_channel_layout_copy(&decoder.layout, &frame.ch_layout) < 0) return false;
    decoder.rate = frame.sample_rate;
    decoder.sampleFormat = frame.format;
    // Channels without named positions are taken in the usual order for their count, so that the
    // mix to stereo knows which is which.
    AVChannelLayout input{};
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&input, channels);
    } else if (av_channel_layout_copy(&input, &frame.ch_layout) < 0) {
        return false;
    }
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;  // this FFmpeg takes the layouts as non-const
    const int made = swr_alloc_set_opts2(&decoder.resampler, &stereo, AV_SAMPLE_FMT_S16, kOutputRate, &input,
                                         static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
    av_channel_layout_uninit(&input);
    if (made < 0) return false;
    // A single channel goes to both sides at its full level, as a mono sound is heard; the mix's
    // own rule would take it as a centre speaker, 3 dB down.
    static constexpr double kMonoToBoth[] = {1.0, 1.0};
    if (channels == 1 && swr_set_matrix(decoder.resampler, kMonoToBoth, 1) < 0) return false;
    return swr_init(decoder.resampler) >= 0;
}

// Converts one frame (or, without one, what the resampler still holds) onto the samples, taking
// no more than wanted values in all.
bool convert(Decoder& decoder, const AVFrame* frame, std::size_t wanted, std::vector<std::int16_t>& samples) {
    if (frame != nullptr && !fitResampler(decoder, *frame)) return false;
    if (decoder.resampler == nullptr) return true;  // the end of a stream that gave no frame
    const int input = frame != nullptr ? frame->nb_samples : 0;
    for (;;) {
        const std::size_t room = wanted > samples.size() ? (wanted - samples.size()) / 2 : 0;
        const int bound = swr_get_out_samples(decoder.resampler, input);
        if (bound < 0) return false;
        const int count = static_cast<int>(std::min<std::size_t>(room, static_cast<std::size_t>(bound)));
        if (count <= 0) return true;
        const std::size_t at = samples.size();
        samples.resize(at + static_cast<std::size_t>(count) * 2);
        auto* out = reinterpret_cast<std::uint8_t*>(samples.data() + at);
        const int got = frame != nullptr
                            ? swr_convert(decoder.resampler, &out, count,
                                          const_cast<const std::uint8_t**>(frame->extended_data), input)
                            : swr_convert(decoder.resampler, &out, count, nullptr, 0);
        if (got < 0) return false;
        samples.resize(at + static_cast<std::size_t>(got) * 2);
        // A frame goes in once; the flush is repeated until the resampler is empty.
        if (frame != nullptr || got == 0) return true;
    }
}

// Takes every frame the decoder has ready. A frame the decoder rejects as damaged is passed over,
// as players do; any other failure ends the decoding.
bool drain(Decoder& decoder, std::size_t wanted, std::vector<std::int16_t>& samples) {
    for (;;) {
        const int received = avcodec_receive_frame(decoder.codec, decoder.frame);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
        if (received == AVERROR_INVALIDDATA) continue;
        if (received < 0) return false;
        const bool converted = convert(decoder, decoder.frame, wanted, samples);
        av_frame_unref(decoder.frame);
        if (!converted) return false;
    }
}

// Room for the length the container states (a little over, for rounding and a coder's padding),
// so that the samples are not copied as they grow, nor kept with twice the room they need.
std::size_t expectedValues(const Decoder& decoder, std::size_t wanted) {
    const AVStream* stream = decoder.format->streams[decoder.stream];
    if (stream->duration <= 0 || stream->time_base.num <= 0 || stream->time_base.den <= 0) return 0;
    const double seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base) + 0.1;
    return static_cast<std::size_t>(std::min(seconds * 96000.0, static_cast<double>(wanted)));
}

bool decode(Decoder& decoder, std::size_t cap, std::vector<std::int16_t>& samples) {
    const std::size_t wanted = cap + 2;  // two values past the cap show that a longer sound was cut
    samples.reserve(expectedValues(decoder, wanted));
    while (samples.size() <= cap) {
        const int read = av_read_frame(decoder.format, decoder.packet);
        if (read == AVERROR_EOF) {
            if (avcodec_send_packet(decoder.codec, nullptr) < 0 || !drain(decoder, wanted, samples)) return false;
            return convert(decoder, nullptr, wanted, samples);
        }
        if (read < 0) return false;
        int sent = 0;
        if (decoder.packet->stream_index == decoder.stream) sent = avcodec_send_packet(decoder.codec, decoder.packet);
        av_packet_unref(decoder.packet);
        if (sent < 0 && sent != AVERROR_INVALIDDATA) return false;
        if (!drain(decoder, wanted, samples)) return false;
    }
    return true;
}

bool importFrom(Source& source, const char* name, int maxSeconds, std::vector<std::int16_t>& samples,
                bool& truncated, std::string& error) {
    error = kAudioError;
    if (maxSeconds <= 0 || source.size <= 0) return false;
    quietLibraries();
    Decoder decoder;
    if (!openStream(decoder, source, name)) return false;
    samples.clear();
    const std::size_t cap = static_cast<std::size_t>(maxSeconds) * 96000;
    try {
        if (!decode(decoder, cap, samples)) return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    truncated = samples.size() > cap;
    if (truncated) samples.resize(cap);
    if (samples.empty()) return false;
    error.clear();
    return true;
}

}  // namespace

bool importAudio(const std::string& path, int maxSeconds, std::vector<std::int16_t>& samples, bool& truncated,
                 std::string& error) {
    error = kAudioError;
    // Non-blocking, so that a named pipe given as the path cannot hold the call; only a regular
    // file is read.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat status{};
    bool ok = false;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        Source source;
        source.fd = fd;
        source.size = status.st_size;
        ok = importFrom(source, path.c_str(), maxSeconds, samples, truncated, error);
    }
    close(fd);
    return ok;
}

bool importAudioBytes(const std::uint8_t* bytes, std::size_t size, int maxSeconds, std::vector<std::int16_t>& samples,
                      bool& truncated, std::string& error) {
    Source source;
    source.bytes = bytes;
    source.size = static_cast<std::int64_t>(size);
    return importFrom(source, "", maxSeconds, samples, truncated, error);
}

}  // namespace desktop::native
