#pragma once
#include <string_view>

namespace engine {

// The line of text that starts at `at`, as std::getline gives it: up to the next '\n' (the break
// not part of it), no empty line after a final break. Moves `at` past it; false at the end. For
// readers without streams, whose locale machinery is a large part of the web build's library.
inline bool nextLine(std::string_view text, size_t& at, std::string_view& line) {
    if (at >= text.size()) return false;
    const size_t end = text.find('\n', at);
    line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    at = end == std::string_view::npos ? text.size() : end + 1;
    return true;
}

}  // namespace engine
