/*
 * Calls the app's small text, date and folder helpers with fixed inputs and compares what they
 * return or leave on disk. The date test depends on the process's time zone, so its fixture
 * switches that to UTC before the test and puts the old setting back after it. The prefix cases
 * send one table through two functions that read the same limit differently, once as characters
 * and once as bytes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "app/util.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

TEST(EndsWith, IsACaseSensitiveSuffixTest) {
    EXPECT_FALSE(endsWith("note.dulk", ".DULK"));
    EXPECT_TRUE(endsWith("note.DULK", ".DULK"));
    EXPECT_TRUE(endsWith("anything", ""));
    EXPECT_TRUE(endsWith("", ""));
    // A suffix longer than the text gives false; a plain size subtraction would wrap around here.
    EXPECT_FALSE(endsWith(".dulk", "a.dulk"));
}

using Fields = std::vector<std::string_view>;

TEST(SplitTabs, KeepsEveryFieldIncludingEmptyOnes) {
    constexpr std::size_t kAll = 100;
    EXPECT_EQ(splitTabs("a\t\tb", kAll), (Fields{"a", "", "b"}));
    EXPECT_EQ(splitTabs("", kAll), (Fields{""}));
    EXPECT_EQ(splitTabs("a\t", kAll), (Fields{"a", ""}));
    // Only the tab separates: spaces and a carriage return stay in the field.
    EXPECT_EQ(splitTabs("a b\r", kAll), (Fields{"a b\r"}));
}

TEST(SplitTabs, KeepsOnlyTheFirstFieldsAskedFor) {
    struct Case {
        const char* line;
        std::size_t limit;
        Fields fields;
    };
    const Case cases[] = {
        {"a\tb\tc\td", 2, {"a", "b"}},        // the rest of the line is not a field of its own
        {"a\tb\tc\td", 4, {"a", "b", "c", "d"}},
        {"a\tb", 4, {"a", "b"}},               // fewer fields than asked for: all of them
        {"\t\t\t", 2, {"", ""}},
        {"x", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " / " + std::to_string(c.limit));
        EXPECT_EQ(splitTabs(c.line, c.limit), c.fields);
    }
}

TEST(SplitTabs, GivesViewsIntoTheLineItself) {
    const std::string line = "first\tsecond\tthird";
    const Fields fields = splitTabs(line, 2);
    ASSERT_EQ(fields.size(), 2u);
    // "first" and its tab take six bytes, so the second field starts at offset 6 of the line.
    // Equal pointers show that nothing was copied, which also means the line must outlive its
    // fields.
    EXPECT_EQ(fields[1].data(), line.data() + 6);
}

class DateTextUtc : public testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("TZ");
        // Copied before setenv runs, which may invalidate the pointer getenv returned. hadTz_
        // keeps an unset variable apart from an empty one.
        saved_ = old != nullptr ? old : "";
        hadTz_ = old != nullptr;
        setenv("TZ", "UTC", 1);
        // The C library takes up the changed TZ only when it reads it again.
        tzset();
    }
    void TearDown() override {
        if (hadTz_) setenv("TZ", saved_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::string saved_;
    bool hadTz_ = false;
};

TEST_F(DateTextUtc, WritesEnglishLocalDates) {
    EXPECT_EQ(dateText(0), "Unknown");
    EXPECT_EQ(dateText(86400), "January 02 1970 00:00:00");
    EXPECT_EQ(dateText(1772719389), "March 05 2026 14:03:09");
    // One more than the largest signed 64-bit number, so it has no meaning as a signed time.
    EXPECT_EQ(dateText(1ULL << 63), "Unknown");
    EXPECT_EQ(dateText(~0ULL), "Unknown");
}

TEST(EnsureDir, CreatesParentsAndIgnoresFailures) {
    const testsupport::TempFolder folder;
    ensureDir(folder.file("a/b/c"));
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("a/b/c")));
    ensureDir(folder.file("a/b/c"));
    ASSERT_TRUE(testsupport::writeFileBytes(folder.file("file"), {1}));
    // The parent is a regular file, so no folder can be made there; the call must simply return,
    // as an exception would fail the test.
    ensureDir(folder.file("file/sub"));
    EXPECT_FALSE(std::filesystem::exists(folder.file("file/sub")));
}

// One limit n with both expected results. For "e\xC3\xA9x" and 2, two characters take three bytes,
// but two bytes would end inside the second character, so the byte version keeps only "e".
struct PrefixCase {
    std::string text;
    std::size_t n;
    std::string byCharacters;
    std::string byBytes;
};

class Utf8Prefixes : public testing::TestWithParam<PrefixCase> {};

TEST_P(Utf8Prefixes, CutWithoutSplittingACharacter) {
    const PrefixCase& c = GetParam();
    EXPECT_EQ(utf8Prefix(c.text, c.n), c.byCharacters);
    EXPECT_EQ(utf8BytePrefix(c.text, c.n), c.byBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Prefixes,
    testing::Values(PrefixCase{"e\xC3\xA9x", 2, "e\xC3\xA9", "e"}, PrefixCase{"e\xC3\xA9x", 3, "e\xC3\xA9x", "e\xC3\xA9"},
                    PrefixCase{"ab", 5, "ab", "ab"}, PrefixCase{"abc", 0, "", ""},
                    PrefixCase{"\x80\x80\x80", 2, "\x80\x80", ""},
                    PrefixCase{"\xF0\x9F\x98\x80z", 1, "\xF0\x9F\x98\x80", ""},
                    PrefixCase{"\xE2\x82", 1, "\xE2\x82", ""}));

}  // namespace
