// The library's way of showing a toast: the text for 2500 ms from now.
#pragma once

#include <string>

#include "app/app.h"

namespace library {

inline void showToast(App& app, std::string text) {
    app.toast.text = std::move(text);
    app.toast.untilTicks = app.now() + 2500;
}

}  // namespace library
