/*
 * Resolves the editing cursor to the pixel buffer it points at, so callers need only a null test.
 */
#include "editor/edit_context.h"

namespace editor {

std::vector<std::uint8_t>* currentLayer(EditContext& context) {
    if (context.note == nullptr) return nullptr;
    if (context.editor.frame >= context.note->frames.size()) return nullptr;
    if (context.editor.layer < 0 || context.editor.layer > 3) return nullptr;
    // The checks above must come first, because this indexes directly.
    auto& layer = context.note->frames[context.editor.frame].writableLayer(static_cast<std::size_t>(context.editor.layer));
    if (layer.size() != dulk::kLayerSize) return nullptr;
    return &layer;
}

}  // namespace editor
