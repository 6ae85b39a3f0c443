// Writes a whole file so that a crash or a full disk leaves either the old content or the new one
// under the target name, never a partial file. Used for notes, imports and exports alike.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "note/sibling_file.h"

namespace dulk {

// Replaces the file at path (UTF-8) with exactly bytes. On failure the target is unchanged and no
// temporary file is left behind; error holds "empty save path", "could not create temporary save
// file", "could not write complete temporary save file" or "could not replace save file".
bool commitBytes(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error);
// commitBytes for content that is streamed rather than held in one buffer: write puts every byte into
// the temporary file (and may fail); the same steps, results and messages.
bool commitStream(const std::string& path, const std::function<bool(SiblingFile&)>& write, std::string& error);

// The temporary sibling the next commit to path would use: path, ".tmp-", the steady clock in
// nanoseconds, "-" and a process-wide sequence number. Each call takes a new sequence number.
std::string temporarySavePath(const std::string& path);

}  // namespace dulk
