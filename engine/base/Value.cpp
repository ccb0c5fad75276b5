/*
 * Reads a loosely typed value as the type the caller asks for, by switching on what is stored and
 * giving false, zero or an empty result where no conversion applies. The const container and key
 * lookups answer a miss with a reference to a shared empty object, so lookups can be chained
 * without null checks. The non-const container accessors instead change the stored value to the
 * requested kind.
 */
#include "engine/base/Value.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace engine {
namespace {
// Const readers return references to these, so they must outlive the calls; a local empty object
// would dangle.
const Value kNull;
const ValueVector kEmptyVector;
const ValueMap kEmptyMap;

// Out-of-range doubles saturate and NaN reads as 0: a plain cast of either is undefined.
long long saturated(double d) {
    using limits = std::numeric_limits<long long>;
    if (std::isnan(d)) return 0;
    // This is 2^63, one above the largest long long, so equality must saturate too. -2^63 itself
    // fits, hence the strict test below.
    if (d >= 9223372036854775808.0) return limits::max();
    if (d < -9223372036854775808.0) return limits::min();
    return static_cast<long long>(d);
}
}  // namespace

bool Value::asBool() const {
    switch (getType()) {
        case Type::Bool:
            return std::get<bool>(v_);
        case Type::Int:
            return std::get<long long>(v_) != 0;
        case Type::Double:
            return std::get<double>(v_) != 0;
        case Type::String: {
            const auto& s = std::get<std::string>(v_);
            // The match is exact and case-sensitive: "True" and "2" read as false, although the
            // integer 2 reads as true.
            return s == "true" || s == "1" || s == "YES" || s == "yes";
        }
        default:
            return false;
    }
}

long long Value::asLongLong() const {
    switch (getType()) {
        case Type::Bool:
            return std::get<bool>(v_) ? 1 : 0;
        case Type::Int:
            return std::get<long long>(v_);
        case Type::Double:
            return saturated(std::get<double>(v_));
        case Type::String:
            // Reads the leading integer only: "12abc" gives 12, "3.9" gives 3, and text without a
            // number gives 0.
            return std::strtoll(std::get<std::string>(v_).c_str(), nullptr, 10);
        default:
            return 0;
    }
}

int Value::asInt() const {
    const long long v = asLongLong();
    // Clamps before narrowing, so a large value stops at the int limit and doesn't wrap round.
    return static_cast<int>(std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

double Value::asDouble() const {
    switch (getType()) {
        case Type::Bool:
            return std::get<bool>(v_) ? 1 : 0;
        case Type::Int:
            return static_cast<double>(std::get<long long>(v_));
        case Type::Double:
            return std::get<double>(v_);
        case Type::String:
            return std::strtod(std::get<std::string>(v_).c_str(), nullptr);
        default:
            return 0;
    }
}

std::string Value::asString() const {
    switch (getType()) {
        case Type::Bool:
            return std::get<bool>(v_) ? "true" : "false";
        case Type::Int:
            return std::to_string(std::get<long long>(v_));
        case Type::Double: {
            char buf[64];
            // Nine significant digits preserve a float but not every double: 1234567890.0 becomes
            // "1.23456789e+09".
            std::snprintf(buf, sizeof buf, "%.9g", std::get<double>(v_));
            return buf;
        }
        case Type::String:
            return std::get<std::string>(v_);
        default:
            return {};
    }
}

const ValueVector& Value::asVector() const {
    return getType() == Type::Vector ? std::get<ValueVector>(v_) : kEmptyVector;
}
const ValueMap& Value::asMap() const { return getType() == Type::Map ? std::get<ValueMap>(v_) : kEmptyMap; }
ValueVector& Value::asVector() {
    // Content of another type is discarded here, so a null value turns into an empty vector ready
    // to be filled.
    if (getType() != Type::Vector) v_ = ValueVector{};
    return std::get<ValueVector>(v_);
}
ValueMap& Value::asMap() {
    if (getType() != Type::Map) v_ = ValueMap{};
    return std::get<ValueMap>(v_);
}

const Value& Value::operator[](const std::string& key) const {
    if (getType() != Type::Map) return kNull;
    const auto& m = std::get<ValueMap>(v_);
    auto it = m.find(key);
    // Uses the iterator from find because the map's own operator[] would insert a missing key.
    return it == m.end() ? kNull : it->second;
}

bool Value::has(const std::string& key) const {
    // True also for a key that holds a null value, which operator[] can't tell from an absent one.
    return getType() == Type::Map && std::get<ValueMap>(v_).count(key) != 0;
}

}  // namespace engine
