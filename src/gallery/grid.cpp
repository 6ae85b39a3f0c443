/*
 * Works out where a selection lands and which pages a total fills; callers pass the state in and
 * store what comes back.
 */
#include "gallery/grid.h"

#include <algorithm>

#include "app/shell_types.h"
#include "base/wrap.h"

namespace gallery_grid {

std::uint64_t moveSelection(std::uint32_t padBits, std::uint64_t selection, std::uint64_t count, int columns) {
    if (columns < 1) return selection;
    const std::int64_t k = columns;
    // Signed, so that Up from the first row goes below zero and the last test drops it: index 1
    // with 3 columns gives -2 and stays 1.
    std::int64_t c = static_cast<std::int32_t>(static_cast<std::uint32_t>(selection));
    if (down(padBits, PadButton::Left) && c % k == 1) --c;
    if (down(padBits, PadButton::Right) && c % k + 1 < k) ++c;
    if (down(padBits, PadButton::Up)) c -= k;
    if (down(padBits, PadButton::Down)) c += k;
    if (c >= 0 && static_cast<std::uint64_t>(c) < count) return static_cast<std::uint64_t>(c);
    return selection;
}

// Left and Right run on across rows, so Right goes from 2 to 3. Down needs a card below: with 5
// cards it leaves 2 where it is.
std::uint64_t moveListingSelection(std::uint32_t padBits, std::uint64_t selection, std::uint64_t count) {
    const std::uint64_t cards = std::min<std::uint64_t>(count, kCardsPerPage);
    std::uint64_t s = selection;
    if (down(padBits, PadButton::Left) && s > 0) --s;
    if (down(padBits, PadButton::Right) && s + 1 < cards) ++s;
    if (down(padBits, PadButton::Up) && s > 2) s -= 3;
    if (down(padBits, PadButton::Down) && s + 3 < cards) s += 3;
    return s;
}

std::int64_t pageCount(std::int32_t total) { return (static_cast<std::int64_t>(total) + 5) / kCardsPerPage; }

std::int32_t lastPage(std::int32_t total) {
    // An empty listing has 0 pages, raised to 1 so that the answer is page 0; 13 entries make 3
    // pages and give 2.
    return static_cast<std::int32_t>(std::max<std::int64_t>(pageCount(total), 1) - 1);
}

bool hasNextPage(std::int32_t page, std::int32_t total) {
    return (static_cast<std::int64_t>(page) + 1) * kCardsPerPage < total;
}

std::vector<std::string> wrapText(const std::string& text, int maxWidth,
                                  const std::function<int(const std::string&)>& width) {
    return base::wrapWords(text, maxWidth, width, base::LongWords::Break);
}

}  // namespace gallery_grid
