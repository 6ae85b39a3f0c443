// Selection moves, paging arithmetic and comment wrapping of the gallery screens. Pure.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gallery_grid {

// Cards per listing or room page.
inline constexpr std::int64_t kCardsPerPage = 6;

// The page buttons' and channel dialog's move: Left only from the second column, Right only to a
// column that exists, Up and Down a row; the result is kept only when it is an index below count.
std::uint64_t moveSelection(std::uint32_t padBits, std::uint64_t selection, std::uint64_t count, int columns);

// The listing grid's arrows (three across), never past the six cards drawn.
std::uint64_t moveListingSelection(std::uint32_t padBits, std::uint64_t selection, std::uint64_t count);

// (total + 5) / 6 and (page + 1) * 6 < total, in 64 bits so that no total overflows them.
std::int64_t pageCount(std::int32_t total);
bool hasNextPage(std::int32_t page, std::int32_t total);
// The last page that holds entries of a listing of total entries; 0 for an empty listing.
std::int32_t lastPage(std::int32_t total);

// Greedy wrap at white space to maxWidth pixels as measured by width; a word wider than the line is
// cut between characters (never inside one).
std::vector<std::string> wrapText(const std::string& text, int maxWidth,
                                  const std::function<int(const std::string&)>& width);

}  // namespace gallery_grid
