// The portal's one page: self-contained (inline style and script, the font from /assets/font),
// it pairs with the code, polls the session, saves the names with an optional logo and loading
// animation, and exports and imports the branding bundle.
#pragma once

#include <string>
#include <string_view>

namespace branding::portal {

// The page with the three names as the initial values of its fields. The template is complete
// before the names go in, and they go in in one pass, so nothing in a name is read again as markup
// or as a placeholder.
std::string page(std::string_view app, std::string_view singular, std::string_view plural);

}  // namespace branding::portal
