// The text-entry dialog: typing, its drawing and the commit of each kind of text.
#include "app/text_entry.h"

#include <SDL.h>

#include <algorithm>

#include "app/app.h"
#include "app/colors.h"
#include "app/dialog_frame.h"
#include "app/util.h"
#include "base/paths.h"
#include "base/utf8.h"
#include "note/atomic_commit.h"

// Runs the text-entry dialog from opening to storing the result. Typed and pasted text both pass
// through appendToEntry, which takes the leading valid UTF-8, the byte count returned here,
// refuses control characters and cuts at the limit for the entry's kind. Enter and Done lead to
// applyText, which stores the text by kind and closes the dialog unless it must be mended. The
// kind also decides where closing leads: branding names return to their own dialog. SDL text input
// is started on opening and has to be stopped on the way out.
std::size_t validUtf8Length(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t lowest = 0;
        std::uint32_t code = 0;
        if (lead == 0) {
            break;
        } else if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            lowest = 0x80;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            lowest = 0x800;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            lowest = 0x10000;
            code = lead & 0x07;
        } else {
            break;
        }
        // A sequence cut off by the end of the text is left out whole.
        if (i + length > text.size()) break;
        bool good = true;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                good = false;
                break;
            }
            code = (code << 6) | (next & 0x3F);
        }
        // `lowest` rejects overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must
        // reach. Surrogates and codes past 0x10FFFF are no characters either.
        if (!good || code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) break;
        i += length;
    }
    return i;
}

// The second member chooses the unit: true counts characters, false bytes. The 200 recurs in
// applyText and the 24 in nicknameFrom and readNickname, so they have to change together.
EntryLimit entryLimit(TextEntryKind kind) {
    switch (kind) {
    case TextEntryKind::GalleryBio: return {200, false};
    case TextEntryKind::Nickname: return {24, true};
    case TextEntryKind::AppName: return {branding::kMaxAppNameBytes, false};
    case TextEntryKind::SingularNoteName:
    case TextEntryKind::PluralNoteName: return {branding::kMaxNoteWordBytes, false};
    default: return {};
    }
}

std::size_t entryLength(const std::string& text, EntryLimit limit) {
    if (!limit.characters) return text.size();
    std::size_t count = 0;
    for (const char c : text) {
        // Continuation bytes are skipped, so "é" (C3 A9) counts once here but as 2 in bytes.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

std::string entryCounterText(const std::string& text, EntryLimit limit) {
    const std::size_t length = entryLength(text, limit);
    const std::string counter =
        std::to_string(length) + " / " + std::to_string(limit.most) + (limit.characters ? " characters" : " bytes");
    // Tests for at least the limit, since an entry may open with text that is already longer.
    return length >= limit.most ? "Limit reached \xC2\xB7 " + counter : counter;
}

EntryInput appendToEntry(std::string& buffer, const std::string& text, EntryLimit limit) {
    const std::string valid = text.substr(0, validUtf8Length(text));
    // Checked before the room that is left, so a control character is reported even when the entry
    // is full. The buffer stays as it was.
    if (base::hasControlCharacter(valid)) return EntryInput::Refused;
    const std::size_t used = entryLength(buffer, limit);
    // Also keeps the unsigned subtraction below from wrapping when the buffer is over its limit.
    if (used >= limit.most) return EntryInput::Taken;
    // What does not fit is dropped without a refusal: a nickname of 22 characters takes just "ab"
    // from "abcd".
    buffer += limit.characters ? utf8Prefix(valid, limit.most - used) : utf8BytePrefix(valid, limit.most - used);
    return EntryInput::Taken;
}

EntryInput pasteIntoEntry(std::string& buffer, const std::string& clipboard, EntryLimit limit) {
    std::string text;
    for (const char c : clipboard) {
        // Line breaks vanish without a space in their place: "ab\ncd" is pasted as "abcd".
        // Anything else that counts as a control character refuses the whole paste.
        if (c != '\n' && c != '\r') text += c;
    }
    return appendToEntry(buffer, text, limit);
}

// For "aé" the cut starts on A9, steps back to the lead byte C3 and leaves "a". It removes one
// code point, so a letter with a separate combining accent takes two presses.
void eraseLastCharacter(std::string& buffer) {
    if (buffer.empty()) return;
    std::size_t cut = buffer.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(buffer[cut]) & 0xC0) == 0x80) --cut;
    buffer.resize(cut);
}

// The same cut as readNickname makes, so a saved name is read back whole at the next start.
std::string nicknameFrom(const std::string& text) { return utf8Prefix(text, 24); }

// Text 300 wide with a caret of 2 in a room of 280 moves left by 22; text that fits does not move.
int entryScroll(int textWidth, int caretWidth, int room) { return std::max(0, textWidth + caretWidth - room); }

namespace {

bool isBrandingName(TextEntryKind kind) {
    return kind == TextEntryKind::AppName || kind == TextEntryKind::SingularNoteName ||
           kind == TextEntryKind::PluralNoteName;
}

// Cancel: a name entry goes back to the Custom Branding dialog, any other entry just closes.
void cancelEntry(App& app) {
    // Read before the kind is reset, because the next dialog depends on it.
    const bool backToBranding = isBrandingName(app.textEntry.kind);
    app.textEntry.kind = TextEntryKind::None;
    app.modal = backToBranding ? Modal::CustomBranding : Modal::None;
    SDL_StopTextInput();
}

}  // namespace

// The starting text is taken as it comes, neither checked nor cut; applyText looks for control
// characters later.
void App::openTextEntry(TextEntryKind kind, const std::string& text) {
    textEntry.kind = kind;
    textEntry.text = text;
    modal = Modal::TextEntry;
    SDL_StartTextInput();
}

void App::textEntryInput(const char* typed) {
    // A full entry is no refusal: it shows no toast, and the counter tells the user instead.
    if (appendToEntry(textEntry.text, typed, entryLimit(textEntry.kind)) == EntryInput::Refused)
        setToast(kControlCharacterMessage);
}

// Handles just the editing keys; the characters themselves arrive through textEntryInput. Editing
// happens at the end of the text, as there is no movable caret.
void App::textEntryKey(const SDL_KeyboardEvent& key) {
    const SDL_Keycode sym = key.keysym.sym;
    if (sym == SDLK_BACKSPACE) {
        eraseLastCharacter(textEntry.text);
    } else if (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) {
        applyText();
    } else if (sym == SDLK_ESCAPE) {
        // A name entry goes back to the Custom Branding dialog, as Cancel does.
        if (isBrandingName(textEntry.kind)) {
            cancelEntry(*this);
        } else {
            modal = Modal::None;
            SDL_StopTextInput();
        }
    } else if (sym == SDLK_v && (key.keysym.mod & (KMOD_LCTRL | KMOD_RCTRL)) != 0) {
        if (SDL_HasClipboardText() == SDL_TRUE) {
            char* clip = SDL_GetClipboardText();
            if (clip != nullptr) {
                if (pasteIntoEntry(textEntry.text, clip, entryLimit(textEntry.kind)) == EntryInput::Refused)
                    setToast(kControlCharacterMessage);
                // SDL allocates the clipboard text for the caller. pasteIntoEntry received a
                // std::string copy, so nothing still points into it.
                SDL_free(clip);
            }
        }
    }
}

void App::renderTextEntry(int x, int y, int w, int) {
    modalTitle(modalTitleText(Modal::TextEntry, textEntry.kind), x, y, w);
    const SDL_Rect field{x + 44, y + 118, w - 88, 64};
    rounded(field.x, field.y, field.w, field.h, 12, LIGHT);
    // The typed text is the user's own: drawn as written, clipped to the field and moved left so
    // that its end, where the caret is, stays in view. The caret is a drawn bar, so no font needs a
    // glyph for it.
    const SDL_Rect room{field.x + 12, field.y, field.w - 24, field.h};
    const std::string& typed = textEntry.text;
    const int typedWidth = textSize(typed, 21).x;
    constexpr int kCaretWidth = 2;
    const int textLeft = x + 60 - 3;  // where rawText puts the first glyph
    // The text starts 1 inside the room. For w = 600 the room is 488, and text 500 wide needs 1 +
    // 500 + 2 + 2 = 505, so it scrolls by 17 and the caret ends exactly at the room's right edge.
    const int scroll = entryScroll(textLeft - room.x + typedWidth + 2, kCaretWidth, room.w);
    const int lineHeight = textSize("Ag", 21).y;
    drawList.setClip(&room);
    // Passes x + 60 because rawText takes off the 3 that textLeft already leaves out.
    rawText(typed, x + 60 - scroll, y + 132, 21, INK, false);
    // The bar is inset by a tenth of the line height: for a height of 30 it starts 3 down and is
    // 24 tall.
    fill(textLeft + typedWidth + 2 - scroll, y + 132 + 1 + lineHeight / 10, kCaretWidth, lineHeight - lineHeight / 5,
         INK);
    // The counter lies below the field and would be cut away if the clip stayed set.
    drawList.setClip(nullptr);

    const EntryLimit limit = entryLimit(textEntry.kind);
    const bool full = entryLength(typed, limit) >= limit.most;
    const std::string counter = entryCounterText(typed, limit);
    const int counterWidth = textSize(counter, 16).x;
    rawText(counter, field.x + field.w - 8 - counterWidth, field.y + field.h + 8, 16, full ? ORANGE : GRAY, false);

    if (textEntry.kind == TextEntryKind::GalleryConnectionCode &&
        pill("Get a connection code", {x + 171, y + 319, 278, 47}, false, 17, "button_on")) {
        openGalleryConnectionsPage();
    }
    if (pill("Cancel", {x + 92, y + 244, 160, 48}, false, 19, "button_on")) {
        cancelEntry(*this);
        // The entry is closed by now, so Done must not be handled in the same pass.
        return;
    }
    if (pill("Done", {x + 365, y + 244, 160, 48}, false, 19, "button_on")) applyText();
}

void App::applyText() {
    const TextEntryKind kind = textEntry.kind;
    // An opener's text (a gallery note's title, an old nickname file) may hold what typing refuses:
    // the entry stays open to mend it. Branding names have their own rule, which names the field.
    if (!isBrandingName(kind) && base::hasControlCharacter(textEntry.text)) {
        // Returns before text input is stopped, so the user can go on typing.
        setToast(kControlCharacterMessage);
        return;
    }
    SDL_StopTextInput();
    const std::string t = utf8BytePrefix(textEntry.text, kind == TextEntryKind::GalleryBio ? 200 : kEntryLimit);

    switch (kind) {
    case TextEntryKind::Title:
        // An empty title is ignored and the old one stays, whereas an empty description is stored
        // and clears the old one.
        if (note.open && !t.empty()) {
            note.document.metadata.title = t;
            markDirty();
        }
        break;
    case TextEntryKind::Description:
        if (note.open) {
            note.document.metadata.description = t;
            markDirty();
        }
        break;
    case TextEntryKind::NewFolder: createLibraryFolder(t); break;
    case TextEntryKind::Comment:
        if (!t.empty()) {
            comments.draftText = t;
            screen = Screen::PostComment;
        }
        break;
    case TextEntryKind::GalleryBio: saveGalleryBio(t); break;
    case TextEntryKind::GalleryConnectionCode: linkGalleryAccount(t); break;
    case TextEntryKind::Nickname: {
        if (t.empty()) break;
        const std::string name = nicknameFrom(t);
        // Through a temporary sibling and a rename: a failed write leaves the old nickname whole.
        const std::string line = name + "\n";
        std::string error;
        // The name in memory changes only after the file is written, so the two do not drift
        // apart.
        if (!dulk::commitBytes(base::join(dataDir, "nickname.txt"), {line.begin(), line.end()}, error))
            setToast("Could not save your nickname.");
        else user.nickname = name;
        break;
    }
    case TextEntryKind::AppName:
    case TextEntryKind::SingularNoteName:
    case TextEntryKind::PluralNoteName:
        // A refused name stays in its entry, to be mended.
        if (!commitBrandingName(kind, t)) {
            // Text input was stopped above and must be started again for the entry to take typing.
            // Returning here keeps the text, the kind and the dialog.
            SDL_StartTextInput();
            return;
        }
        break;
    default: break;
    }

    textEntry.text.clear();
    modal = isBrandingName(kind) ? Modal::CustomBranding : Modal::None;
    textEntry.kind = TextEntryKind::None;
}
