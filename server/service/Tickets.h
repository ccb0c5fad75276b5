#pragma once
#include <cstdint>
#include <optional>
#include <string>

// A ticket: the seed the next run must be played on, issued to one player for one board, with
// its issue and expiry times, signed with the service's key so that it cannot be altered. The
// database only remembers which tickets have been used.
struct Ticket {
    std::string id;  // random, 32 hex digits
    std::string player;
    std::string board;  // "normal", or "daily:YYYY-MM-DD"
    uint64_t seed = 0;
    long long issuedMs = 0, expiresMs = 0;

    std::string seedText() const;
    // "t1.<id>.<player>.<board>.<seed>.<issued>.<expires>.<signature>"
    std::string encode(const std::string& key) const;
    // Nothing when the text is not a ticket this key signed.
    static std::optional<Ticket> decode(const std::string& text, const std::string& key);
};

// The daily board's seed for a day: the same for every player all that day, unknowable before.
uint64_t dailySeed(const std::string& key, const std::string& day);
// "YYYY-MM-DD" of a time in UTC, and "YYYY-MM-DDTHH:MM:SSZ".
std::string utcDay(long long ms);
std::string utcTime(long long ms);
