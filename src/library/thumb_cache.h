// The library's thumbnails, kept by note path and bounded: a full-size texture costs about 0.9 MB,
// so only the most recently drawn ones stay (enough for the shown page and the pages on either side)
// and the least recently used one goes when a new one would pass the bound. The cache owns its
// values and hands each one it drops to its destroy function.
#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>

#include "library/entries.h"

namespace library {

// How many thumbnails the library keeps: the shown page and the pages on either side.
inline constexpr std::size_t kThumbnailsKept = 3 * kPageSize;

template <class Value>
class ThumbCache {
public:
    using Destroy = std::function<void(Value&)>;

    ThumbCache(std::size_t capacity, Destroy destroy) : capacity_(capacity), destroy_(std::move(destroy)) {}
    ~ThumbCache() { clear(); }
    ThumbCache(const ThumbCache&) = delete;
    ThumbCache& operator=(const ThumbCache&) = delete;

    // The value kept for path, marked as just used; nullptr when none is kept.
    Value* find(const std::string& path) {
        const auto found = index_.find(path);
        if (found == index_.end()) return nullptr;
        order_.splice(order_.begin(), order_, found->second);
        return &found->second->second;
    }

    // Keeps value for path as the most recently used, replacing (and destroying) an older one, then
    // drops the least recently used values beyond the bound.
    Value& put(const std::string& path, Value value) {
        erase(path);
        order_.emplace_front(path, std::move(value));
        index_.emplace(path, order_.begin());
        while (order_.size() > capacity_) dropEntry(std::prev(order_.end()));
        return order_.front().second;
    }

    void erase(const std::string& path) {
        const auto found = index_.find(path);
        if (found != index_.end()) dropEntry(found->second);
    }

    // Drops every value whose path keep rejects (notes no longer in the library).
    template <class Keep>
    void retain(Keep keep) {
        for (auto it = order_.begin(); it != order_.end();) {
            const auto next = std::next(it);
            if (!keep(it->first)) dropEntry(it);
            it = next;
        }
    }

    void clear() {
        while (!order_.empty()) dropEntry(order_.begin());
    }

    bool contains(const std::string& path) const { return index_.count(path) != 0; }
    std::size_t size() const { return order_.size(); }
    std::size_t capacity() const { return capacity_; }

private:
    using Entry = std::pair<std::string, Value>;

    void dropEntry(typename std::list<Entry>::iterator it) {
        destroy_(it->second);
        index_.erase(it->first);
        order_.erase(it);
    }

    std::size_t capacity_;
    Destroy destroy_;
    std::list<Entry> order_;  // most recently used first
    std::unordered_map<std::string, typename std::list<Entry>::iterator> index_;
};

}  // namespace library
