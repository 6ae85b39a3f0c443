#include "gallery/grid.h"

#include <gtest/gtest.h>

#include <string>

#include "app/shell_types.h"

namespace {

using namespace gallery_grid;
using namespace PadButton;

TEST(GridSelection, TwoColumnsOfFiveChannels) {
    struct Case {
        std::uint32_t bits;
        std::uint64_t from;
        std::uint64_t to;
    } cases[] = {
        {Right, 4, 4},  // index 5 is beyond the count
        {Down, 3, 3},   {Left, 1, 0}, {Left, 0, 0}, {Right, 0, 1}, {Right, 1, 1},
        {Down, 0, 2},   {Up, 2, 0},   {Up, 1, 1},   {Down, 2, 4}, {Up | Down, 2, 2},
        {Left | Down, 1, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(moveSelection(c.bits, c.from, 5, 2), c.to) << c.bits << " from " << c.from;
    }
}

TEST(GridSelection, OneColumnMovesOnlyUpAndDown) {
    EXPECT_EQ(moveSelection(Left, 1, 8, 1), 1u);
    EXPECT_EQ(moveSelection(Right, 1, 8, 1), 1u);
    EXPECT_EQ(moveSelection(Down, 1, 8, 1), 2u);
    EXPECT_EQ(moveSelection(Down, 7, 8, 1), 7u);
    EXPECT_EQ(moveSelection(Up, 0, 8, 1), 0u);
}

TEST(GridSelection, ListingArrowsStayOnTheSixDrawnCards) {
    // Four entries: Down from 1 stays (4 is not below 4), Down from 0 goes to 3.
    EXPECT_EQ(moveListingSelection(Down, 1, 4), 1u);
    EXPECT_EQ(moveListingSelection(Down, 0, 4), 3u);
    // A page of nine rows still draws six cards.
    EXPECT_EQ(moveListingSelection(Down, 4, 9), 4u);
    EXPECT_EQ(moveListingSelection(Right, 5, 9), 5u);
    EXPECT_EQ(moveListingSelection(Right, 4, 9), 5u);
    EXPECT_EQ(moveListingSelection(Up, 5, 9), 2u);
    EXPECT_EQ(moveListingSelection(Left, 0, 9), 0u);
}

TEST(GridPaging, TotalsUseSixtyFourBitArithmetic) {
    EXPECT_EQ(pageCount(0), 0);
    EXPECT_EQ(pageCount(6), 1);
    EXPECT_EQ(pageCount(7), 2);
    EXPECT_EQ(pageCount(2147483647), 357913942);
    EXPECT_FALSE(hasNextPage(0, 6));
    EXPECT_TRUE(hasNextPage(0, 7));
    EXPECT_FALSE(hasNextPage(1, 7));
    EXPECT_TRUE(hasNextPage(357913940, 2147483647));
    EXPECT_FALSE(hasNextPage(357913941, 2147483647));
    EXPECT_FALSE(hasNextPage(2147483647, 2147483647));
}

// Every byte is 10 px wide.
int bytes10(const std::string& text) { return static_cast<int>(text.size()) * 10; }

TEST(CommentWrap, GreedyLinesAndCutWords) {
    EXPECT_TRUE(wrapText("", 620, bytes10).empty());
    EXPECT_TRUE(wrapText(" \t\n ", 620, bytes10).empty());
    EXPECT_EQ(wrapText("one  two\tthree", 620, bytes10), (std::vector<std::string>{"one two three"}));
    // 62 bytes fit exactly; one more closes the line.
    const std::string a(30, 'a');
    const std::string b(31, 'b');
    EXPECT_EQ(wrapText(a + " " + b, 620, bytes10), (std::vector<std::string>{a + " " + b}));
    EXPECT_EQ(wrapText(a + " " + b + "b", 620, bytes10), (std::vector<std::string>{a, b + "b"}));
    // A word wider than the line is cut, after closing the line before it.
    EXPECT_EQ(wrapText("x " + std::string(130, 'w') + " y", 620, bytes10),
              (std::vector<std::string>{"x", std::string(62, 'w'), std::string(62, 'w'), std::string(6, 'w') + " y"}));
}

TEST(CommentWrap, NeverSplitsACharacter) {
    std::string word;
    for (int i = 0; i < 50; ++i) word += "\xE2\x82\xAC";  // three bytes each, 30 px
    const auto lines = wrapText(word, 620, bytes10);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), 60u);
    EXPECT_EQ(lines[1].size(), 60u);
    EXPECT_EQ(lines[2].size(), 30u);
    // A lead byte near the end never reads past the text.
    EXPECT_EQ(wrapText(std::string(70, 'z') + "\xF0", 620, bytes10).back(), std::string(8, 'z') + "\xF0");
}

}  // namespace
