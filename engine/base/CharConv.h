#pragma once
#include <charconv>
#include <concepts>
#include <version>

// std::from_chars and std::to_chars for floating point, which not every C++ library has (the web
// build's lacks them). Where the standard library has them they are used as they are; elsewhere
// the C library's strtod/strtof and snprintf stand in under the same contract: no leading
// whitespace or '+', no hexadecimal, the value left alone on an error, and the shortest text that
// reads back to the same float.
namespace engine {

namespace portable {
std::from_chars_result fromChars(const char* first, const char* last, double& value);
std::from_chars_result fromChars(const char* first, const char* last, float& value);
std::to_chars_result toChars(char* first, char* last, float value);
}  // namespace portable

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
inline std::from_chars_result fromChars(const char* first, const char* last, double& value) {
    return std::from_chars(first, last, value);
}
inline std::from_chars_result fromChars(const char* first, const char* last, float& value) {
    return std::from_chars(first, last, value);
}
inline std::to_chars_result toChars(char* first, char* last, float value) { return std::to_chars(first, last, value); }
#else
using portable::fromChars;
using portable::toChars;
#endif

template <std::integral T>
std::from_chars_result fromChars(const char* first, const char* last, T& value) {
    return std::from_chars(first, last, value);
}

}  // namespace engine
