// The form handling of the portal's routes, kept apart so that it can be checked without a socket.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace branding::portal {

// Form decoding: "+" is a space; "%" and the two characters after it become one byte (their value
// read as a hexadecimal number, leniently: no digits give 0); anything else is copied.
std::string decode(std::string_view text);

// The fields of a form body: parts split at "&", name and value at the first "=", both decoded.
// Parts without "=" are skipped; a repeated name keeps its last value.
std::map<std::string, std::string> fields(std::string_view body);

}  // namespace branding::portal
