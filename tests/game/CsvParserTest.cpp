/*
 * Checks CSVParser in two layers: the splitting of single lines and texts, then whole tables read
 * with openFile and queried by row and column. Splitting a line keeps empty fields, while
 * splitting a text into lines drops empty pieces, which is why blank lines add no rows to a table.
 * Carriage returns are kept throughout.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Utils/CSVParser.h"

namespace {

using Fields = std::vector<std::string>;

// One line, the set of separator characters to split it by, and the fields it must give.
struct SplitCase {
    const char* separator;
    std::string line;
    Fields expected;
};

TEST(CsvParserSplit, QuotingRules) {
    const SplitCase cases[] = {
        {",", "", {}},
        {",", "1,,2", {"1", "", "2"}},
        {",", "1,", {"1", ""}},
        {",", ",", {"", ""}},
        {",", "\"a\"\"b\"", {"a\"b"}},
        {",", "\"x,y\"", {"x,y"}},
        {",", "\"x,y\",z", {"x,y", "z"}},
        {",", "\"\"", {""}},
        {",", "\"\",x", {"", "x"}},
        {",", "\"ab\"cd,e", {"abcd", "e"}},      // text after the closing quote is kept
        {",", "\"ab\"c\"d,e", {"abc\"d", "e"}},  // ... as it is, quotes included
        {",", "\"open,end", {"open,end"}},       // no closing quote: runs to the line's end
        {",", "\"tail\"\"", {"tail\""}},
        {",", "a\"b,c", {"a\"b", "c"}},  // quotes inside a plain field are ordinary
        {",", " 1 , 2", {" 1 ", " 2"}},
        {",", "12\r", {"12\r"}},
        {";,", "a;b,c", {"a", "b", "c"}},  // any one separator character ends a field
        {";,", "\"a;b\";c", {"a;b", "c"}},
    };
    for (const auto& c : cases) {
        CSVParser parser(c.separator);
        // The list starts with one entry to show that split appends to what the caller passes and
        // does not clear it.
        Fields fields{"kept"};
        parser.split(fields, c.line);
        Fields expected{"kept"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(fields, expected) << "line [" << c.line << "]";
    }
}

// The last argument is the index to start from, just past the opening quote for advquoted. The
// result is the index of the separator that ends the field, 6 in the second call, or the line's
// length if none follows, 5 and 4 in the others. The field is overwritten each time, not appended
// to.
TEST(CsvParserSplit, AdvanceReturnsTheEndingSeparator) {
    CSVParser parser(",");
    std::string field;
    EXPECT_EQ(parser.advplain("ab,cd", field, 3), 5);
    EXPECT_EQ(field, "cd");
    EXPECT_EQ(parser.advquoted("\"a,b\"x,y", field, 1), 6);
    EXPECT_EQ(field, "a,bx");
    EXPECT_EQ(parser.advquoted("\"a,b", field, 1), 4);
    EXPECT_EQ(field, "a,b");
}

TEST(CsvParserSplit, SplitStringSkipsEmptyPieces) {
    CSVParser parser(",");
    const std::pair<std::string, Fields> cases[] = {
        {"", {}}, {"\n\n", {}}, {"a\n\nb\n", {"a", "b"}}, {"a\r\nb", {"a\r", "b"}}, {"\nonly", {"only"}},
    };
    for (const auto& [text, expected] : cases) {
        Fields lines;
        parser.splitString(text, lines, '\n');
        EXPECT_EQ(lines, expected);
    }
}

// Row and column are zero-based, so with 4 rows and 4 columns the indexes 4 are just outside, and
// they give an empty string.
TEST(CsvParserFile, ReadsGridWithWidestLineAsColumnCount) {
    CSVParser parser(",");
    ASSERT_TRUE(parser.openFile(TEST_FIXTURES "/levels_blank_lines.csv"));
    EXPECT_EQ(parser.getRows(), 4);  // blank lines do not count
    EXPECT_EQ(parser.getCols(), 4);
    EXPECT_STREQ(parser.getData(0, 0), "dist");
    EXPECT_STREQ(parser.getData(1, 2), "60");
    EXPECT_STREQ(parser.getData(3, 3), "20");
    EXPECT_STREQ(parser.getData(4, 0), "");
    EXPECT_STREQ(parser.getData(0, 4), "");
}

TEST(CsvParserFile, CarriageReturnStaysInLastField) {
    CSVParser parser(",");
    ASSERT_TRUE(parser.openFile(TEST_FIXTURES "/levels_crlf.csv"));
    EXPECT_EQ(parser.getRows(), 4);
    EXPECT_STREQ(parser.getData(0, 3), "300\r");
    EXPECT_STREQ(parser.getData(0, 2), "100");
}

// A good table is loaded first, so the zeros below show that a failed open also discards the
// earlier contents.
TEST(CsvParserFile, MissingFileLeavesNothing) {
    CSVParser parser(",");
    ASSERT_TRUE(parser.openFile(TEST_FIXTURES "/levels.csv"));
    EXPECT_FALSE(parser.openFile(TEST_FIXTURES "/no_such_table.csv"));
    EXPECT_EQ(parser.getRows(), 0);
    EXPECT_EQ(parser.getCols(), 0);
    EXPECT_STREQ(parser.getData(0, 0), "");
}

}  // namespace
