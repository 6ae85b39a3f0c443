/*
 * Decides whether a note keeps the rules, stopping at the first one broken. The checks run from
 * cheap counts and metadata to frame layers and finally audio, where a running sample total is
 * passed from track to track. Later checks lean on earlier ones: the ID comparisons come after the
 * ID format test, and the frame count is bounded before cover and triggers are measured against
 * it. Nothing in the note is changed.
 */
#include "note/validate.h"

#include <utility>
#include <cstdint>

#include "base/utf8.h"

namespace dulk {

namespace {

// Limits count UTF-8 bytes, not characters: a 128-byte name holds at most 42 three-byte
// characters.
constexpr std::size_t kMaxTitleBytes = 256;
constexpr std::size_t kMaxDescriptionBytes = 4096;
constexpr std::size_t kMaxNameBytes = 128;
constexpr std::size_t kMaxTrackNameBytes = 64;

bool hasZeroByte(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// The zero byte needs its own test because it is valid UTF-8.
bool cleanText(std::string_view text) { return !hasZeroByte(text) && base::validUtf8(text); }

bool validTrack(const AudioTrack& track, std::size_t index, std::size_t frameCount, std::uint64_t samplesBefore) {
    if (track.name.size() > kMaxTrackNameBytes || !cleanText(track.name)) return false;
    if (track.sampleRate < 8000 || track.sampleRate > 48000) return false;
    // Only the first track may carry a recorded rate, given either as frames per second or as a
    // speed from 0 to 8, not both. Fps 24 with speed 0 passes, fps 24 with speed 3 fails, and fps
    // 0 with speed 8 passes.
    if (index == 0) {
        if (track.recordedFps != 0) {
            if (track.recordedFps > 30 || track.recordedSpeed != 0) return false;
        } else if (track.recordedSpeed > 8) {
            return false;
        }
    } else if (track.recordedFps != 0 || track.recordedSpeed != 0) {
        return false;
    }
    // Must precede the remainder below, which would divide by zero for 0 channels. Samples are
    // counted over both channels, so a stereo track with 5 values is refused.
    if (track.channels != 1 && track.channels != 2) return false;
    if (track.samples.size() % track.channels != 0) return false;
    if (samplesBefore + track.samples.size() > kMaxTotalSamples) return false;
    // Distinct frame indexes cannot outnumber the frames, so an overlong list is refused before
    // validTriggers walks it. The first track may have no triggers at all.
    if (track.triggers.size() > frameCount) return false;
    if (index == 0 && !track.triggers.empty()) return false;
    return true;
}

// Strictly rising order gives sorted and unique in one pass. With 4 frames, {0, 2, 3} passes,
// while {2, 2} and {4} fail.
bool validTriggers(const AudioTrack& track, std::size_t frameCount) {
    for (std::size_t i = 0; i < track.triggers.size(); ++i) {
        if (track.triggers[i] >= frameCount) return false;
        if (i > 0 && track.triggers[i] <= track.triggers[i - 1]) return false;
    }
    return true;
}

bool fail(std::string& error, const char* message) {
    error = message;
    return false;
}

}  // namespace

bool isValidWkid(std::string_view text) {
    if (text.size() != 16) return false;
    bool allZeroDigits = true;
    for (const char c : text) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (!hex) return false;
        if (c != '0') allZeroDigits = false;
    }
    return !allZeroDigits;
}

std::string upperId(std::string_view id) {
    std::string upper(id);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

// Compares without checking the format, so two empty strings count as the same; validateRead tests
// the IDs first.
bool sameId(std::string_view a, std::string_view b) { return upperId(a) == upperId(b); }

// A document without frames is refused here, since its count of 0 is below the minimum.
bool validate(const Document& document, std::string& error) {
    return validateRead(document, document.frames.size(), error);
}

bool validateRead(const Document& document, std::size_t frameCount, std::string& error) {
    const Metadata& m = document.metadata;

    if (frameCount < 1 || frameCount > kMaxFrames) return fail(error, "frame count must be between 1 and 9999");
    if (document.tracks.size() > kMaxTracks) return fail(error, "too many audio tracks");

    if (m.title.size() > kMaxTitleBytes || m.description.size() > kMaxDescriptionBytes ||
        m.authorName.size() > kMaxNameBytes || m.originalAuthorName.size() > kMaxNameBytes ||
        m.editorName.size() > kMaxNameBytes) {
        return fail(error, "metadata text is too long");
    }
    for (const std::string* text : {&m.title, &m.description, &m.authorName, &m.originalAuthorName, &m.editorName}) {
        if (!cleanText(*text)) return fail(error, "metadata text is not valid UTF-8");
    }

    for (const std::string* id : {&m.authorId, &m.originalAuthorId, &m.editorId, &m.noteId, &m.rootId}) {
        if (!isValidWkid(*id)) return fail(error, "one or more IDs are not 16 hexadecimal characters");
    }
    // The parent is the one ID that may be empty, which marks an original note.
    if (!m.parentId.empty() && !isValidWkid(m.parentId)) {
        return fail(error, "one or more IDs are not 16 hexadecimal characters");
    }

    const std::pair<const PublicIdentity*, const std::string*> people[] = {
        {&m.authorIdentity, &m.authorId}, {&m.originalAuthorIdentity, &m.originalAuthorId},
        {&m.editorIdentity, &m.editorId}};
    // A person without a public identity passes; where one is present, the stored ID must be the
    // one derived from it, in either letter case.
    for (const auto& [identity, id] : people) {
        if (hasPublicIdentity(*identity) && !sameId(deriveWkid(*identity), *id)) {
            return fail(error, "creator WKID does not match its public identity");
        }
    }

    // The parent ID selects the rule set. A note with parent A and root A needs an ID other than
    // A; one without a parent must be its own root, with its author as the original author.
    if (!m.parentId.empty()) {
        if (sameId(m.noteId, m.parentId) || sameId(m.noteId, m.rootId)) {
            return fail(error, "a spin-off must have a new ID distinct from its parent and root");
        }
    } else if (!sameId(m.noteId, m.rootId) || !sameId(m.authorId, m.originalAuthorId)) {
        return fail(error, "an original Tamberlino must have its own root ID and original author");
    }

    // The cover is a zero-based index, so with 10 frames the highest is 9. It is held against
    // frameCount because document.frames may contain fewer frames than the note has.
    if (m.fps < 1 || m.fps > 30 || m.speed > 8 || m.coverFrame >= frameCount || m.modifiedAt < m.createdAt) {
        return fail(error, "invalid playback or date metadata");
    }

    if (document.palette[0].a != 0) return fail(error, "palette index 0 must be transparent");

    for (const Frame& frame : document.frames) {
        for (const auto& layer : frame.layers) {
            if (layer.size() != kLayerSize) return fail(error, "a layer has the wrong pixel count");
        }
    }

    // The sample limit covers all tracks together. Each accepted track leaves the sum within
    // kMaxTotalSamples, so the total stays bounded as it grows.
    std::uint64_t samplesBefore = 0;
    for (std::size_t i = 0; i < document.tracks.size(); ++i) {
        const AudioTrack& track = document.tracks[i];
        if (!validTrack(track, i, frameCount, samplesBefore)) return fail(error, "invalid audio track");
        if (!validTriggers(track, frameCount)) {
            return fail(error, "audio frame triggers must be sorted, unique and in range");
        }
        samplesBefore += track.samples.size();
    }

    error.clear();
    return true;
}

}  // namespace dulk
