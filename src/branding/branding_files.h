// The branding files of the data folder and their one owner: "branding.ini" (the three names, one a
// line), the installed title logo "branding-logo.png", the eight busy-indicator frames, the portal's
// pending forms and the import's staging file. Start-up, the name entries, Import Branding, the
// portal and the portal pick-up all read and write them through these functions; every write
// replaces its file through a temporary sibling (files.h), so a failed write leaves the old file.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "branding/files.h"
#include "branding/name_rule.h"

struct BrandingState;

namespace branding {

inline constexpr int kFrameCount = 8;
inline constexpr std::uint64_t kMinLogoFileBytes = 8;  // the smallest file the logo loader reads

std::string namesFile(const std::string& dataDir);                // "branding.ini"
std::string logoFile(const std::string& dataDir);                 // "branding-logo.png"
std::string frameFile(const std::string& dataDir, int index);     // "branding-loading<i>.png"
std::string pendingLogoFile(const std::string& dataDir);          // "branding-logo.pending"
std::string pendingFrameFile(const std::string& dataDir, int index);  // "branding-loading<i>.pending"
std::string importStagingFile(const std::string& dataDir);        // "branding-logo.import"

// ---- "branding.ini"

// Up to the first three lines, split at line feeds only (a carriage return stays part of its
// line), not checked; a last line without its line feed counts when it is not empty. False, with
// no lines, when the file cannot be opened.
bool readNameLines(const std::string& dataDir, std::vector<std::string>& lines);

// Start-up's rule: each line that was read and has an allowed length (1 to 40 bytes, then 1 to 24
// and 1 to 24) replaces its name; the others keep what state holds.
void takeStartupNames(const std::vector<std::string>& lines, BrandingState& state);

// The pick-up's rule: all three lines read, each of an allowed length.
bool namesComplete(const std::vector<std::string>& lines, Names& names);

// Rewrites "branding.ini" whole with the three names, each followed by a line feed. The caller has
// checked them (name_rule.h), so the file always keeps exactly three lines.
FileWrite writeNames(const std::string& dataDir, const Names& names);

// ---- the title logo

// Installs bytes as "branding-logo.png"; check sees the written file before it replaces the old one.
FileWrite writeLogo(const std::string& dataDir, std::string_view bytes, const WrittenCheck& check = {});
// Renames the import's staging file onto "branding-logo.png"; false leaves the old logo.
bool installStagedLogo(const std::string& dataDir);
// Removes "branding-logo.png"; a missing file is no error.
bool removeLogo(const std::string& dataDir);
// True when path names the installed logo file itself (the same file, by whatever path).
bool isInstalledLogo(const std::string& dataDir, const std::string& path);

FileWrite stageImportLogo(const std::string& dataDir, std::string_view bytes);
void removeImportStaging(const std::string& dataDir);

// ---- the busy-indicator frames

// Installs all eight frame files as one: check sees each written file before any old frame is
// replaced, so either all eight are new or all stay as they were.
FileWrite writeFrames(const std::string& dataDir, const std::array<std::string, kFrameCount>& frames,
                      const std::function<bool(int index, const std::string& written)>& check);

// ---- the portal's pending forms

FileWrite writePendingLogo(const std::string& dataDir, std::string_view bytes);
FileWrite writePendingFrame(const std::string& dataDir, int index, std::string_view bytes);
void removePendingLogo(const std::string& dataDir);
void removePendingFrame(const std::string& dataDir, int index);

}  // namespace branding
