// The release check's reading of the release service's reply: the tag, the version parts and the
// verdict against the built-in version. Pure; no general JSON parser is used.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace release_check {

// The release query's path and the release page's path before the tag.
inline constexpr char kQueryPath[] = "/git/api/v1/repos/tobrenk/tamberlino/releases/latest";
inline constexpr char kPagePath[] = "/git/tobrenk/tamberlino/releases/tag/";
// Bounds of the query: the whole exchange and the reply.
inline constexpr long kDeadlineMs = 20000;
inline constexpr std::size_t kMaxReply = 1048576;

// The string value of the first "tag_name" key; empty when there is none, when it is not a string,
// when it uses an escape other than \" \\ \/ \n \r \t, or when the body ends inside it.
std::string readTag(std::string_view body);

// "Ver " or a leading V/v dropped, then decimal parts separated by "."; each part non-empty and
// within 32 bits. False (parts untouched) otherwise.
bool versionParts(const std::string& text, std::vector<std::uint32_t>& parts);

enum class Verdict { Unreadable, UpToDate, Newer };

struct Outcome {
    Verdict verdict = Verdict::Unreadable;
    std::string latestVersion;  // the tag without "Ver-", for a newer release
    std::string tag;
};

// The verdict on a release reply: Unreadable when no tag can be read at all (a failure, never "up
// to date"); UpToDate for a tag of another form, a release without assetName, or a version that is
// not newer than current; Newer otherwise.
Outcome judge(std::string_view body, const std::string& current, const std::string& assetName);

}  // namespace release_check
