// The LAN address shown for the two LAN pages, and the once-per-process socket set-up.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "platform/native.h"

namespace desktop::native {

namespace {

bool privateAddress(std::uint32_t address) {
    return (address >> 24) == 10 || (address >> 20) == ((172u << 4) | 1u) || (address >> 16) == ((192u << 8) | 168u) ||
           (address >> 16) == ((169u << 8) | 254u);
}

std::string dotted(std::uint32_t address) {
    in_addr raw{};
    raw.s_addr = htonl(address);
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &raw, text, sizeof text) == nullptr) return {};
    return text;
}

// getifaddrs lists one entry per address, so entries sharing a name are folded into one Adapter.
// names and adapters grow together, which lets one position serve both. ok tells a failed listing
// from a machine without IPv4 addresses.
std::vector<Adapter> listAdapters(bool& ok) {
    std::vector<Adapter> adapters;
    std::vector<std::string> names;
    ifaddrs* list = nullptr;
    ok = getifaddrs(&list) == 0;
    if (!ok) return adapters;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // An interface without an address has a null ifa_addr, so that test must come before
        // sa_family is read.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET || entry->ifa_name == nullptr) continue;
        std::size_t at = 0;
        while (at < names.size() && names[at] != entry->ifa_name) ++at;
        if (at == names.size()) {
            names.emplace_back(entry->ifa_name);
            Adapter adapter;
            adapter.index = if_nametoindex(entry->ifa_name);
            adapter.up = (entry->ifa_flags & IFF_UP) != 0 && (entry->ifa_flags & IFF_RUNNING) != 0;
            adapter.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
            adapters.push_back(adapter);
        }
        sockaddr_in address{};
        std::memcpy(&address, entry->ifa_addr, sizeof address);
        adapters[at].addresses.push_back(ntohl(address.sin_addr.s_addr));
    }
    freeifaddrs(list);
    return adapters;
}

// Which interface the routing table would use towards 1.1.1.1: a netlink question to the
// kernel, no packet leaves the machine. 0 when it cannot be told.
unsigned bestInterface() {
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) return 0;
    // Limits the recv below to one second, so a missing answer leaves index at 0 instead of
    // blocking the caller.
    timeval wait{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);

    struct {
        nlmsghdr header;
        rtmsg route;
        char attributes[64];
    } query{};
    // Header and rtmsg take 16 + 12 = 28 bytes, which is where the destination attribute is
    // placed; its 8 bytes then bring the length to 36.
    query.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    query.header.nlmsg_type = RTM_GETROUTE;
    query.header.nlmsg_flags = NLM_F_REQUEST;
    query.header.nlmsg_seq = 1;
    query.route.rtm_family = AF_INET;
    query.route.rtm_dst_len = 32;
    auto* destination = reinterpret_cast<rtattr*>(reinterpret_cast<char*>(&query) + NLMSG_ALIGN(query.header.nlmsg_len));
    destination->rta_type = RTA_DST;
    destination->rta_len = RTA_LENGTH(4);
    const std::uint32_t target = htonl((1u << 24) | (1u << 16) | (1u << 8) | 1u);
    std::memcpy(RTA_DATA(destination), &target, 4);
    query.header.nlmsg_len = NLMSG_ALIGN(query.header.nlmsg_len) + RTA_LENGTH(4);

    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    unsigned index = 0;
    if (sendto(fd, &query, query.header.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) >= 0) {
        alignas(nlmsghdr) char reply[8192];
        const ssize_t got = recv(fd, reply, sizeof reply, 0);
        // NLMSG_NEXT subtracts each message's aligned length from this count, which can pass below
        // zero and is therefore signed. The got > 0 test keeps the loop off the unfilled buffer
        // when recv fails.
        int remaining = static_cast<int>(got);
        for (auto* message = reinterpret_cast<nlmsghdr*>(reply); got > 0 && NLMSG_OK(message, remaining);
             message = NLMSG_NEXT(message, remaining)) {
            if (message->nlmsg_type != RTM_NEWROUTE) continue;
            auto* route = static_cast<rtmsg*>(NLMSG_DATA(message));
            int length = static_cast<int>(RTM_PAYLOAD(message));
            for (auto* attribute = RTM_RTA(route); RTA_OK(attribute, length); attribute = RTA_NEXT(attribute, length)) {
                if (attribute->rta_type == RTA_OIF && RTA_PAYLOAD(attribute) >= sizeof(int)) {
                    int oif = 0;
                    std::memcpy(&oif, RTA_DATA(attribute), sizeof oif);
                    index = oif > 0 ? static_cast<unsigned>(oif) : 0;
                }
            }
        }
    }
    close(fd);
    return index;
}

}  // namespace

std::string chooseLanAddress(const std::vector<Adapter>& adapters, unsigned bestIndex) {
    std::string candidate;
    for (const Adapter& adapter : adapters) {
        if (!adapter.up || adapter.loopback) continue;
        for (const std::uint32_t address : adapter.addresses) {
            if (!privateAddress(address)) continue;
            if (bestIndex != 0 && adapter.index == bestIndex) return dotted(address);
            if (candidate.empty()) candidate = dotted(address);
        }
    }
    return candidate;
}

// An unknown route only costs the preference, while a failed set-up or listing gives an empty
// string.
std::string lanAddress() {
    if (!transfer::initialize()) return {};
    bool ok = false;
    const std::vector<Adapter> adapters = listAdapters(ok);
    if (!ok) return {};
    return chooseLanAddress(adapters, bestInterface());
}

}  // namespace desktop::native

namespace transfer {

// The static local runs signal once even when threads arrive together, and later calls return that
// first result. The ignored signal applies to the whole process.
bool initialize() {
    // Sockets need no start-up here; what they need is that a peer closing its end makes a write
    // fail with EPIPE instead of ending the process.
    static const bool ready = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    return ready;
}

}  // namespace transfer
