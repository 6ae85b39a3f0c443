/*
 * Counts wrong codes per peer and in total, and publishes the result in two atomic flags, so that
 * lock() never touches the counts, which need the server's pairing lock.
 */
#include "transfer/pairing_guard.h"

namespace transfer {

bool PairingGuard::mayTry(std::uint32_t peer) const {
    if (wrongInAll_ >= kWrongInAll) return false;
    const auto found = wrongByAddress_.find(peer);
    return found == wrongByAddress_.end() || found->second < kWrongPerAddress;
}

void PairingGuard::wrong(std::uint32_t peer) {
    ++wrongInAll_;
    // A new peer starts at 0, so its first wrong code counts as 1 and the eighth sets the flag.
    if (++wrongByAddress_[peer] >= kWrongPerAddress) someLocked_.store(true);
    if (wrongInAll_ >= kWrongInAll) allLocked_.store(true);
}

PairingLock PairingGuard::lock() const {
    if (allLocked_.load()) return PairingLock::Everyone;
    return someLocked_.load() ? PairingLock::SomeAddresses : PairingLock::None;
}

bool isPairingCode(std::string_view text) {
    if (text.size() != 7 || text[3] != '-') return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i != 3 && (text[i] < '0' || text[i] > '9')) return false;
    }
    return true;
}

}  // namespace transfer
