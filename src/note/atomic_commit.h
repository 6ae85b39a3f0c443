// Writes a whole file so that a crash or a full disk leaves either the old content or the new one
// under the target name, never a partial file. Used for notes, imports and exports alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dulk {

// Replaces the file at path (UTF-8) with exactly bytes. On failure the target is unchanged and no
// temporary file is left behind; error holds "empty save path", "could not create temporary save
// file", "could not write complete temporary save file" or "could not replace save file".
bool commitBytes(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error);

// The temporary sibling the next commit to path would use: path, ".tmp-", the steady clock in
// nanoseconds, "-" and a process-wide sequence number. Each call takes a new sequence number.
std::string temporarySavePath(const std::string& path);

}  // namespace dulk
