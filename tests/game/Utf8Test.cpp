/*
 * Runs a table of sound and damaged UTF-8 through the decoder, then cleans each input and decodes
 * it again, and expects the same UTF-16 text both ways.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/Utf8.h"

namespace {
// The replacement character, which stands in the expected text for each bad part.
constexpr char16_t R = u'\uFFFD';

struct Utf8Case {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::string input;
    std::u16string expected;
};

class Utf8Decode : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Decode, GivesTheCodePointsOrOneReplacementPerBadPart) {
    const Utf8Case& c = GetParam();
    EXPECT_EQ(utf8::toUtf16(c.input), c.expected);
    // Whatever came in, what goes out is valid UTF-8 of the same text.
    std::string clean = utf8::sanitize(c.input);
    EXPECT_EQ(utf8::toUtf16(clean), c.expected);
    // Cleaning clean text must change nothing, since the replacements are valid UTF-8 themselves.
    EXPECT_EQ(utf8::sanitize(clean), clean);
}

// A sequence that is valid so far but cut short gives one replacement: E3 81 at the end gives one
// R. Where the second byte is not allowed after the first, each byte counts alone: ED A0 80 gives
// three. The literal with \x80 is split before the b, because a hex escape would take b as a
// further digit.
INSTANTIATE_TEST_SUITE_P(Cases, Utf8Decode,
                         ::testing::Values(Utf8Case{"Empty", "", u""}, Utf8Case{"Ascii", "T_HELP 1\n", u"T_HELP 1\n"},
                                           Utf8Case{"TwoBytes", "\xC3\xA9", u"\u00E9"},
                                           Utf8Case{"CombiningMark", "\xE3\x81\xA6\xE3\x82\x99", u"\u3066\u3099"},
                                           Utf8Case{"Emoji", "\xF0\x9F\x98\x80!", u"\xD83D\xDE00!"},
                                           Utf8Case{"HighestCodePoint", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
                                           Utf8Case{"StrayContinuation",
                                                    "a\x80"
                                                    "b",
                                                    {u'a', R, u'b'}},
                                           Utf8Case{"OverlongTwoBytes", "\xC0\xAF", {R, R}},
                                           Utf8Case{"OverlongThreeBytes", "\xE0\x80\xAF", {R, R, R}},
                                           Utf8Case{"EncodedSurrogate", "\xED\xA0\x80", {R, R, R}},
                                           Utf8Case{"AboveUnicode", "\xF4\x90\x80\x80", {R, R, R, R}},
                                           Utf8Case{"InvalidLeadByte",
                                                    "\xFF"
                                                    "x",
                                                    {R, u'x'}},
                                           Utf8Case{"TruncatedAtEnd", "ab\xE3\x81", {u'a', u'b', R}},
                                           Utf8Case{"TruncatedBeforeAscii", "\xF0\x9F\x98x", {R, u'x'}},
                                           Utf8Case{"TruncatedBeforeLead", "\xE3\xE3\x81\xA6", {R, u'\u3066'}}),
                         [](const auto& info) { return info.param.name; });
}  // namespace
