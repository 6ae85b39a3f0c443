// Joining the parts of a file path.
#pragma once

#include <string>
#include <string_view>

namespace base {

// folder + "/" + name, always: nothing is dropped or merged.
std::string join(std::string_view folder, std::string_view name);

}  // namespace base
