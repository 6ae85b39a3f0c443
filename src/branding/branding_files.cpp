/*
 * Builds the path of each branding file from the data folder and does the reading, replacing,
 * renaming and removing there. Names travel as lines of one small file, always in the order app,
 * singular, plural, which the length table and both ways of accepting names rely on. Images pass
 * through as plain bytes; whether they are usable is left to the check a caller hands in.
 */
#include "branding/branding_files.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "branding/branding_state.h"
#include "branding/bundle.h"

namespace branding {

namespace {

std::string inFolder(const std::string& dataDir, const std::string& name) { return dataDir + "/" + name; }

bool allowedLength(const std::string& name, std::size_t most) { return !name.empty() && name.size() <= most; }

// Indexed by line number, so the order must match the lines of the names file: app name, singular,
// plural.
constexpr std::size_t kMostBytes[3] = {kMaxAppNameBytes, kMaxNoteWordBytes, kMaxNoteWordBytes};

}  // namespace

std::string namesFile(const std::string& dataDir) { return inFolder(dataDir, "branding.ini"); }
std::string logoFile(const std::string& dataDir) { return inFolder(dataDir, "branding-logo.png"); }
std::string frameFile(const std::string& dataDir, int index) {
    return inFolder(dataDir, "branding-loading" + std::to_string(index) + ".png");
}
std::string pendingLogoFile(const std::string& dataDir) { return inFolder(dataDir, "branding-logo.pending"); }
std::string pendingFrameFile(const std::string& dataDir, int index) {
    return inFolder(dataDir, "branding-loading" + std::to_string(index) + ".pending");
}
std::string importStagingFile(const std::string& dataDir) { return inFolder(dataDir, "branding-logo.import"); }

bool readNameLines(const std::string& dataDir, std::vector<std::string>& lines) {
    // Cleared before the file is opened, so a failed open cannot leave lines of an earlier call
    // behind.
    lines.clear();
    std::ifstream file(namesFile(dataDir), std::ios::binary);
    if (!file) return false;
    std::string line;
    while (lines.size() < 3 && std::getline(file, line)) lines.push_back(line);
    // True says only that the file could be opened: an empty or short file gives fewer than three
    // lines, so callers must look at the count.
    return true;
}

void takeStartupNames(const std::vector<std::string>& lines, BrandingState& state) {
    // The slots stand in the same order as the lines and kMostBytes, so one index serves all
    // three.
    std::string* slots[3] = {&state.appName, &state.noteWord, &state.notesWord};
    for (std::size_t i = 0; i < lines.size() && i < 3; ++i) {
        // Each line is judged alone: with an empty second line, the first and third are still
        // taken and the singular keeps its present value.
        if (allowedLength(lines[i], kMostBytes[i])) *slots[i] = lines[i];
    }
}

bool namesComplete(const std::vector<std::string>& lines, Names& names) {
    // Keeps the loop and the assignments below from indexing lines that were not read.
    if (lines.size() < 3) return false;
    for (std::size_t i = 0; i < 3; ++i) {
        if (!allowedLength(lines[i], kMostBytes[i])) return false;
    }
    // Assigned only after all three lines have passed, so names is untouched when the result is
    // false.
    names.app = lines[0];
    names.singular = lines[1];
    names.plural = lines[2];
    return true;
}

FileWrite writeNames(const std::string& dataDir, const Names& names) {
    return replaceFile(namesFile(dataDir), names.app + "\n" + names.singular + "\n" + names.plural + "\n");
}

FileWrite writeLogo(const std::string& dataDir, std::string_view bytes, const WrittenCheck& check) {
    return replaceFile(logoFile(dataDir), bytes, check);
}

bool installStagedLogo(const std::string& dataDir) {
    std::error_code error;
    // Both paths lie in the same folder, so the rename needs no copying. The error code form
    // reports a failure through the result instead of throwing.
    std::filesystem::rename(importStagingFile(dataDir), logoFile(dataDir), error);
    return !error;
}

bool removeLogo(const std::string& dataDir) {
    std::error_code error;
    std::filesystem::remove(logoFile(dataDir), error);
    // The result comes from the error code, not from remove's own return value, which is false for
    // a file that was not there.
    return !error;
}

bool isInstalledLogo(const std::string& dataDir, const std::string& path) {
    std::error_code error;
    // Compares the files themselves and not the spelling of the paths; a comparison that fails
    // counts as a different file.
    return std::filesystem::equivalent(path, logoFile(dataDir), error) && !error;
}

FileWrite stageImportLogo(const std::string& dataDir, std::string_view bytes) {
    return replaceFile(importStagingFile(dataDir), bytes);
}

// The result is ignored, so this can be called whether or not a staging file exists.
void removeImportStaging(const std::string& dataDir) { std::remove(importStagingFile(dataDir).c_str()); }

FileWrite writeFrames(const std::string& dataDir, const std::array<std::string, kFrameCount>& frames,
                      const std::function<bool(int index, const std::string& written)>& check) {
    std::vector<std::string> paths;
    // Views into frames, not copies; they stay valid because the caller's array outlives this
    // call. Paths and contents must keep the same order, as they are matched by index.
    std::vector<std::string_view> contents;
    for (int i = 0; i < kFrameCount; ++i) {
        paths.push_back(frameFile(dataDir, i));
        contents.emplace_back(frames[static_cast<std::size_t>(i)]);
    }
    return replaceFiles(paths, contents, [&check](std::size_t index, const std::string& written) {
        // An empty check accepts every frame; calling an empty std::function would throw.
        return !check || check(static_cast<int>(index), written);
    });
}

FileWrite writePendingLogo(const std::string& dataDir, std::string_view bytes) {
    return replaceFile(pendingLogoFile(dataDir), bytes);
}

FileWrite writePendingFrame(const std::string& dataDir, int index, std::string_view bytes) {
    return replaceFile(pendingFrameFile(dataDir, index), bytes);
}

void removePendingLogo(const std::string& dataDir) { std::remove(pendingLogoFile(dataDir).c_str()); }

void removePendingFrame(const std::string& dataDir, int index) {
    std::remove(pendingFrameFile(dataDir, index).c_str());
}

}  // namespace branding
