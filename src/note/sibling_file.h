// Streaming a file through a temporary sibling (named by temporarySavePath, like commitBytes does):
// only a completely written, synced file is renamed onto the target, so a failed or interrupted write
// leaves whatever the target held before. The exporters stream through it because they write, seek
// and patch as they go; commitBytes is the same create, write and commit over bytes already in memory.
//
// A writer holds an exclusive flock on its temporary file from creation until it is renamed or
// removed. The kernel drops the lock when the process dies, so a temporary file nobody holds is the
// leftover of a killed run and removeAbandonedTemporary may delete it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace dulk {

class SiblingFile {
public:
    SiblingFile() = default;
    SiblingFile(const SiblingFile&) = delete;
    SiblingFile& operator=(const SiblingFile&) = delete;
    ~SiblingFile();  // an uncommitted temporary file is removed

    // Creates a new temporary sibling of a non-empty target; false when it cannot be created.
    bool create(const std::string& target);
    // Failures are sticky: once a write or seek fails, good() stays false and commit() fails.
    bool write(const void* data, std::size_t length);
    // Hands what is buffered to the system, so that a full disk shows here rather than at finish().
    bool flush();
    bool seek(std::uint64_t offset);
    bool seekToEnd();
    std::uint64_t position();
    bool good() const { return file_ != nullptr && good_; }

    // Flushes, syncs and closes the temporary file; false (temporary file removed) on any failure.
    bool finish();
    // Renames the finished temporary file onto the target; false (temporary file removed) when it fails.
    bool replaceTarget();
    // finish() then replaceTarget().
    bool commit() { return finish() && replaceTarget(); }
    // Closes and removes the temporary file, leaving the target untouched.
    void discard();

    const std::string& temporaryPath() const { return temporary_; }

private:
    void release();

    std::FILE* file_ = nullptr;
    int lock_ = -1;  // a second descriptor of the temporary file, keeping its flock past fclose
    bool good_ = false;
    bool finished_ = false;
    std::string target_;
    std::string temporary_;
};

// The target name of a temporary sibling's name: for "X.tmp-<clock>-<sequence>" (the clock may carry a
// leading "-", both parts decimal digits) it is "X"; empty for any other name.
std::string temporarySaveTarget(std::string_view name);

// Deletes the temporary file at path when no writer holds it; false when it is held, is not a regular
// file, or cannot be removed. Only for names temporarySaveTarget accepts.
bool removeAbandonedTemporary(const std::string& path);

}  // namespace dulk
