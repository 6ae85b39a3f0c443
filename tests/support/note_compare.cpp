/*
 * Compares two notes part by part and names the first part that differs, so a failed test can
 * print where a round trip went wrong. Metadata comes first, then identities, palette, frames and
 * tracks. An empty result speaks just for the fields listed here: a field added to the model goes
 * unnoticed until it is added here too.
 */
#include "support/note_compare.h"

#include <cstring>

namespace testsupport {

namespace {

bool sameIdentity(const dulk::PublicIdentity& a, const dulk::PublicIdentity& b) {
    return a.publicKey == b.publicKey && a.deviceTag == b.deviceTag;
}

}  // namespace

std::string firstDifference(const dulk::Document& a, const dulk::Document& b) {
    const dulk::Metadata& x = a.metadata;
    const dulk::Metadata& y = b.metadata;
// Leaves firstDifference at the first unequal field with the field's own name as text: different
// titles return "title".
#define SAME(field) \
    if (!(x.field == y.field)) return #field;
    SAME(title) SAME(description) SAME(authorName) SAME(originalAuthorName) SAME(editorName)
    SAME(authorId) SAME(originalAuthorId) SAME(editorId) SAME(noteId) SAME(rootId) SAME(parentId)
    SAME(createdAt) SAME(modifiedAt) SAME(coverFrame) SAME(fps) SAME(speed) SAME(locked) SAME(allowSpinoffs)
    SAME(musicAttachedToSpeed) SAME(loop)
#undef SAME
    if (!sameIdentity(x.authorIdentity, y.authorIdentity)) return "authorIdentity";
    if (!sameIdentity(x.originalAuthorIdentity, y.originalAuthorIdentity)) return "originalAuthorIdentity";
    if (!sameIdentity(x.editorIdentity, y.editorIdentity)) return "editorIdentity";
    if (std::memcmp(a.palette.data(), b.palette.data(), sizeof a.palette) != 0) return "palette";
    // Equal counts must be settled first, because the loop indexes both notes by the size of a.
    // Indexes in the message start at 0, so the second frame's third layer is "frame 1 layer 2".
    if (a.frames.size() != b.frames.size()) return "frame count";
    for (std::size_t f = 0; f < a.frames.size(); ++f)
        for (int l = 0; l < 4; ++l)
            if (a.frames[f].layers[l] != b.frames[f].layers[l])
                return "frame " + std::to_string(f) + " layer " + std::to_string(l);
    if (a.tracks.size() != b.tracks.size()) return "track count";
    for (std::size_t t = 0; t < a.tracks.size(); ++t) {
        const dulk::AudioTrack& p = a.tracks[t];
        const dulk::AudioTrack& q = b.tracks[t];
        // The message gives the track's index but not the field. The samples are compared last,
        // after the shorter fields have matched.
        if (p.name != q.name || p.sampleRate != q.sampleRate || p.channels != q.channels ||
            p.recordedFps != q.recordedFps || p.recordedSpeed != q.recordedSpeed || p.triggers != q.triggers ||
            p.samples != q.samples)
            return "track " + std::to_string(t);
    }
    return "";
}

}  // namespace testsupport
