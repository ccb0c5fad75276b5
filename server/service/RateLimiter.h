#pragma once
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

// A bucket of requests for each key (an address, a player): `perMinute` requests a minute on
// average, up to `burst` at once. Zero per minute: no limit.
class RateLimiter {
public:
    RateLimiter(double perMinute, double burst) : perSecond(perMinute / 60), burst(burst) {}

    // True if the key may make a request now; otherwise the seconds until it may.
    bool allow(const std::string& key, double& retryAfter) {
        if (perSecond <= 0) return true;
        const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        std::lock_guard lock(mutex);
        if (buckets.size() > 100000) forgetFull(now);
        auto [it, added] = buckets.try_emplace(key, Bucket{burst, now});
        Bucket& b = it->second;
        b.tokens = std::min(burst, b.tokens + (now - b.at) * perSecond);
        b.at = now;
        if (b.tokens >= 1) {
            b.tokens -= 1;
            return true;
        }
        retryAfter = (1 - b.tokens) / perSecond;
        return false;
    }

private:
    struct Bucket {
        double tokens, at;
    };
    // Keys whose bucket has filled again are as good as new.
    void forgetFull(double now) {
        for (auto it = buckets.begin(); it != buckets.end();)
            it = it->second.tokens + (now - it->second.at) * perSecond >= burst ? buckets.erase(it) : std::next(it);
    }

    double perSecond, burst;
    std::mutex mutex;
    std::unordered_map<std::string, Bucket> buckets;
};
