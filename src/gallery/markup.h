// The gallery's page markup: a strict XHTML subset read into a small page model that the
// application draws with its own widgets. Anything outside the subset rejects the whole page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gallery_page {

struct Button {
    std::string label;
    std::string target;
};

struct Page {
    std::string title;
    std::string heading;
    std::string creatorName;
    std::vector<std::string> paragraphs;
    std::vector<Button> buttons;
    std::uint32_t themeColor = 0x56A629;
};

// Replaces `page` as a whole on success; leaves it exactly as it was on failure.
bool parse(std::string_view document, Page& page);

}  // namespace gallery_page
