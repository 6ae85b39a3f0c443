// Fuzzes the readers of what the gallery and the release service send: the first byte picks the
// reader (see gallery_reply_inputs.h), the rest is the reply body as it came off the wire.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "gallery/release.h"
#include "gallery/replies.h"
#include "gallery_reply_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (static_cast<fuzzing::ReplyReader>(data[0] % fuzzing::kReplyReaders)) {
    case fuzzing::ListingReply: {
        std::int32_t total = 0;
        std::vector<Item> items;
        gallery_reply::readListing(body, total, items);
        break;
    }
    case fuzzing::ProfileReply: {
        GalleryProfileData profile;
        gallery_reply::readProfile(body, profile);
        break;
    }
    case fuzzing::CommentsReply: gallery_reply::readComments(body); break;
    case fuzzing::ReleaseReply: release_check::judge(body, "0.1.58", "tamberlino-linux.tar.gz"); break;
    }
    return 0;
}
