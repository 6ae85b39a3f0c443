// Fuzzes the gallery's page markup reader: whatever the document, a page is either read whole within
// the subset's limits or left exactly as it was.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "gallery/markup.h"

namespace {

// 1..maximum bytes, no control byte: what the reader promises for every text it keeps.
bool shownText(const std::string& text, std::size_t maximum) {
    if (text.empty() || text.size() > maximum) return false;
    for (const char c : text) {
        // char may be signed: the UTF-8 byte 0xC3 would read as -61 and be refused as a control
        // byte.
        const auto b = static_cast<unsigned char>(c);
        if (b < 32 || b == 127) return false;
    }
    return true;
}

// Compares label and target pair by pair, so a changed order counts as a difference too.
bool sameButtons(const gallery_page::Page& a, const gallery_page::Page& b) {
    if (a.buttons.size() != b.buttons.size()) return false;
    for (std::size_t i = 0; i < a.buttons.size(); ++i) {
        if (a.buttons[i].label != b.buttons[i].label || a.buttons[i].target != b.buttons[i].target) return false;
    }
    return true;
}

}  // namespace

// Parses into a page that already holds values, so a refusal that cleared or half filled it shows
// up against the copy taken before. An accepted page is checked against the limits instead.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view document(reinterpret_cast<const char*>(data), size);
    gallery_page::Page page;
    page.title = "before";
    page.paragraphs = {"kept"};
    page.buttons = {{"Back", "tamberlino:latest"}};
    page.themeColor = 0x123456;
    const gallery_page::Page before = page;
    if (!gallery_page::parse(document, page)) {
        // heading and creatorName start out empty, so here the comparison catches text written
        // before the reader gave up.
        FUZZ_CHECK(page.title == before.title && page.heading == before.heading &&
                   page.creatorName == before.creatorName && page.paragraphs == before.paragraphs &&
                   sameButtons(page, before) && page.themeColor == before.themeColor);
        return 0;
    }
    // Limits are in bytes, not characters. Title and heading must be present, while the creator's
    // name may be missing.
    FUZZ_CHECK(shownText(page.title, 64) && shownText(page.heading, 64));
    FUZZ_CHECK(page.creatorName.empty() || shownText(page.creatorName, 192));
    FUZZ_CHECK(page.paragraphs.size() <= 3 && page.buttons.size() <= 8);
    for (const std::string& paragraph : page.paragraphs) FUZZ_CHECK(shownText(paragraph, 120));
    for (const gallery_page::Button& button : page.buttons) {
        FUZZ_CHECK(shownText(button.label, 48));
        const std::string& t = button.target;
        // A button may lead only to the program's own scheme or to a path under /gallery/; a full
        // web address breaks the promise.
        FUZZ_CHECK(t.starts_with("tamberlino:") || t.starts_with("/gallery/"));
    }
    // The colour must fit in 24 bits, with nothing in the top byte.
    FUZZ_CHECK(page.themeColor <= 0xFFFFFF);
    return 0;
}
