#pragma once
// The six-digit code that a browser types to pair with a LAN server.

#include <cstddef>
#include <functional>
#include <string>

namespace transfer {

// Fills count bytes with secure random bytes; false when the source fails.
using RandomSource = std::function<bool(void* buffer, std::size_t count)>;

// "ddd-ddd", every code equally likely: 32-bit draws above 4,293,999,999 are drawn again.
// False, with code untouched, when a draw fails.
bool makePairingCode(const RandomSource& random, std::string& code);

}  // namespace transfer
