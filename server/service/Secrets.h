#pragma once
#include <string>

// The service's randomness, digests and its signing key, all through OpenSSL.
namespace secrets {

// Hex of n bytes from the system's strong source.
std::string randomHex(size_t bytes);
std::string sha256Hex(const std::string& data);
std::string hmacHex(const std::string& key, const std::string& message);
// Compares in time independent of where they differ.
bool sameText(const std::string& a, const std::string& b);
// The key in DIR/server-secret, made on first use (readable by its owner only). Throws with a
// message that names the file, never its contents.
std::string loadOrCreateKey(const std::string& dir);

}  // namespace secrets
