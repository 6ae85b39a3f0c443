#include <gtest/gtest.h>

#include "base/utf8.h"

namespace {

struct Utf8Case {
    const char* bytes;
    bool valid;
};
class Utf8Check : public testing::TestWithParam<Utf8Case> {};
TEST_P(Utf8Check, AcceptsOnlyWellFormedText) {
    EXPECT_EQ(base::validUtf8(GetParam().bytes), GetParam().valid) << GetParam().bytes;
}
INSTANTIATE_TEST_SUITE_P(Texts, Utf8Check,
                         testing::Values(Utf8Case{"", true}, Utf8Case{"plain", true}, Utf8Case{"\xC3\xA4", true},
                                         Utf8Case{"\xE2\x82\xAC", true}, Utf8Case{"\xF0\x9F\x8E\xB5", true},
                                         Utf8Case{"\x80", false},              // lone continuation byte
                                         Utf8Case{"\xC3", false},              // cut short
                                         Utf8Case{"\xC0\xAF", false},          // overlong
                                         Utf8Case{"\xE0\x80\xAF", false},      // overlong
                                         Utf8Case{"\xED\xA0\x80", false},      // surrogate
                                         Utf8Case{"\xF4\x90\x80\x80", false},  // above U+10FFFF
                                         Utf8Case{"a\xFF", false}));

}  // namespace
