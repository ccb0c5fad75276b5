/*
 * Turns a ticket into dotted text that ends in an HMAC, and back. encode joins seven fields and
 * signs them with the key; decode recomputes the signature over what stands before the last dot,
 * and looks at the fields only when it matches. The same key also yields the daily seed, and the
 * time helpers print milliseconds in UTC.
 */
#include "Tickets.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <vector>

#include "Secrets.h"

namespace {
// Empty parts are kept, so "a..b" gives three and decode can rely on the count of fields.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out(1);
    for (char c : s) {
        if (c == sep)
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

// Refuses more than 18 digits, which keeps std::stoll in range and so from throwing.
bool whole(const std::string& s, long long& out) {
    if (s.empty() || s.size() > 18 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    out = std::stoll(s);
    return true;
}
}  // namespace

std::string Ticket::seedText() const {
    char text[32];
    // Padded with zeros, so a seed of 255 is 00000000000000ff: decode insists on 16 digits.
    std::snprintf(text, sizeof text, "%016" PRIx64, seed);
    return text;
}

std::string Ticket::encode(const std::string& key) const {
    const std::string body = "t1." + id + "." + player + "." + board + "." + seedText() + "." +
                             std::to_string(issuedMs) + "." + std::to_string(expiresMs);
    return body + "." + secrets::hmacHex(key, body);
}

std::optional<Ticket> Ticket::decode(const std::string& text, const std::string& key) {
    if (text.size() > 512) return std::nullopt;
    const size_t lastDot = text.rfind('.');
    if (lastDot == std::string::npos) return std::nullopt;
    const std::string body = text.substr(0, lastDot);
    if (!secrets::sameText(secrets::hmacHex(key, body), text.substr(lastDot + 1))) return std::nullopt;
    const std::vector<std::string> f = split(body, '.');
    if (f.size() != 7 || f[0] != "t1" || f[4].size() != 16) return std::nullopt;
    Ticket t;
    t.id = f[1];
    t.player = f[2];
    t.board = f[3];
    t.seed = std::strtoull(f[4].c_str(), nullptr, 16);
    if (!whole(f[5], t.issuedMs) || !whole(f[6], t.expiresMs)) return std::nullopt;
    return t;
}

// Sixteen hex digits are 64 bits, which fills the seed exactly.
uint64_t dailySeed(const std::string& key, const std::string& day) {
    return std::strtoull(secrets::hmacHex(key, "daily-seed:" + day).substr(0, 16).c_str(), nullptr, 16);
}

namespace {
std::string format(long long ms, const char* pattern) {
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char out[64];
    std::strftime(out, sizeof out, pattern, &tm);
    return out;
}
}  // namespace

std::string utcDay(long long ms) { return format(ms, "%Y-%m-%d"); }
std::string utcTime(long long ms) { return format(ms, "%Y-%m-%dT%H:%M:%SZ"); }
