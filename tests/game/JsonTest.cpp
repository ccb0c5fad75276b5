/*
 * Tests the JsonValue parser and the jsonString writer, with nlohmann::json as the reference for
 * which texts are valid and how a string is escaped. Between those two checks, one object with
 * awkward members pins down what the typed lookups return for wrong types, missing keys,
 * duplicates and numbers out of range.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

#include "desktop/Json.h"

// What is JSON and what is not, against a general JSON library's verdict on the same texts.
TEST(Json, ParsesWhatIsJsonAndRefusesTheRest) {
    const std::string texts[] = {
        "{}",
        " [ ] ",
        "{\"a\":1,\"b\":[true,false,null],\"c\":{\"d\":\"e\"}}",
        "-0",
        "1.5e-3",
        "\"\\u00e9\\ud83d\\ude00\"",
        "[1,]",
        "{\"a\" 1}",
        "{\"a\":1,}",
        "01",
        "1.",
        ".5",
        "-",
        "1e",
        "+1",
        "tru",
        "nul",
        "\"abc",
        "\"a\\x\"",
        "\"\\ud83d\"",
        "\"\\ude00\"",
        "\"tab\there\"",
        "[1] 2",
        "",
        "   ",
        "{'a':1}",
        "[\"\\u12g4\"]",
        "NaN",
        std::string(70, '[') + std::string(70, ']'),
        std::string(60, '[') + std::string(60, ']'),
    };
    for (const std::string& text : texts) {
        // accept only validates: it builds no value and throws nothing on bad text.
        const bool theirs = nlohmann::json::accept(text);
        // Nesting past 64 levels is refused here on purpose; the service's answers are flat.
        const bool tooDeep = text.find_first_not_of('[') > 64;
        EXPECT_EQ(JsonValue::parse(text).has_value(), theirs && !tooDeep) << text;
    }
}

TEST(Json, ReadsMembersAsTheRankingClientAsksForThem) {
    const auto j = JsonValue::parse(
        "{\"s\":\"a\\\"b\\\\c\\/"
        "\\n\\u00e9\\ud83d\\ude00\",\"n\":42,\"neg\":-7,\"f\":2.9,\"e\":1e3,\"big\":9223372036854775807,"
        "\"huge\":1e30,\"str\":\"12\",\"t\":true,\"twice\":1,\"twice\":2,\"o\":{\"x\":1},\"run\":[1, 2]}");
    ASSERT_TRUE(j && j->isObject());
    EXPECT_EQ(j->stringOf("s"), "a\"b\\c/\n\xc3\xa9\xf0\x9f\x98\x80");
    // A wrong type and a missing key both give an empty string, so a caller cannot tell them
    // apart.
    EXPECT_EQ(j->stringOf("n"), "") << "not a string";
    EXPECT_EQ(j->stringOf("missing"), "");
    struct Case {
        const char* key;
        int64_t expected;
    };
    // The -1 is the fallback passed in below. It comes back for a missing key, a non-number, even
    // the string "12", and 1e30, which does not fit in 64 bits. Fractions are cut, 2.9 to 2, and a
    // repeated key yields its last value.
    const Case numbers[] = {{"n", 42},   {"neg", -7}, {"f", 2},  {"e", 1000},     {"big", INT64_MAX}, {"huge", -1},
                            {"str", -1}, {"t", -1},   {"o", -1}, {"missing", -1}, {"twice", 2}};
    for (const Case& c : numbers) EXPECT_EQ(j->integerOf(c.key, -1), c.expected) << c.key;
    ASSERT_NE(j->find("run"), nullptr);
    // The space after the comma survives, so text gives the source as written, not a rebuilt form.
    EXPECT_EQ(j->find("run")->text(), "[1, 2]");
    EXPECT_EQ(j->find("run")->items().size(), 2u);
}

// What jsonString writes reads back as it was, and as a general JSON library writes it.
TEST(Json, WritesStringsThatReadBack) {
    // The entry with a NUL needs its explicit length of 8, or the string would end after "nul".
    const std::string texts[] = {"",
                                 "plain",
                                 "quote \" back \\ slash /",
                                 "line\nbreak\r\ttab\b\f",
                                 std::string("nul\0and\x1f", 8),
                                 "caf\xc3\xa9 \xf0\x9f\x98\x80"};
    for (const std::string& s : texts) {
        const std::string written = jsonString(s);
        EXPECT_EQ(written, nlohmann::json(s).dump()) << s;
        // Wrapped in an object because stringOf looks a string up by its key.
        const auto back = JsonValue::parse("{\"k\":" + written + "}");
        ASSERT_TRUE(back) << written;
        EXPECT_EQ(back->stringOf("k"), s);
    }
}
