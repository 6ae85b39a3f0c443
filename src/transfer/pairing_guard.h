#pragma once
// The count of wrong pairing codes that both LAN servers keep for one run. A code has 10^6 values,
// so every wrong guess the server answers is a guesser's chance: eight wrong codes lock the
// address that sent them (a person who mistypes is not locked out by anybody else), and 100 in
// all lock pairing for everyone, which holds a guesser with any number of addresses to a chance of
// 100 in 10^6, 1 in 10,000, per run. A request that cannot be a code counts nothing. A new code is
// a new run, with a new count.

#include <atomic>
#include <cstdint>
#include <string_view>
#include <unordered_map>

namespace transfer {

// What the app shows about a server's pairing.
enum class PairingLock { None, SomeAddresses, Everyone };

class PairingGuard {
public:
    static constexpr std::uint32_t kWrongPerAddress = 8;
    static constexpr std::uint32_t kWrongInAll = 100;

    // Whether a request from peer may still try a code. Called under the server's pairing lock.
    bool mayTry(std::uint32_t peer) const;
    // A wrong code from peer (never a malformed one). Called under the server's pairing lock.
    void wrong(std::uint32_t peer);

    // Safe from any thread.
    PairingLock lock() const;

private:
    std::unordered_map<std::uint32_t, std::uint32_t> wrongByAddress_;
    std::uint32_t wrongInAll_ = 0;
    std::atomic<bool> someLocked_{false};
    std::atomic<bool> allLocked_{false};
};

// Whether text has the shape of a pairing code: three decimal digits, '-', three decimal digits.
bool isPairingCode(std::string_view text);

}  // namespace transfer
