// One still picture from the first V4L2 camera that delivers RGB24 (libv4l2 converts the
// camera's own format). Every wait is bounded so that the camera thread can always be joined.
#include <dirent.h>
#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/mman.h>

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/native.h"

namespace desktop::native {

namespace {

constexpr const char* kCameraError = "Could not open a webcam. Check camera access in the system settings.";
constexpr int kMaxSide = 4096;
constexpr int kReads = 12;
// Together with kReads this bounds the waiting in grabFrame to 12 * 1000 ms = 12 seconds.
constexpr int kReadWaitMs = 1000;

// Repeats a call that a signal cut short. After any other failure errno is left for the caller, as
// grabFrame has to tell EAGAIN apart.
int ioctlRetry(int fd, unsigned long request, void* argument) {
    int rc;
    do {
        rc = v4l2_ioctl(fd, request, argument);
    } while (rc < 0 && errno == EINTR);
    return rc;
}

// Sorting the numbers rather than the names puts /dev/video2 before /dev/video10. An unreadable
// /dev gives an empty list.
std::vector<std::string> videoDevices() {
    std::vector<int> numbers;
    if (DIR* dev = opendir("/dev")) {
        while (const dirent* entry = readdir(dev)) {
            const char* name = entry->d_name;
            // A bare "video" must be dropped here, since strtol would read its empty suffix as 0
            // and stop at the terminator like a complete number.
            if (std::strncmp(name, "video", 5) != 0 || name[5] == '\0') continue;
            char* end = nullptr;
            const long number = std::strtol(name + 5, &end, 10);
            if (*end == '\0' && number >= 0 && number < 1024) numbers.push_back(static_cast<int>(number));
        }
        closedir(dev);
    }
    std::sort(numbers.begin(), numbers.end());
    std::vector<std::string> devices;
    for (const int number : numbers) devices.push_back("/dev/video" + std::to_string(number));
    return devices;
}

// Opens the device and sets RGB24 capture at its current size; -1 when it cannot deliver that.
int openRgbCamera(const std::string& path, v4l2_format& format) {
    // Non-blocking mode leaves the waiting to the timed poll in grabFrame.
    const int fd = v4l2_open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    v4l2_capability capability{};
    // When V4L2_CAP_DEVICE_CAPS is set, capabilities covers the whole device and device_caps this
    // node alone, so the node's own bits are tested. A camera can have further nodes that capture
    // no video.
    const bool capture = ioctlRetry(fd, VIDIOC_QUERYCAP, &capability) == 0 &&
                         (((capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps
                                                                            : capability.capabilities) &
                          (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING)) ==
                             (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING);
    format = v4l2_format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // Reading the current format first keeps the camera's size, as only the pixel format and the
    // field are changed.
    if (capture && ioctlRetry(fd, VIDIOC_G_FMT, &format) == 0) {
        format.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
        format.fmt.pix.field = V4L2_FIELD_ANY;
        // The driver may succeed with an adjusted format, so the pixel format is checked again. On
        // success format holds the accepted width, height and row length that grabFrame relies on.
        if (ioctlRetry(fd, VIDIOC_S_FMT, &format) == 0 && format.fmt.pix.pixelformat == V4L2_PIX_FMT_RGB24) return fd;
    }
    v4l2_close(fd);
    return -1;
}

struct Mapping {
    // MAP_FAILED marks a buffer that was not mapped, which the clean-up in grabFrame skips.
    void* start = MAP_FAILED;
    std::size_t length = 0;
};

// Streams from an opened camera until the first frame arrives, at most kReads waits.
bool grabFrame(int fd, const v4l2_format& format, std::vector<std::uint8_t>& rgba) {
    v4l2_requestbuffers buffers{};
    buffers.count = 2;
    buffers.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffers.memory = V4L2_MEMORY_MMAP;
    if (ioctlRetry(fd, VIDIOC_REQBUFS, &buffers) != 0 || buffers.count == 0) return false;
    // The driver may grant a different number of buffers than the two asked for, so the returned
    // count sizes the list.
    std::vector<Mapping> maps(buffers.count);
    bool ok = true;
    for (unsigned i = 0; ok && i < buffers.count; ++i) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = i;
        ok = ioctlRetry(fd, VIDIOC_QUERYBUF, &buffer) == 0;
        if (ok) {
            maps[i].length = buffer.length;
            maps[i].start = v4l2_mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, buffer.m.offset);
            ok = maps[i].start != MAP_FAILED && ioctlRetry(fd, VIDIOC_QBUF, &buffer) == 0;
        }
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    const bool streaming = ok && ioctlRetry(fd, VIDIOC_STREAMON, &type) == 0;
    bool got = false;
    for (int attempt = 0; streaming && !got && attempt < kReads; ++attempt) {
        pollfd waiting{fd, POLLIN, 0};
        const int ready = poll(&waiting, 1, kReadWaitMs);
        if (ready < 0 && errno != EINTR) break;
        // A timeout and an interrupted poll both use up an attempt, so signals cannot stretch the
        // limit.
        if (ready <= 0) continue;
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        if (ioctlRetry(fd, VIDIOC_DQBUF, &buffer) != 0) {
            if (errno == EAGAIN) continue;
            break;
        }
        if (buffer.index < maps.size() && (buffer.flags & V4L2_BUF_FLAG_ERROR) == 0) {
            // Capped at the mapped length, so that the conversion does not read past the mapping.
            const std::size_t used = std::min<std::size_t>(buffer.bytesused, maps[buffer.index].length);
            got = convertRgb24(static_cast<const std::uint8_t*>(maps[buffer.index].start), used,
                               static_cast<int>(format.fmt.pix.width), static_cast<int>(format.fmt.pix.height),
                               static_cast<long>(format.fmt.pix.bytesperline), rgba);
            if (!got) break;
        } else {
            // The buffer of a damaged frame goes back to the queue; otherwise a few such frames
            // would leave the driver nothing to fill.
            ioctlRetry(fd, VIDIOC_QBUF, &buffer);
        }
    }
    if (streaming) ioctlRetry(fd, VIDIOC_STREAMOFF, &type);
    for (const Mapping& map : maps) {
        if (map.start != MAP_FAILED) v4l2_munmap(map.start, map.length);
    }
    return got;
}

}  // namespace

// A 2 by 2 picture with stride -8 has 6 bytes of pixels in each step of 8 and needs 16 bytes. top
// is then data + 8, and row 1 is read at top - 8, the start of the buffer.
bool convertRgb24(const std::uint8_t* data, std::size_t length, int width, int height, long stride,
                  std::vector<std::uint8_t>& rgba) {
    if (data == nullptr || width < 1 || width > kMaxSide || height < 1 || height > kMaxSide) return false;
    const std::size_t step = static_cast<std::size_t>(stride < 0 ? -stride : stride);
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    if (step < row || length < static_cast<std::size_t>(height) * step) return false;
    const std::uint8_t* top = stride < 0 ? data + static_cast<std::size_t>(height - 1) * step : data;
    try {
        // The fill value sets alpha here; the loop below writes only the three colour bytes.
        rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 255);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* source = top + static_cast<std::ptrdiff_t>(y) * stride;
        std::uint8_t* target = rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
        for (int x = 0; x < width; ++x) {
            target[x * 4 + 0] = source[x * 3 + 0];
            target[x * 4 + 1] = source[x * 3 + 1];
            target[x * 4 + 2] = source[x * 3 + 2];
        }
    }
    return true;
}

SDL_Surface* capturePhotoFrom(const std::vector<std::string>& devices, std::string& error) {
    // Set first so that each early return leaves the message in place; only success clears it.
    error = kCameraError;
    v4l2_format format{};
    int fd = -1;
    for (const std::string& device : devices) {
        fd = openRgbCamera(device, format);
        if (fd >= 0) break;
    }
    if (fd < 0) return nullptr;
    std::vector<std::uint8_t> rgba;
    const bool got = grabFrame(fd, format, rgba);
    // The frame is already copied into rgba, so the camera is released before the surface is
    // built, and after a failed grab as well.
    v4l2_close(fd);
    if (!got) return nullptr;
    const int width = static_cast<int>(format.fmt.pix.width);
    const int height = static_cast<int>(format.fmt.pix.height);
    // On a little-endian machine this packed format lies in memory as R, G, B, A, the order
    // convertRgb24 writes.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ABGR8888);
    if (surface == nullptr) return nullptr;
    for (int y = 0; y < height; ++y) {
        // Copied row by row because the surface's pitch may be larger than width * 4.
        std::memcpy(static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch,
                    rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4,
                    static_cast<std::size_t>(width) * 4);
    }
    error.clear();
    return surface;
}

SDL_Surface* capturePhoto(std::string& error) {
    return capturePhotoFrom(videoDevices(), error);
}

}  // namespace desktop::native
