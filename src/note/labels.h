// Every domain-separation label of the system. Identity files, signed notes and the gallery
// service depend on these exact bytes: they never change.
#pragma once

#include <cstddef>
#include <string_view>

namespace dulk {

namespace detail {
// A label with its terminating zero byte as part of the hashed bytes.
template <std::size_t N>
constexpr std::string_view withZero(const char (&text)[N]) { return std::string_view(text, N); }
}  // namespace detail

inline constexpr std::string_view kNewIdLabel = detail::withZero("tamberlino.wkid.v1");
inline constexpr std::string_view kIdentityIdLabel = detail::withZero("tamberlino.identity-id.v1");
inline constexpr std::string_view kFingerprintLabel = detail::withZero("tamberlino.fingerprint.v1");
inline constexpr std::string_view kDeviceTagLabel = detail::withZero("tamberlino.device-tag.v1");
inline constexpr std::string_view kWrapKeyLabel = detail::withZero("tamberlino.identity-wrap.v1");
inline constexpr std::string_view kSignatureLabel = detail::withZero("tamberlino.public-note-signature.v1");
// The device material includes this label and its zero byte.
inline constexpr std::string_view kDeviceMaterialLabel = detail::withZero("tamberlino.device-material-key.v1");
// These two carry no terminator: the messages put their own zero byte after them.
inline constexpr std::string_view kGalleryRequestLabel = "tamberlino.gallery-request.v1";
inline constexpr std::string_view kLinkHistoryLabel = "tamberlino.gallery-link-hist.v1";

}  // namespace dulk
