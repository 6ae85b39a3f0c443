// Spin-offs: a new note made from an existing one, keeping its content and lineage root.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "note/model.h"

namespace dulk {

// Makes `child` a spin-off of `parent` by `makerName` (`makerWkid`) with the new note WKID `newNoteWkid`,
// created at `createdAt`. The maker becomes author and editor, with no public identity yet; the caller
// stamps one. False leaves `child` untouched and says why in `error`.
bool createSpinoff(const Document& parent, std::string_view makerName, std::string_view makerWkid,
                   std::string_view newNoteWkid, std::uint64_t createdAt, Document& child, std::string& error);

}  // namespace dulk
