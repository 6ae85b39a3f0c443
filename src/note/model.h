// The in-memory note: plain value types that every other part of the program reads and writes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/secret_memory.h"

namespace dulk {

inline constexpr int kCanvasWidth = 640;
inline constexpr int kCanvasHeight = 360;
inline constexpr std::size_t kLayerSize = 640 * 360;  // 230,400 palette indexes
inline constexpr int kLayerCount = 4;
inline constexpr std::size_t kMaxFrames = 9999;
inline constexpr std::size_t kMaxTracks = 4;
inline constexpr std::size_t kMaxTotalSamples = 33554432;

struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;
};

struct PublicIdentity {
    std::array<std::uint8_t, 32> publicKey{};
    std::array<std::uint8_t, 16> deviceTag{};
};

struct SigningIdentity {
    PublicIdentity publicIdentity{};
    base::SecretArray<64> secretKey;         // Ed25519 seed followed by the public key, kept out of cores
    std::array<std::uint8_t, 32> fileKey{};  // key of the legacy keyed trailer

    // Zeroes every key; the secret key's memory stays its own.
    void wipe() {
        secretKey.wipe();
        base::wipe(fileKey.data(), fileKey.size());
        publicIdentity = {};
    }
};

struct Metadata {
    std::string title;
    std::string description;
    std::string authorName;
    std::string originalAuthorName;
    std::string editorName;
    std::string authorId;
    std::string originalAuthorId;
    std::string editorId;
    PublicIdentity authorIdentity{};
    PublicIdentity originalAuthorIdentity{};
    PublicIdentity editorIdentity{};
    std::string noteId;
    std::string rootId;
    std::string parentId;
    std::uint64_t createdAt = 0;
    std::uint64_t modifiedAt = 0;
    std::uint32_t coverFrame = 0;
    std::uint8_t fps = 12;
    std::uint8_t speed = 0;
    bool locked = false;
    bool allowSpinoffs = true;
    bool musicAttachedToSpeed = true;
    bool loop = true;
};

struct PackedLayer;  // note/packed_body.h

struct Frame {
    Frame();
    std::array<std::vector<std::uint8_t>, 4> layers;
    // Each layer's run-length code as the last save packed it, or null; a save in flight shares it.
    // A copy of the frame has the same pixels and shares it too. Whatever changes a layer's pixels
    // takes the layer through writableLayer, which drops its code, so a save never writes stale bytes.
    std::array<std::shared_ptr<const PackedLayer>, 4> packed;

    std::vector<std::uint8_t>& writableLayer(std::size_t layer) {
        packed[layer].reset();
        return layers[layer];
    }
};

struct AudioTrack {
    std::string name;
    std::uint32_t sampleRate = 0;
    std::uint8_t channels = 1;
    std::uint8_t recordedFps = 0;
    std::uint8_t recordedSpeed = 0;
    std::vector<std::uint16_t> triggers;
    std::vector<std::int16_t> samples;
};

std::array<Color, 256> defaultPalette();

struct Document {
    Metadata metadata;
    std::array<Color, 256> palette = defaultPalette();
    std::vector<Frame> frames;
    std::vector<AudioTrack> tracks;
};

// The eight fixed playback speeds, in frames per second (speed 1 to 8).
inline constexpr std::array<double, 8> kFixedSpeeds = {0.4985, 1.0, 2.0, 4.0, 5.9972, 11.986, 19.9459, 29.9275};

double frameRate(const Metadata& metadata);

}  // namespace dulk
