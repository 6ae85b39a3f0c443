/*
 * Writes a document's frames as JPEG samples in an MP4 file. exportMp4 puts down the file type box
 * and a media data header with an empty size, then ParallelEncoder composites and compresses
 * frames on worker threads while the calling thread appends them in order and records their sizes
 * and offsets. Afterwards the media data size is filled in, and the movie box built from those two
 * tables goes at the end, followed by the commit. The workers and the delivering thread share a
 * ring of slots guarded by one mutex and one condition variable.
 */
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <initializer_list>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "note/composite.h"
#include "note/export.h"
#include "note/sibling_file.h"

namespace dulk {

namespace {

// Ticks per second for all durations in the file; at 24 frames per second a frame lasts 41,667
// ticks.
constexpr std::uint32_t kTimescale = 1000000;
constexpr std::size_t kJpegBufferSize = 2097152;
constexpr int kJpegQuality = 82;
constexpr std::uint64_t kMdatHeaderEnd = 40;  // ftyp (32 bytes) and the mdat header (8)

using Bytes = std::vector<std::uint8_t>;

void be16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void be32(Bytes& out, std::uint32_t v) {
    be16(out, static_cast<std::uint16_t>(v >> 16));
    be16(out, static_cast<std::uint16_t>(v));
}

void be64(Bytes& out, std::uint64_t v) {
    be32(out, static_cast<std::uint32_t>(v >> 32));
    be32(out, static_cast<std::uint32_t>(v));
}

// The array type admits only four-letter literals; their terminating zero is not written.
void fourcc(Bytes& out, const char (&type)[5]) {
    out.insert(out.end(), type, type + 4);
}

// Writes a zero size and the type, and returns the box's offset for boxEnd. An offset stays valid
// when the vector reallocates, where a pointer would not.
std::size_t boxBegin(Bytes& out, const char (&type)[5]) {
    const std::size_t start = out.size();
    be32(out, 0);
    fourcc(out, type);
    return start;
}

// Adds the version byte and 24 flag bits in one word: version 1 with flags 7 gives 0x01000007.
std::size_t fullBoxBegin(Bytes& out, const char (&type)[5], std::uint8_t version = 0, std::uint32_t flags = 0) {
    const std::size_t start = boxBegin(out, type);
    be32(out, (static_cast<std::uint32_t>(version) << 24) | (flags & 0xFFFFFF));
    return start;
}

// Fills in the size, which counts the 8 header bytes as well. Inner boxes must be complete before
// the outer one is ended, since the size is simply everything appended since start.
void boxEnd(Bytes& out, std::size_t start) {
    const auto size = static_cast<std::uint32_t>(out.size() - start);
    out[start] = static_cast<std::uint8_t>(size >> 24);
    out[start + 1] = static_cast<std::uint8_t>(size >> 16);
    out[start + 2] = static_cast<std::uint8_t>(size >> 8);
    out[start + 3] = static_cast<std::uint8_t>(size);
}

// The identity transform: the first two diagonal values are 1.0 in 16.16 fixed point, the last is
// 1.0 in 2.30.
void unityMatrix(Bytes& out) {
    for (std::uint32_t v : {0x00010000u, 0u, 0u, 0u, 0x00010000u, 0u, 0u, 0u, 0x40000000u}) be32(out, v);
}

// Creation time, modification time, then the duration: 32-bit fields unless the duration needs 64.
void timesAndDuration(Bytes& out, bool wide, std::uint64_t duration, std::initializer_list<std::uint32_t> between) {
    // wide must agree with the version byte already written for the box, because readers choose
    // the field widths by that version.
    if (wide) {
        be64(out, 0);
        be64(out, 0);
    } else {
        be32(out, 0);
        be32(out, 0);
    }
    for (std::uint32_t v : between) be32(out, v);
    if (wide) {
        be64(out, duration);
    } else {
        be32(out, static_cast<std::uint32_t>(duration));
    }
}

// Exactly 32 bytes: header 8, major brand 4, minor version 4 and four compatible brands 16.
// kMdatHeaderEnd and the later seek in exportMp4 rely on this length.
Bytes ftypBox() {
    Bytes out;
    const std::size_t box = boxBegin(out, "ftyp");
    fourcc(out, "isom");
    be32(out, 512);
    fourcc(out, "isom");
    fourcc(out, "iso2");
    fourcc(out, "mp41");
    fourcc(out, "mjpg");
    boxEnd(out, box);
    return out;
}

// Encodes one composited frame as a JPEG into buffer; returns its size, 0 when the encoder failed.
bool encodeFrame(SDL_Surface* surface, Bytes& buffer, std::size_t& size) {
    SDL_RWops* stream = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
    if (stream == nullptr) return false;
    // The 0 keeps the stream open after saving, so that its position can still be read as the
    // JPEG's length.
    const bool ok = IMG_SaveJPG_RW(surface, stream, 0, kJpegQuality) == 0;
    const Sint64 at = SDL_RWtell(stream);
    SDL_RWclose(stream);
    if (!ok || at < 0) return false;
    size = static_cast<std::size_t>(at);
    return true;
}

// What one frame becomes: its JPEG bytes, or the reason it could not be made.
struct EncodedFrame {
    Bytes jpeg;
    // Null means success and only then is jpeg meaningful. The texts are string literals, so the
    // pointer outlives the slot it came from.
    const char* error = nullptr;
};

// One encoder's own frame picture and encoding buffer, reused from frame to frame.
class FrameEncoder {
public:
    // RGBA32 means bytes R, G, B, A in memory on any byte order. A failed allocation leaves a null
    // surface, which encode reports for each frame.
    FrameEncoder() : surface_(SDL_CreateRGBSurfaceWithFormat(0, kCanvasWidth, kCanvasHeight, 32, SDL_PIXELFORMAT_RGBA32)) {}
    ~FrameEncoder() { SDL_FreeSurface(surface_); }
    FrameEncoder(const FrameEncoder&) = delete;
    FrameEncoder& operator=(const FrameEncoder&) = delete;

    void encode(const Frame& frame, const Palette& palette, EncodedFrame& out) {
        out.error = nullptr;
        if (surface_ == nullptr) {
            out.error = "could not allocate frame image";
            return;
        }
        if (SDL_LockSurface(surface_) != 0) {
            out.error = "could not prepare frame image";
            return;
        }
        compositeFrameOverWhite(frame, palette, static_cast<std::uint8_t*>(surface_->pixels),
                                static_cast<std::size_t>(surface_->pitch));
        SDL_UnlockSurface(surface_);
        std::size_t size = 0;
        try {
            // Allocated on the first frame, inside the try, so that running out of memory becomes
            // an error text instead of an exception escaping a worker thread.
            if (buffer_.empty()) buffer_.resize(kJpegBufferSize);
            if (!encodeFrame(surface_, buffer_, size)) {
                out.error = "could not encode an MP4 frame as JPEG";
                return;
            }
            // A full buffer may hold a cut-off picture, so it counts as too large as well.
            if (size == 0 || size >= kJpegBufferSize) {
                out.error = "encoded frame is too large";
                return;
            }
            // Copying out keeps the large buffer with the encoder and leaves only the JPEG's real
            // size in the slot.
            out.jpeg.assign(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(size));
        } catch (const std::bad_alloc&) {
            out.error = "not enough memory for the MP4 export";
        }
    }

private:
    SDL_Surface* surface_;
    Bytes buffer_;
};

// Encodes the frames on several threads and hands them to deliver one at a time in frame order.
// At most kSlotsPerWorker frames per worker are encoded ahead of the one being delivered, so memory
// stays the same whatever the length of the note. deliver returns false to stop; the first failure
// in frame order (an encoding error or deliver's refusal) ends the run, and its text is returned.
class ParallelEncoder {
public:
    static constexpr std::size_t kSlotsPerWorker = 2;

    // deliver runs on the calling thread. The encoder's destructor joins the workers before this
    // returns.
    template <typename Deliver>
    static const char* run(const Document& document, unsigned workers, Deliver deliver) {
        ParallelEncoder encoder(document, workers);
        return encoder.deliverAll(deliver);
    }

private:
    // ready passes ownership of the frame: a worker fills it while ready is false, and deliverAll
    // reads and empties it once ready is true. The flag itself changes only under the mutex.
    struct Slot {
        EncodedFrame frame;
        bool ready = false;
    };

    ParallelEncoder(const Document& document, unsigned workers)
        : document_(document), slots_(static_cast<std::size_t>(workers) * kSlotsPerWorker) {
        // Threads start in the body, when the members declared after threads_, such as the mutex,
        // already exist. workers must be at least 1 if there are frames, since slots are picked
        // modulo their number.
        for (unsigned i = 0; i < workers; ++i) {
            try {
                threads_.emplace_back([this] { work(); });
            } catch (const std::exception&) {
                break;  // fewer threads, or none: deliverAll encodes what no thread takes
            }
        }
    }

    // Setting the flag under the mutex keeps a worker from missing it between its check and its
    // sleep. A worker that is busy finishes its current frame before it can be joined.
    ~ParallelEncoder() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }

    ParallelEncoder(const ParallelEncoder&) = delete;
    ParallelEncoder& operator=(const ParallelEncoder&) = delete;

    // Claims the next frame that has a free slot, or returns false when there is nothing left to do.
    bool claim(std::unique_lock<std::mutex>& lock, std::size_t& index) {
        changed_.wait(lock, [this] {
            // The last condition keeps a slot from being reused too early: with 4 slots and 3
            // frames delivered, frames up to 6 may be claimed, as frame 7 would land in slot 3,
            // still held by frame 3.
            return stopping_ || next_ >= document_.frames.size() || next_ < delivered_ + slots_.size();
        });
        if (stopping_ || next_ >= document_.frames.size()) return false;
        index = next_++;
        return true;
    }

    // Holds the lock except while encoding. The claimed index gives this thread sole use of its
    // slot, so the slot can be filled unlocked.
    void work() {
        FrameEncoder encoder;
        std::unique_lock<std::mutex> lock(mutex_);
        std::size_t index = 0;
        while (claim(lock, index)) {
            Slot& slot = slots_[index % slots_.size()];
            lock.unlock();
            encoder.encode(document_.frames[index], document_.palette, slot.frame);
            lock.lock();
            slot.ready = true;
            // Workers and the delivering thread wait on the same condition, so all are woken;
            // waking just one might reach a thread that cannot proceed.
            changed_.notify_all();
        }
    }

    template <typename Deliver>
    const char* deliverAll(Deliver& deliver) {
        std::unique_ptr<FrameEncoder> own;  // only when no thread could be started
        for (std::size_t index = 0; index < document_.frames.size(); ++index) {
            Slot& slot = slots_[index % slots_.size()];
            // threads_ does not change after construction, so it can be read without the lock.
            if (threads_.empty()) {
                if (!own) own = std::make_unique<FrameEncoder>();
                own->encode(document_.frames[index], document_.palette, slot.frame);
            } else {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&slot] { return slot.ready; });
            }
            if (slot.frame.error != nullptr) return slot.frame.error;
            if (const char* refused = deliver(slot.frame.jpeg)) return refused;
            // Assigning a new vector releases the memory, whereas clear would keep the capacity in
            // the slot.
            slot.frame.jpeg = Bytes();
            std::lock_guard<std::mutex> lock(mutex_);
            // ready must be false by the time delivered_ lets a worker claim this slot again, or
            // the old flag would pass for the new frame's. Both change under one lock.
            slot.ready = false;
            delivered_ = index + 1;
            changed_.notify_all();
        }
        return nullptr;
    }

    const Document& document_;
    std::vector<Slot> slots_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t next_ = 0;       // the next frame to claim
    std::size_t delivered_ = 0;  // frames handed to deliver so far
    bool stopping_ = false;
};

// hardware_concurrency may report 0, which counts as one core. With 8 cores and 3 frames the
// result is 3; with 24 cores and 100 frames it is 16.
unsigned encoderThreads(std::size_t frames) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::min<std::size_t>(std::min(cores, 16u), frames));
}

}  // namespace

// sizes and offsets hold one entry per frame in the same order, and rate must be above zero.
Bytes mp4MovieBox(const std::vector<std::uint32_t>& sizes, const std::vector<std::uint32_t>& offsets, double rate) {
    const auto count = static_cast<std::uint32_t>(sizes.size());
    const auto delta = static_cast<std::uint32_t>(std::lround(kTimescale / rate));
    // Rounded once from the total, not summed from rounded deltas: 48 frames at 24 per second give
    // 2,000,000 ticks, while 48 * 41,667 would be 2,000,016.
    const auto duration = static_cast<std::uint64_t>(std::llround(static_cast<double>(count) * kTimescale / rate));
    // Long notes at slow speeds outgrow 32-bit durations; only those get the 64-bit header forms.
    const bool wide = duration > std::numeric_limits<std::uint32_t>::max();
    const std::uint8_t version = wide ? 1 : 0;

    Bytes out;
    const std::size_t moov = boxBegin(out, "moov");

    const std::size_t mvhd = fullBoxBegin(out, "mvhd", version);
    timesAndDuration(out, wide, duration, {kTimescale});
    // Playback rate 1.0 in 16.16 fixed point, then volume 1.0 in 8.8 and reserved fields.
    be32(out, 0x00010000);
    be16(out, 0x0100);
    be16(out, 0);
    be32(out, 0);
    be32(out, 0);
    unityMatrix(out);
    for (int i = 0; i < 6; ++i) be32(out, 0);
    // The next free track ID, one above the single track's.
    be32(out, 2);
    boxEnd(out, mvhd);

    const std::size_t trak = boxBegin(out, "trak");
    // Flags 7 mark the track as enabled and used in both movie and preview.
    const std::size_t tkhd = fullBoxBegin(out, "tkhd", version, 7);
    timesAndDuration(out, wide, duration, {1, 0});  // track ID 1, reserved
    be32(out, 0);
    be32(out, 0);
    be16(out, 0);
    be16(out, 0);
    be16(out, 0);
    be16(out, 0);
    unityMatrix(out);
    // Width 640 and height 360 in 16.16 fixed point. These literals must match kCanvasWidth and
    // kCanvasHeight, which the sample entry uses.
    be32(out, 0x02800000);
    be32(out, 0x01680000);
    boxEnd(out, tkhd);

    const std::size_t mdia = boxBegin(out, "mdia");
    const std::size_t mdhd = fullBoxBegin(out, "mdhd", version);
    timesAndDuration(out, wide, duration, {kTimescale});
    // The language code "und" packed as three 5-bit letters: 21, 14 and 4.
    be16(out, 0x55C4);
    be16(out, 0);
    boxEnd(out, mdhd);

    const std::size_t hdlr = fullBoxBegin(out, "hdlr");
    be32(out, 0);
    fourcc(out, "vide");
    for (int i = 0; i < 3; ++i) be32(out, 0);
    static constexpr char kHandlerName[] = "Tamberlino Video";
    out.insert(out.end(), kHandlerName, kHandlerName + sizeof kHandlerName);  // with its zero byte
    boxEnd(out, hdlr);

    const std::size_t minf = boxBegin(out, "minf");
    const std::size_t vmhd = fullBoxBegin(out, "vmhd", 0, 1);
    for (int i = 0; i < 4; ++i) be16(out, 0);
    boxEnd(out, vmhd);

    const std::size_t dinf = boxBegin(out, "dinf");
    const std::size_t dref = fullBoxBegin(out, "dref");
    be32(out, 1);
    // Flag 1 says the media lies in this same file, so the box carries no address and is just 12
    // bytes.
    boxEnd(out, fullBoxBegin(out, "url ", 0, 1));
    boxEnd(out, dref);
    boxEnd(out, dinf);

    const std::size_t stbl = boxBegin(out, "stbl");
    const std::size_t stsd = fullBoxBegin(out, "stsd");
    be32(out, 1);
    const std::size_t entry = boxBegin(out, "mjpg");
    out.insert(out.end(), 6, 0);
    // Refers to the single dref entry, counted from 1.
    be16(out, 1);
    be16(out, 0);
    be16(out, 0);
    for (int i = 0; i < 3; ++i) be32(out, 0);
    be16(out, kCanvasWidth);
    be16(out, kCanvasHeight);
    // 72 dots per inch, horizontally and vertically, in 16.16 fixed point.
    be32(out, 0x00480000);
    be32(out, 0x00480000);
    be32(out, 0);
    be16(out, 1);
    out.insert(out.end(), 32, 0);
    be16(out, 24);
    be16(out, 0xFFFF);
    boxEnd(out, entry);
    boxEnd(out, stsd);

    const std::size_t stts = fullBoxBegin(out, "stts");
    // A single run covers all frames, since they share one duration.
    be32(out, 1);
    be32(out, count);
    be32(out, delta);
    boxEnd(out, stts);

    const std::size_t stsc = fullBoxBegin(out, "stsc");
    // One rule for the whole file: from chunk 1 on, each chunk holds one sample. That is why stco
    // needs an offset per frame.
    be32(out, 1);
    be32(out, 1);
    be32(out, 1);
    be32(out, 1);
    boxEnd(out, stsc);

    const std::size_t stsz = fullBoxBegin(out, "stsz");
    // A zero common size tells readers that individual sizes follow.
    be32(out, 0);
    be32(out, count);
    for (std::uint32_t size : sizes) be32(out, size);
    boxEnd(out, stsz);

    const std::size_t stco = fullBoxBegin(out, "stco");
    be32(out, count);
    for (std::uint32_t offset : offsets) be32(out, offset);
    boxEnd(out, stco);

    const std::size_t stss = fullBoxBegin(out, "stss");
    be32(out, count);
    // Each JPEG decodes on its own, so each sample is listed as a sync point; sample numbers start
    // at 1.
    for (std::uint32_t i = 1; i <= count; ++i) be32(out, i);
    boxEnd(out, stss);

    boxEnd(out, stbl);
    boxEnd(out, minf);
    boxEnd(out, mdia);
    boxEnd(out, trak);
    boxEnd(out, moov);
    return out;
}

bool exportMp4(const Document& document, const std::string& path, std::string& error) {
    if (!checkDocument(document, false, error)) return false;
    if (path.empty()) {
        error = "MP4 output path is empty";
        return false;
    }
    const double rate = frameRate(document.metadata);
    // Written as a negation so that a NaN rate is refused too.
    if (!(rate > 0.0 && rate <= 30.0)) {
        error = "frame rate must be between 0 and 30 fps";
        return false;
    }

    std::vector<std::uint32_t> sizes;
    std::vector<std::uint32_t> offsets;
    try {
        // Reserving here means the callback's push_back calls do not have to allocate.
        sizes.reserve(document.frames.size());
        offsets.reserve(document.frames.size());
    } catch (const std::bad_alloc&) {
        error = "not enough memory for the MP4 export";
        return false;
    }

    SiblingFile file;
    if (!file.create(path)) {
        error = "could not create MP4 file";
        return false;
    }
    const Bytes ftyp = ftypBox();
    file.write(ftyp.data(), ftyp.size());
    // The size stays zero until all frames are written and is then filled in.
    static constexpr std::uint8_t kMdatHeader[8] = {0, 0, 0, 0, 'm', 'd', 'a', 't'};
    file.write(kMdatHeader, sizeof kMdatHeader);
    std::uint64_t offset = kMdatHeaderEnd;

    // The JPEG writer loads its codec on first use; that happens here, before any thread needs it.
    IMG_Init(IMG_INIT_JPG);
    const char* failed = ParallelEncoder::run(document, encoderThreads(document.frames.size()),
                                              [&](const Bytes& jpeg) -> const char* {
        // Only the start of a frame must fit in 32 bits here; a last frame that runs past the
        // limit is caught by the mdatSize check below.
        if (offset > std::numeric_limits<std::uint32_t>::max()) return "MP4 exceeds the supported 4 GB file limit";
        offsets.push_back(static_cast<std::uint32_t>(offset));
        sizes.push_back(static_cast<std::uint32_t>(jpeg.size()));
        if (!file.write(jpeg.data(), jpeg.size())) return "could not write MP4 frame data";
        offset += jpeg.size();
        return nullptr;
    });
    if (failed != nullptr) {
        error = failed;
        return false;
    }

    // Counts the 8-byte header as well: frames of 100 and 200 bytes end at offset 340 and give
    // 308.
    const std::uint64_t mdatSize = offset - (kMdatHeaderEnd - 8);
    if (mdatSize > std::numeric_limits<std::uint32_t>::max()) {
        error = "MP4 exceeds the supported 4 GB file limit";
        return false;
    }
    const Bytes sizeBytes = {static_cast<std::uint8_t>(mdatSize >> 24), static_cast<std::uint8_t>(mdatSize >> 16),
                             static_cast<std::uint8_t>(mdatSize >> 8), static_cast<std::uint8_t>(mdatSize)};
    file.seek(32);
    file.write(sizeBytes.data(), sizeBytes.size());
    // Without this the movie box would overwrite the media data right after its size field.
    file.seekToEnd();
    const Bytes moov = mp4MovieBox(sizes, offsets, rate);
    file.write(moov.data(), moov.size());
    if (!file.commit()) {
        error = "could not finish MP4 index";
        return false;
    }
    error.clear();
    return true;
}

}  // namespace dulk
