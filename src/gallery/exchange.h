// The one gallery exchange as the files of this module share it: the reply handed to the step that
// applies it, and the actions' apply step, kept beside the actions that start them (actions.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gallery/gallery_state.h"

class App;

// An exchange's outcome, taken out of the slot before it is applied: applying it may start the next.
struct GalleryReply {
    bool ok = false;
    std::int32_t status = 0;
    std::string error;
    std::vector<std::uint8_t> body;
};

// Applies the reply of an action (Coin onwards) as the action's own code would, on the main thread.
void applyGalleryAction(App& app, GalleryLoadKind kind, const GalleryExchangeContext& context, GalleryReply& reply);

// True for the kinds that hold the interface's input while they run.
bool galleryKindIsAction(GalleryLoadKind kind);

// The gallery id of the selected listed entry; empty for an empty listing.
std::string selectedGalleryId(const App& app);
// Empties the comment list and what was made of it: wrapped lines and drawing textures.
void clearGalleryComments(App& app);
