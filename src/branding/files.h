// Whole-file reads and replacements of the branding code, with the stage that failed, so that each
// caller can give its own message for it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace branding {

enum class FileWrite { Done, OpenFailed, WriteFailed, FinishFailed };

// Replaces the file through a temporary sibling that is renamed into place only once it is written,
// flushed, synced and closed: a reader sees the old content or the complete new one, and a failed
// write leaves the old file and no temporary one.
FileWrite replaceFile(const std::string& path, std::string_view bytes);

enum class FileRead { Done, OpenFailed, BadSize, ReadFailed };

// Reads a whole file of least to most bytes; bytes is untouched unless Done.
FileRead readWholeFile(const std::string& path, std::uint64_t least, std::uint64_t most, std::string& bytes);

}  // namespace branding
