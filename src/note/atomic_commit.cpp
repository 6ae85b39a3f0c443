/*
 * Commits content through a sibling file in a fixed order (create, write, finish, replace); the
 * first step to fail ends the commit and picks the message.
 */
#include "note/atomic_commit.h"

#include <atomic>
#include <chrono>

namespace dulk {

namespace {

// Atomic because saves on several threads may draw numbers at once; it separates names made within
// the same clock reading.
std::atomic<std::uint64_t> sequence{0};

}  // namespace

std::string temporarySavePath(const std::string& path) {
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count();
    // fetch_add returns the value before the increment, so a process's first path ends in "-0" and
    // its second in "-1".
    const std::uint64_t number = sequence.fetch_add(1);
    return path + ".tmp-" + std::to_string(now) + "-" + std::to_string(number);
}

bool commitStream(const std::string& path, const std::function<bool(SiblingFile&)>& write, std::string& error) {
    if (path.empty()) {
        error = "empty save path";
        return false;
    }
    SiblingFile file;
    if (!file.create(path)) {
        error = "could not create temporary save file";
        return false;
    }
    // Every failure below removes the temporary file and leaves the target as it was.
    if (!write(file) || !file.finish()) {
        // When write itself returns false, finish is not called.
        error = "could not write complete temporary save file";
        return false;
    }
    if (!file.replaceTarget()) {
        error = "could not replace save file";
        return false;
    }
    error.clear();
    return true;
}

bool commitBytes(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
    // Capturing bytes by reference is enough, since commitStream calls the function before it
    // returns.
    return commitStream(path, [&bytes](SiblingFile& file) { return file.write(bytes.data(), bytes.size()); }, error);
}

}  // namespace dulk
