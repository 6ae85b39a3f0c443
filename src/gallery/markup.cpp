/*
 * Checks a page document and copies its text into a Page. parse wraps parseInto, which screens the
 * raw bytes, lets tinyxml2 build the tree, checks the html, head and body shape, and then runs
 * readHead and readBody over one working Page. Both readers add to the same button list through
 * button, so head links come before body anchors and share one limit. A false from any step ends
 * the parse, and the caller's page is assigned only after the last check.
 */
#include "gallery/markup.h"

#include <cstring>
#include <new>
#include <utility>

#include <tinyxml2.h>

#include "base/text.h"

namespace gallery_page {
namespace {

// The text limits count bytes, as strlen does: 64 bytes hold 64 ASCII letters but only 21
// three-byte UTF-8 characters.
constexpr std::size_t kMaxDocument = 16384;
constexpr std::size_t kMaxTitle = 64;
constexpr std::size_t kMaxHeading = 64;
constexpr std::size_t kMaxCreatorName = 192;
constexpr std::size_t kMaxParagraph = 120;
constexpr std::size_t kMaxLabel = 48;
constexpr std::size_t kMaxParagraphs = 3;
constexpr std::size_t kMaxButtons = 8;
constexpr std::size_t kMaxSlug = 40;

// Slugs are placed in request paths and queries without escaping, so "/", ".", "%", "&" and
// capitals must stay out.
bool validSlug(std::string_view slug) {
    if (slug.empty() || slug.size() > kMaxSlug) return false;
    for (const char c : slug) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    }
    return true;
}

// Null stands for a missing attribute or an element without text, so callers can pass tinyxml2
// results straight in and get the presence check too.
bool text(const char* value, std::size_t maximum) {
    if (value == nullptr) return false;
    const std::size_t length = std::strlen(value);
    if (length == 0 || length > maximum) return false;
    for (std::size_t i = 0; i < length; ++i) {
        // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and
        // would fail as control characters.
        const auto c = static_cast<unsigned char>(value[i]);
        if (c < 32 || c == 127) return false;
    }
    return true;
}

// "/gallery/home" passes; "/gallery/" leaves an empty slug and "/gallery/a/b" has a slash in it,
// so both fail. App::activateGalleryButton relies on this closed set when it treats the last
// remaining form as a page path.
bool validTarget(std::string_view target) {
    constexpr std::string_view kFixed[] = {"tamberlino:latest", "tamberlino:popular", "tamberlino:profile",
                                           "tamberlino:link"};
    for (const std::string_view fixed : kFixed) {
        if (target == fixed) return true;
    }
    constexpr std::string_view kPagePrefix = "/gallery/";
    constexpr std::string_view kChannelPrefix = "tamberlino:channel/";
    if (target.starts_with(kPagePrefix)) return validSlug(target.substr(kPagePrefix.size()));
    if (target.starts_with(kChannelPrefix)) return validSlug(target.substr(kChannelPrefix.size()));
    return false;
}

bool button(Page& page, const char* label, const char* target) {
    if (label == nullptr || target == nullptr) return false;
    if (!text(label, kMaxLabel) || !validTarget(target)) return false;
    // A ninth button is not dropped quietly: the false makes the reader reject the page.
    if (page.buttons.size() >= kMaxButtons) return false;
    page.buttons.push_back({label, target});
    return true;
}

bool attributeIs(const tinyxml2::XMLElement& element, const char* name, const char* value) {
    const char* actual = element.Attribute(name);
    return actual != nullptr && std::strcmp(actual, value) == 0;
}

bool themeColor(const char* content, std::uint32_t& color) {
    if (content == nullptr || std::strlen(content) != 7 || content[0] != '#') return false;
    std::uint32_t value = 0;
    for (int i = 1; i < 7; ++i) {
        const int digit = base::hexValue(content[i]);
        if (digit < 0) return false;
        // Each digit moves the earlier ones up four bits, so "#56A629" gives 0x5, 0x56, 0x56A and
        // at last 0x56A629, with red in the highest byte.
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    color = value;
    return true;
}

bool named(const tinyxml2::XMLElement& element, const char* name) { return std::strcmp(element.Name(), name) == 0; }

bool readHead(const tinyxml2::XMLElement& head, Page& page) {
    bool haveTitle = false;
    bool haveCreator = false;
    for (const auto* child = head.FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
        // GetText gives only an element's leading text, so nested markup would be lost without
        // notice; it is refused instead.
        if (child->FirstChildElement() != nullptr) return false;
        if (named(*child, "title")) {
            if (haveTitle || !text(child->GetText(), kMaxTitle)) return false;
            page.title = child->GetText();
            haveTitle = true;
        } else if (named(*child, "meta") && attributeIs(*child, "name", "theme-color")) {
            // A second title or creator name fails, but a repeated theme colour is accepted and
            // the later one wins.
            if (!themeColor(child->Attribute("content"), page.themeColor)) return false;
        } else if (named(*child, "meta") && attributeIs(*child, "name", "creator-name")) {
            const char* content = child->Attribute("content");
            if (haveCreator || !text(content, kMaxCreatorName)) return false;
            page.creatorName = content;
            haveCreator = true;
        } else if (named(*child, "link") && attributeIs(*child, "rel", "button")) {
            if (!button(page, child->Attribute("data-label"), child->Attribute("href"))) return false;
        } else {
            return false;
        }
    }
    return true;
}

// Paragraphs and buttons go to separate lists, so the order in which the body mixes them is not
// kept. An element without text, such as an empty p, fails.
bool readBody(const tinyxml2::XMLElement& body, Page& page) {
    bool haveHeading = false;
    for (const auto* child = body.FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
        const char* content = child->GetText();
        if (child->FirstChildElement() != nullptr || content == nullptr) return false;
        if (named(*child, "h1")) {
            if (haveHeading || !text(content, kMaxHeading)) return false;
            page.heading = content;
            haveHeading = true;
        } else if (named(*child, "p")) {
            if (page.paragraphs.size() >= kMaxParagraphs || !text(content, kMaxParagraph)) return false;
            page.paragraphs.emplace_back(content);
        } else if (named(*child, "a")) {
            if (!button(page, content, child->Attribute("href"))) return false;
        } else {
            return false;
        }
    }
    return true;
}

bool parseInto(std::string_view document, Page& page) {
    if (document.empty() || document.size() > kMaxDocument) return false;
    // The text is later handled as C strings, where a NUL would hide whatever follows it.
    if (document.find('\0') != std::string_view::npos) return false;
    // Comments, document types and character data sections are all outside the subset.
    if (document.find("<!") != std::string_view::npos) return false;

    // Entities are decoded and whitespace runs collapsed before the length checks, so "&amp;"
    // counts as one byte and a line break inside a paragraph becomes a space.
    tinyxml2::XMLDocument xml(true, tinyxml2::COLLAPSE_WHITESPACE);
    if (xml.Parse(document.data(), document.size()) != tinyxml2::XML_SUCCESS) return false;

    const tinyxml2::XMLElement* root = xml.RootElement();
    if (root == nullptr || !named(*root, "html") || !attributeIs(*root, "data-tamberlino", "1")) return false;
    // tinyxml2 accepts several top-level elements, so a second root has to be ruled out here.
    if (root->NextSiblingElement() != nullptr) return false;

    const tinyxml2::XMLElement* head = root->FirstChildElement();
    const tinyxml2::XMLElement* body = head != nullptr ? head->NextSiblingElement() : nullptr;
    if (head == nullptr || body == nullptr || body->NextSiblingElement() != nullptr) return false;
    if (!named(*head, "head") || !named(*body, "body")) return false;

    Page working;
    if (!readHead(*head, working) || !readBody(*body, working)) return false;
    // readHead also succeeds on a head without a title, so the title's presence is checked here,
    // before it can stand in for a missing h1.
    if (working.title.empty()) return false;
    if (working.heading.empty()) working.heading = working.title;

    page = std::move(working);
    return true;
}

}  // namespace

// Running out of memory counts as a rejected page. The strings and vectors grow in the working
// copy, so the caller's page is still intact then.
bool parse(std::string_view document, Page& page) {
    try {
        return parseInto(document, page);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace gallery_page
