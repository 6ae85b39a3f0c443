// Note bodies written field by field from the format tables, independent of the program's writer,
// so tests can make old versions and damaged bodies.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "note/model.h"
#include "note/signed_file.h"

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

struct TrackSpec {
    std::uint8_t index = 0;
    std::uint8_t channels = 1;
    std::uint8_t rate = 0;  // the recorded rate byte; not written in version 1
    std::uint32_t sampleRate = 22050;
    std::string name = "track";
    std::vector<std::uint16_t> triggers;
    std::vector<std::int16_t> samples;
    std::optional<std::uint32_t> sampleCrc;  // a wrong CRC-32 for the samples
};

struct BodySpec {
    std::uint16_t version = 3;
    std::uint8_t fps = 12;
    std::uint8_t flags = 2;  // allowSpinoffs
    std::uint16_t speed = 0;
    std::array<dulk::Color, 256> palette = dulk::defaultPalette();
    std::array<std::string, 5> texts = {"Old note", "", "Tester", "Tester", "Tester"};
    // author, original author, editor, note, root, parent (as stored)
    std::array<std::string, 6> ids = {"0F1E2D3C4B5A6978", "0F1E2D3C4B5A6978", "0F1E2D3C4B5A6978",
                                      "A1B2C3D4E5F60718", "A1B2C3D4E5F60718", "0000000000000000"};
    std::uint64_t createdAt = 1700000000;
    std::uint64_t modifiedAt = 1700000000;
    std::uint32_t coverFrame = 0;
    std::uint32_t frameCount = 1;
    // The layer records in order; when empty, frameCount transparent frames are written.
    std::vector<Bytes> layerRecords;
    std::vector<TrackSpec> tracks;
};

// A layer record: coding 1, the packed size, the CRC-32 (or the one given) and the packed bytes.
Bytes layerRecord(const Bytes& packed, std::optional<std::uint32_t> crc = std::nullopt);
// A transparent layer as 1,800 runs of 128 zero bytes.
Bytes transparentPacked();

Bytes buildBody(const BodySpec& spec);
// Writes the body size and body CRC-32 of the header so that they match the bytes again.
void reseal(Bytes& body);

// The installation-key signed form of a body: the body, "DULS" and its HMAC-SHA-256 under key.
Bytes legacySigned(const Bytes& body, const dulk::FileKey& key);

std::uint32_t referenceCrc32(const std::uint8_t* data, std::size_t length);

}  // namespace testsupport
