#pragma once
#include <string>
#include <vector>

// Reads a small delimited text file into a grid of text fields. Quoted fields may hold
// separators; a doubled quote inside one stands for a single quote.
class CSVParser {
public:
    // Any one character of fieldSeparator ends a field.
    explicit CSVParser(const std::string& fieldSeparator = ",");

    // Reads the whole file through the engine's search paths and replaces what was read before.
    // False (and no rows) when the file cannot be read.
    bool openFile(const char* path);

    // Field col of non-empty line row; "" when either is out of range. The text lives until the
    // next openFile or the parser's end.
    const char* getData(unsigned row, unsigned col) const;
    // The largest number of fields in any line; 0 before a file is read.
    int getCols() const;
    int getRows() const;

    // Appends the fields of one line; an empty line yields none.
    void split(std::vector<std::string>& fields, std::string line) const;
    // Appends the pieces of text between delimiters, skipping empty ones.
    void splitString(const std::string& text, std::vector<std::string>& lines, const char& delimiter) const;
    // Read one field starting at start (for a quoted field, just after the opening quote) and
    // return the index of the separator that ends it, or the line's length.
    int advplain(const std::string& line, std::string& field, int start) const;
    int advquoted(const std::string& line, std::string& field, int start) const;

private:
    std::vector<std::vector<std::string>> rows;
    std::string fieldSeparator;
    int cols = 0;
};
