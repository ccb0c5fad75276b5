#pragma once
#include <cstddef>
#include <string>

namespace engine {

// Base64 (standard alphabet, '=' padding optional) to bytes. Whitespace between the characters
// is skipped, as property lists wrap their data lines. False on any other character or a
// truncated group; `out` is then left as it was.
bool decodeBase64(const std::string& text, std::string& out);

// Inflates gzip or zlib data (told apart by its header) into bytes. Refuses output larger than
// maxSize bytes, so a small hostile file cannot take the memory. False with a short reason in
// `error` on damaged, truncated or oversized data; `out` is then left as it was.
bool inflateData(const std::string& compressed, std::string& out, std::string& error, size_t maxSize = 64u << 20);

}  // namespace engine
