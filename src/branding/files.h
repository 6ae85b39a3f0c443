// Whole-file reads and replacements of the branding code, with the stage that failed, so that each
// caller can give its own message for it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace branding {

// Where a replacement stopped. OpenFailed: the file could not be created, or a folder stands where
// it goes. WriteFailed: writing or flushing its bytes failed (a full disk). FinishFailed: the sync,
// the close or the rename failed. CheckFailed: the check refused the written file.
enum class FileWrite { Done, OpenFailed, WriteFailed, FinishFailed, CheckFailed };

// Looks at a finished temporary file (by its path) before it is renamed into place.
using WrittenCheck = std::function<bool(const std::string& written)>;

// Replaces the file through a temporary sibling that is renamed into place only once it is written,
// flushed, synced, closed and, when a check is given, accepted by it: a reader sees the old content
// or the complete new one, and any failure leaves the old file and no temporary one.
FileWrite replaceFile(const std::string& path, std::string_view bytes, const WrittenCheck& check = {});

// Replaces several files as one: every temporary sibling is written, finished and checked (check
// gets the index and the temporary path) before the first rename, so a failure of any of them
// leaves all the old files.
FileWrite replaceFiles(const std::vector<std::string>& paths, const std::vector<std::string_view>& contents,
                       const std::function<bool(std::size_t index, const std::string& written)>& check);

enum class FileRead { Done, OpenFailed, BadSize, ReadFailed };

// Reads a whole file of least to most bytes; bytes is untouched unless Done.
FileRead readWholeFile(const std::string& path, std::uint64_t least, std::uint64_t most, std::string& bytes);

}  // namespace branding
