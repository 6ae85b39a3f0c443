/*
 * Checks the parent in full and its permission to be copied before looking at the maker's data,
 * then works on a private copy of the parent. Only the metadata about the maker, lineage and dates
 * is rewritten; content, root and original author come along with the copy. The result must pass
 * validate again before it replaces the child, so each refusal leaves the child as it was.
 */
#include "note/spinoff.h"

#include <new>

#include "base/utf8.h"
#include "note/validate.h"

namespace dulk {

bool createSpinoff(const Document& parent, std::string_view makerName, std::string_view makerWkid,
                   std::string_view newNoteWkid, std::uint64_t createdAt, Document& child, std::string& error) {
    std::string reason;
    if (!validate(parent, reason)) {
        error = reason;
        return false;
    }
    const Metadata& from = parent.metadata;
    if (from.locked || !from.allowSpinoffs) {
        error = "this Tamberlino does not permit spin-offs";
        return false;
    }
    const bool nameOk = makerName.size() <= 128 && makerName.find('\0') == std::string_view::npos &&
                        base::validUtf8(makerName);
    if (!nameOk || !isValidWkid(makerWkid) || !isValidWkid(newNoteWkid) || sameId(newNoteWkid, from.noteId) ||
        sameId(newNoteWkid, from.rootId) || createdAt < from.createdAt) {
        error = "invalid spin-off identity or creation time";
        return false;
    }

    Document copy;
    try {
        copy = parent;
    } catch (const std::bad_alloc&) {
        error = "not enough memory for the spin-off";
        return false;
    }
    Metadata& m = copy.metadata;
    m.authorName = std::string(makerName);
    m.authorId = upperId(makerWkid);
    // The parent's identities must go along with its IDs: validate derives a WKID from an identity
    // that is present and would reject it beside the maker's ID.
    m.authorIdentity = PublicIdentity{};
    m.editorName = std::string(makerName);
    m.editorId = upperId(makerWkid);
    m.editorIdentity = PublicIdentity{};
    // The root stays as copied. If B is made from original A, and C from B, C has parent B but
    // root A.
    m.parentId = upperId(from.noteId);
    m.noteId = upperId(newNoteWkid);
    m.locked = false;
    m.createdAt = createdAt;
    m.modifiedAt = createdAt;

    // Valid by construction; checking anyway catches a copy that went wrong.
    if (!validate(copy, reason)) {
        error = reason;
        return false;
    }
    child = std::move(copy);
    error.clear();
    return true;
}

}  // namespace dulk
