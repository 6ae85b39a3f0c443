// The text-entry dialog: typing, its drawing and the commit of each kind of text.
#include "app/text_entry.h"

#include <SDL.h>

#include <fstream>

#include "app/app.h"
#include "app/colors.h"
#include "app/dialog_frame.h"
#include "app/util.h"
#include "base/paths.h"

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
        if (!good || code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) break;
        i += length;
    }
    return i;
}

void appendToEntry(std::string& buffer, const std::string& text) {
    if (buffer.size() >= kEntryLimit) return;
    buffer += utf8BytePrefix(text.substr(0, validUtf8Length(text)), kEntryLimit - buffer.size());
}

void pasteIntoEntry(std::string& buffer, const std::string& clipboard) {
    std::string text;
    for (const char c : clipboard) {
        if (c != '\n' && c != '\r') text += c;
    }
    appendToEntry(buffer, text);
}

void eraseLastCharacter(std::string& buffer) {
    if (buffer.empty()) return;
    std::size_t cut = buffer.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(buffer[cut]) & 0xC0) == 0x80) --cut;
    buffer.resize(cut);
}

std::string nicknameFrom(const std::string& text) { return utf8Prefix(text, 24); }

namespace {

bool isBrandingName(TextEntryKind kind) {
    return kind == TextEntryKind::AppName || kind == TextEntryKind::SingularNoteName ||
           kind == TextEntryKind::PluralNoteName;
}

// Cancel: a name entry goes back to the Custom Branding dialog, any other entry just closes.
void cancelEntry(App& app) {
    const bool backToBranding = isBrandingName(app.textEntry.kind);
    app.textEntry.kind = TextEntryKind::None;
    app.modal = backToBranding ? Modal::CustomBranding : Modal::None;
    SDL_StopTextInput();
}

}  // namespace

void App::textEntryInput(const char* typed) { appendToEntry(textEntry.text, typed); }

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
                pasteIntoEntry(textEntry.text, clip);
                SDL_free(clip);
            }
        }
    }
}

void App::renderTextEntry(int x, int y, int w, int) {
    modalTitle(modalTitleText(Modal::TextEntry, textEntry.kind), x, y, w);
    rounded(x + 44, y + 118, w - 88, 64, 12, LIGHT);
    // The caret is a drawn bar right after the text, so no font needs a glyph for it.
    const std::string shown = brandString(textEntry.text);
    rawText(shown, x + 60, y + 132, 21, INK, false);
    const SDL_Point typed = textSize(shown, 21);
    const int lineHeight = textSize("Ag", 21).y;
    fill(x + 60 - 3 + typed.x + 2, y + 132 + 1 + lineHeight / 10, 2, lineHeight - lineHeight / 5, INK);
    if (textEntry.kind == TextEntryKind::GalleryConnectionCode &&
        pill("Get a connection code", {x + 171, y + 319, 278, 47}, false, 17, "button_on")) {
        openGalleryConnectionsPage();
    }
    if (pill("Cancel", {x + 92, y + 244, 160, 48}, false, 19, "button_on")) {
        cancelEntry(*this);
        return;
    }
    if (pill("Done", {x + 365, y + 244, 160, 48}, false, 19, "button_on")) applyText();
}

void App::applyText() {
    SDL_StopTextInput();
    const TextEntryKind kind = textEntry.kind;
    const std::string t = utf8BytePrefix(textEntry.text, kind == TextEntryKind::GalleryBio ? 200 : kEntryLimit);

    switch (kind) {
    case TextEntryKind::Title:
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
        std::ofstream out(base::join(dataDir, "nickname.txt"), std::ios::trunc);
        out << name << '\n';
        out.flush();
        if (!out) setToast("Could not save your nickname.");
        else user.nickname = name;
        break;
    }
    case TextEntryKind::AppName:
    case TextEntryKind::SingularNoteName:
    case TextEntryKind::PluralNoteName:
        // A refused name stays in its entry, to be mended.
        if (!commitBrandingName(kind, t)) {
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
