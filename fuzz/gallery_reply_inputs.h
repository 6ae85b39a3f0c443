// The first byte of a gallery_reply_fuzz input picks the reader its body goes to.
#pragma once

#include <cstdint>

namespace fuzzing {

enum ReplyReader : std::uint8_t { ListingReply = 0, ProfileReply = 1, CommentsReply = 2, ReleaseReply = 3 };
inline constexpr std::uint8_t kReplyReaders = 4;

}  // namespace fuzzing
