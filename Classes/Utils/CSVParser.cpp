/*
 * Loads a small text file into rows of string fields and serves them by index. openFile cuts the
 * text into lines with splitString, and split then walks each line, handing each field to
 * advquoted or advplain. Both return the index where the field ended, which is how split finds the
 * start of the next one. Lines are cut before quotes are looked at, so a quoted field cannot span
 * two lines.
 */
#include "Utils/CSVParser.h"

#include <algorithm>

#include "engine/resources/FileUtils.h"

CSVParser::CSVParser(const std::string& fieldSeparator) : fieldSeparator(fieldSeparator) {}

bool CSVParser::openFile(const char* path) {
    // Cleared before the read, so a failed open leaves an empty grid instead of the previous
    // file's rows.
    rows.clear();
    cols = 0;
    std::string text;
    if (!path || !engine::FileUtils::getInstance()->readFile(path, text)) return false;

    std::vector<std::string> lines;
    splitString(text, lines, '\n');
    for (const std::string& line : lines) {
        std::vector<std::string> fields;
        split(fields, line);
        if (static_cast<int>(fields.size()) > cols) cols = static_cast<int>(fields.size());
        rows.push_back(std::move(fields));
    }
    return true;
}

const char* CSVParser::getData(unsigned row, unsigned col) const {
    if (row >= rows.size() || col >= rows[row].size()) return "";
    return rows[row][col].c_str();
}

int CSVParser::getCols() const { return cols; }

int CSVParser::getRows() const { return static_cast<int>(rows.size()); }

void CSVParser::split(std::vector<std::string>& fields, std::string line) const {
    if (line.empty()) return;
    const int length = static_cast<int>(line.size());
    int i = 0;
    int j = 0;
    // With a comma as separator, the line a,b, (length 4) ends its fields at 1, 3 and 4: the
    // separator at 3 is still below length, so one more pass adds the empty last field.
    do {
        std::string field;
        // Past the end (a line ending in a separator) there is no quote: a final empty field.
        if (i < length && line[i] == '"')
            j = advquoted(line, field, i + 1);
        else
            j = advplain(line, field, i);
        fields.push_back(std::move(field));
        i = j + 1;
    } while (j < length);
}

void CSVParser::splitString(const std::string& text, std::vector<std::string>& lines, const char& delimiter) const {
    std::string::size_type begin = 0;
    while (begin <= text.size()) {
        std::string::size_type end = text.find(delimiter, begin);
        if (end == std::string::npos) end = text.size();
        if (end > begin) lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
}

int CSVParser::advplain(const std::string& line, std::string& field, int start) const {
    const auto length = line.size();
    // substr throws when its start lies beyond the string, hence the clamp; a start equal to the
    // length gives an empty field.
    const auto from = std::min<std::string::size_type>(static_cast<std::string::size_type>(start), length);
    auto j = line.find_first_of(fieldSeparator, from);
    if (j == std::string::npos) j = length;
    field = line.substr(from, j - from);
    return static_cast<int>(j);
}

int CSVParser::advquoted(const std::string& line, std::string& field, int start) const {
    const auto length = line.size();
    field.clear();
    auto k = std::min<std::string::size_type>(static_cast<std::string::size_type>(start), length);
    for (; k < length; ++k) {
        if (line[k] != '"') {
            field += line[k];
        } else if (k + 1 < length && line[k + 1] == '"') {
            // One quote is kept and the extra step skips its twin: "a""b",c gives a"b and returns
            // 6, the index of the comma.
            field += '"';
            ++k;
        } else {
            // Closing quote: whatever follows up to the separator belongs to the field as is.
            auto j = line.find_first_of(fieldSeparator, k + 1);
            if (j == std::string::npos) j = length;
            field.append(line, k + 1, j - (k + 1));
            return static_cast<int>(j);
        }
    }
    // No closing quote was found: the field has taken the rest of the line, separators included.
    return static_cast<int>(length);
}
