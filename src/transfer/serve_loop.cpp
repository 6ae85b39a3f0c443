#include "transfer/serve_loop.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <list>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_map>

namespace transfer {

namespace {

using Clock = std::chrono::steady_clock;

// The longest the loop thread sleeps: it looks at the running flag at least this often.
constexpr int kSliceMs = 100;
// Connections accepted in one turn before the loop reads what the others sent.
constexpr int kAcceptsPerTurn = 32;
// After the system runs out of descriptors, accepting rests this long.
constexpr int kAcceptRestMs = 100;

void setBlocking(int socket, bool blocking) {
    const int flags = ::fcntl(socket, F_GETFL);
    if (flags >= 0) ::fcntl(socket, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}

int msUntil(Clock::time_point when, Clock::time_point now) {
    if (when <= now) return 0;
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(when - now).count()) + 1;
}

}  // namespace

// One connection the loop thread holds: a head still arriving, or a refused request draining.
struct ServeLoop::Held {
    int socket;
    std::uint32_t peer;
    std::string buffer;
    Clock::time_point deadline;  // the whole head, or the end of the drain
    Clock::time_point lastByte;
    bool draining = false;
    std::size_t drained = 0;
};

// The loop thread's own state: the connections it holds in the order they came to it, so that the
// oldest goes first when there is no room.
class ServeLoop::Reader {
public:
    Reader(ServeLoop& loop, int poller) : loop_(loop), poller_(poller) {}
    ~Reader() {
        for (const Held& held : order_) closeSocket(held.socket);
        loop_.held_.store(0);
    }

    void accept(Clock::time_point now) {
        for (int i = 0; i < kAcceptsPerTurn; ++i) {
            std::uint32_t peer = 0;
            const int socket = acceptClient(loop_.listener_, peer, true);
            if (socket < 0) {
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) rest(now);
                return;
            }
            makeRoom(peer);
            Held held{socket, peer, std::string(), now + std::chrono::milliseconds(loop_.limits_.headMs), now};
            if (!add(std::move(held))) continue;
            // A browser sends its request at once: read it before anything can push it out.
            readHead(socket, now);
        }
    }

    // Takes the connections the workers handed back, half-closes them and drains what follows.
    void drain(std::vector<int>& sockets, Clock::time_point now) {
        for (const int socket : sockets) {
            ::shutdown(socket, SHUT_WR);
            setBlocking(socket, false);
            makeRoom(0);
            Held held{socket, 0, std::string(), now + std::chrono::milliseconds(loop_.limits_.drainMs), now};
            held.draining = true;
            add(std::move(held));
        }
        sockets.clear();
    }

    void ready(int socket, Clock::time_point now) {
        const auto found = bySocket_.find(socket);
        if (found == bySocket_.end()) return;
        if (found->second->draining) {
            drainSome(found->second);
        } else {
            readHead(socket, now);
        }
    }

    // Ends what passed its deadline; returns how long the loop may sleep. The connections are looked
    // at only once the earliest deadline seen may have come: a byte only ever moves a deadline later.
    int expire(Clock::time_point now) {
        if (now >= nextScan_) {
            nextScan_ = Clock::time_point::max();
            for (auto it = order_.begin(); it != order_.end();) {
                const Clock::time_point end = endOf(*it);
                const auto next = std::next(it);
                if (end <= now) {
                    if (!it->draining) sendAll(it->socket, loop_.headFailure_);
                    drop(it);
                } else {
                    nextScan_ = std::min(nextScan_, end);
                }
                it = next;
            }
        }
        int sleep = nextScan_ == Clock::time_point::max() ? kSliceMs : std::min(kSliceMs, msUntil(nextScan_, now));
        if (resting_ && restEnd_ <= now) {
            epoll_event interest{};
            interest.events = EPOLLIN;
            interest.data.fd = loop_.listener_;
            ::epoll_ctl(poller_, EPOLL_CTL_MOD, loop_.listener_, &interest);
            resting_ = false;
        }
        if (resting_) sleep = std::min(sleep, msUntil(restEnd_, now));
        return sleep;
    }

private:
    using Entry = std::list<Held>::iterator;

    Clock::time_point endOf(const Held& held) const {
        if (held.draining) return held.deadline;
        return std::min(held.deadline, held.lastByte + std::chrono::milliseconds(loop_.limits_.idleMs));
    }

    bool add(Held held) {
        const int socket = held.socket;
        epoll_event interest{};
        interest.events = EPOLLIN;
        interest.data.fd = socket;
        if (::epoll_ctl(poller_, EPOLL_CTL_ADD, socket, &interest) != 0) {
            closeSocket(socket);
            return false;
        }
        nextScan_ = std::min(nextScan_, endOf(held));
        order_.push_back(std::move(held));
        bySocket_[socket] = std::prev(order_.end());
        if (!order_.back().draining) ++perPeer_[order_.back().peer];
        loop_.held_.store(order_.size());
        return true;
    }

    // Closes a held connection (epoll forgets a descriptor when it is closed).
    void drop(Entry entry) {
        if (!entry->draining) {
            const auto count = perPeer_.find(entry->peer);
            if (count != perPeer_.end() && --count->second == 0) perPeer_.erase(count);
        }
        closeSocket(entry->socket);
        bySocket_.erase(entry->socket);
        order_.erase(entry);
        loop_.held_.store(order_.size());
    }

    // Before a connection from peer is added (0 for a drain, which no address limit covers): the
    // oldest head of that address goes when the address has its share, the oldest connection of
    // all when the loop holds its limit.
    void makeRoom(std::uint32_t peer) {
        if (peer != 0) {
            const auto count = perPeer_.find(peer);
            if (count != perPeer_.end() && count->second >= loop_.limits_.perPeer) {
                for (auto it = order_.begin(); it != order_.end(); ++it) {
                    if (!it->draining && it->peer == peer) {
                        evict(it);
                        break;
                    }
                }
            }
        }
        while (!order_.empty() && order_.size() >= loop_.limits_.pending) evict(order_.begin());
    }

    void evict(Entry entry) {
        drop(entry);
        loop_.evicted_.fetch_add(1);
    }

    // Out of descriptors: the pending connections stay in the backlog until some close. Epoll is
    // level-triggered, so the listener is taken out of the set meanwhile.
    void rest(Clock::time_point now) {
        if (!order_.empty()) evict(order_.begin());
        epoll_event none{};
        none.data.fd = loop_.listener_;
        ::epoll_ctl(poller_, EPOLL_CTL_MOD, loop_.listener_, &none);
        resting_ = true;
        restEnd_ = now + std::chrono::milliseconds(kAcceptRestMs);
    }

    void readHead(int socket, Clock::time_point now) {
        const Entry entry = bySocket_.at(socket);
        char chunk[kHeadReceiveBytes];
        for (;;) {
            const ssize_t got = ::recv(socket, chunk, sizeof chunk, 0);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (got == 0) {
                // The client finished sending before its head did: it may still read the refusal.
                sendAll(socket, loop_.headFailure_);
            }
            if (got <= 0) {
                drop(entry);
                return;
            }
            const std::size_t looked = entry->buffer.size();
            entry->buffer.append(chunk, static_cast<std::size_t>(got));
            entry->lastByte = now;
            std::size_t headEnd = 0;
            switch (headState(entry->buffer, looked, headEnd)) {
                case HeadState::Arriving:
                    continue;
                case HeadState::Whole:
                    handOver(entry, headEnd);
                    return;
                case HeadState::TooLarge:
                    // The rest of an oversized head may still be on its way.
                    sendAll(socket, loop_.headFailure_);
                    ::shutdown(socket, SHUT_WR);
                    startDrain(entry, now);
                    return;
            }
        }
    }

    void startDrain(Entry entry, Clock::time_point now) {
        const auto count = perPeer_.find(entry->peer);
        if (count != perPeer_.end() && --count->second == 0) perPeer_.erase(count);
        entry->draining = true;
        entry->buffer = std::string();
        entry->deadline = now + std::chrono::milliseconds(loop_.limits_.drainMs);
        nextScan_ = std::min(nextScan_, entry->deadline);
        // Moved to the back: the oldest-first order is the order in which each began its phase.
        order_.splice(order_.end(), order_, entry);
    }

    void drainSome(Entry entry) {
        char scratch[16384];
        for (;;) {
            const ssize_t got = ::recv(entry->socket, scratch, sizeof scratch, 0);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (got <= 0) break;
            entry->drained += static_cast<std::size_t>(got);
            if (entry->drained >= loop_.limits_.drainBytes) break;
        }
        drop(entry);
    }

    void handOver(Entry entry, std::size_t headEnd) {
        Arrival arrival{entry->socket, entry->peer, std::move(entry->buffer), headEnd};
        // The worker owns the descriptor from here: forget it without closing it.
        ::epoll_ctl(poller_, EPOLL_CTL_DEL, entry->socket, nullptr);
        const auto count = perPeer_.find(entry->peer);
        if (count != perPeer_.end() && --count->second == 0) perPeer_.erase(count);
        bySocket_.erase(entry->socket);
        order_.erase(entry);
        loop_.held_.store(order_.size());
        {
            std::lock_guard<std::mutex> lock(loop_.queueGuard_);
            loop_.ready_.push_back(std::move(arrival));
        }
        loop_.queued_.notify_one();
    }

    ServeLoop& loop_;
    int poller_;
    std::list<Held> order_;
    std::unordered_map<int, Entry> bySocket_;
    std::unordered_map<std::uint32_t, std::size_t> perPeer_;
    bool resting_ = false;
    Clock::time_point restEnd_;
    Clock::time_point nextScan_ = Clock::time_point::max();  // no deadline of a held connection is earlier
};

ServeLoop::Failure ServeLoop::start(const std::string& address, std::uint16_t port, std::string headFailure,
                                    Handler handler, LoopLimits limits) {
    stop();
    listener_ = createListener();
    if (listener_ < 0) return Failure::Socket;
    if (!bindAndListen(listener_, address, port, kBacklog)) {
        closeSocket(listener_);
        listener_ = -1;
        return Failure::Listen;
    }
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0) {
        closeSocket(listener_);
        listener_ = -1;
        return Failure::Thread;
    }
    handler_ = std::move(handler);
    headFailure_ = std::move(headFailure);
    limits_ = limits;
    running_.store(true);
    try {
        reader_ = std::thread(&ServeLoop::readHeads, this);
        for (int i = 0; i < kWorkers; ++i) workers_.emplace_back(&ServeLoop::work, this);
    } catch (...) {
        stop();
        return Failure::Thread;
    }
    return Failure::None;
}

void ServeLoop::stop() {
    running_.exchange(false);
    if (wake_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t wrote = ::write(wake_, &one, sizeof one);
    }
    {
        // Taken so that a worker between its check of the flag and its wait cannot miss this.
        std::lock_guard<std::mutex> lock(queueGuard_);
    }
    queued_.notify_all();
    {
        std::lock_guard<std::mutex> lock(clientGuard_);
        for (const int client : clients_) ::shutdown(client, SHUT_RDWR);
    }
    if (reader_.joinable()) reader_.join();
    for (std::thread& worker : workers_) {
        if (worker.joinable()) worker.join();
    }
    workers_.clear();
    for (const Arrival& arrival : ready_) closeSocket(arrival.socket);
    ready_.clear();
    for (const int socket : toDrain_) closeSocket(socket);
    toDrain_.clear();
    closeSocket(listener_);
    listener_ = -1;
    closeSocket(wake_);
    wake_ = -1;
}

void ServeLoop::readHeads() {
    const int poller = ::epoll_create1(EPOLL_CLOEXEC);
    if (poller < 0) return;
    {
        epoll_event interest{};
        interest.events = EPOLLIN;
        interest.data.fd = listener_;
        ::epoll_ctl(poller, EPOLL_CTL_ADD, listener_, &interest);
        interest.data.fd = wake_;
        ::epoll_ctl(poller, EPOLL_CTL_ADD, wake_, &interest);
    }
    {
        Reader reader(*this, poller);
        std::vector<int> handedBack;
        int sleep = kSliceMs;
        epoll_event events[64];
        while (running_.load()) {
            const int count = ::epoll_wait(poller, events, 64, sleep);
            Clock::time_point now = Clock::now();
            for (int i = 0; i < count && running_.load(); ++i) {
                const int fd = events[i].data.fd;
                if (fd == listener_) {
                    reader.accept(now);
                } else if (fd == wake_) {
                    std::uint64_t ignored = 0;
                    [[maybe_unused]] const ssize_t got = ::read(wake_, &ignored, sizeof ignored);
                    {
                        std::lock_guard<std::mutex> lock(queueGuard_);
                        handedBack.swap(toDrain_);
                    }
                    reader.drain(handedBack, now);
                } else {
                    reader.ready(fd, now);
                }
            }
            now = Clock::now();
            sleep = reader.expire(now);
        }
    }
    closeSocket(poller);
}

void ServeLoop::work() {
    for (;;) {
        Arrival arrival;
        {
            std::unique_lock<std::mutex> lock(queueGuard_);
            queued_.wait(lock, [this] { return !running_.load() || !ready_.empty(); });
            if (!running_.load()) return;
            arrival = std::move(ready_.front());
            ready_.pop_front();
        }
        serve(std::move(arrival));
    }
}

void ServeLoop::serve(Arrival arrival) {
    const int socket = arrival.socket;
    setBlocking(socket, true);
    setTimeouts(socket, kSocketTimeoutMs);
    {
        std::lock_guard<std::mutex> lock(clientGuard_);
        clients_.push_back(socket);
    }
    After after = After::Close;
    // Checked after the socket is listed: a stop that began since has either shut it down or
    // cleared the flag before this load.
    if (running_.load()) {
        // A failure inside one request (no memory for a large body) ends that connection only.
        try {
            after = handler_(arrival);
        } catch (...) {
            after = After::Close;
        }
    }
    {
        std::lock_guard<std::mutex> lock(clientGuard_);
        clients_.erase(std::find(clients_.begin(), clients_.end(), socket));
    }
    if (after == After::Drain && running_.load()) {
        {
            std::lock_guard<std::mutex> lock(queueGuard_);
            toDrain_.push_back(socket);
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t wrote = ::write(wake_, &one, sizeof one);
        return;
    }
    closeSocket(socket);
}

}  // namespace transfer
