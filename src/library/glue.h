// Small helpers of the library's App glue: selecting an entry and a busy period that ends on every path.
#pragma once

#include <string>

#include "app/app.h"
#include "library/entries.h"

namespace library {

inline void selectEntry(LibraryState& state, std::size_t index) {
    state.selection = index;
    state.page = static_cast<std::int32_t>(index / kPageSize);
}

class BusyPeriod {
public:
    explicit BusyPeriod(App& app) : app_(app) { app_.beginLoading(); }
    ~BusyPeriod() { app_.endLoading(); }
    BusyPeriod(const BusyPeriod&) = delete;
    BusyPeriod& operator=(const BusyPeriod&) = delete;

private:
    App& app_;
};

}  // namespace library
