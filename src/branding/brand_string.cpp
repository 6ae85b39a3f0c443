// The product words in every drawn text, replaced by the configured names.
#include "app/app.h"

namespace {

// Bytes of 0x80 and above are not word bytes, nor is the underscore, so a product word touching an
// accented UTF-8 letter still counts as whole.
bool isWordByte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Replaces whole-word occurrences left to right; a replacement is never searched again.
void replaceWords(std::string& text, const std::string& word, const std::string& replacement) {
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t at = text.find(word, from);
        if (at == std::string::npos) return;
        const std::size_t end = at + word.size();
        const bool wholeBefore = at == 0 || !isWordByte(text[at - 1]);
        const bool wholeAfter = end >= text.size() || !isWordByte(text[end]);
        if (wholeBefore && wholeAfter) {
            text.replace(at, word.size(), replacement);
            // Going on behind the replacement ends the loop even when the new name contains the
            // word it replaces.
            from = at + replacement.size();
        } else {
            from = end;
        }
    }
}

}  // namespace

std::string App::brandString(const std::string& text) const {
    // The configured app name is drawn as it stands, even when it contains one of the product
    // words.
    if (text == branding.appName) return text;
    std::string result = text;
    // The two-word names go first: "Tamberlino" is a whole word inside "Tamberlino Studio" and
    // would otherwise be replaced there, leaving "Studio" behind.
    replaceWords(result, "Tamberlino Studio", branding.appName);
    replaceWords(result, "tamberlino studio", branding.appName);
    replaceWords(result, "Tamberlinos", branding.notesWord);
    replaceWords(result, "Tamberlino", branding.noteWord);
    replaceWords(result, "tamberlinos", branding.notesWord);
    replaceWords(result, "tamberlino", branding.noteWord);
    return result;
}
