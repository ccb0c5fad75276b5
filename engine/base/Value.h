#pragma once
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace engine {

class Value;
using ValueVector = std::vector<Value>;
using ValueMap = std::map<std::string, Value>;

// A loosely typed value, as property lists and map properties hold them. Reading a value as
// another type converts where that is meaningful ("12" as int is 12) and yields zero otherwise.
// Readers of files convert numbers through CheckedNumber.h, which also logs what is out of range.
class Value {
public:
    enum class Type { Null, Bool, Int, Double, String, Vector, Map };

    Value() = default;
    Value(bool v) : v_(v) {}
    Value(int v) : v_(static_cast<long long>(v)) {}
    Value(long long v) : v_(v) {}
    Value(float v) : v_(static_cast<double>(v)) {}
    Value(double v) : v_(v) {}
    Value(const char* v) : v_(std::string(v)) {}
    Value(std::string v) : v_(std::move(v)) {}
    Value(ValueVector v) : v_(std::move(v)) {}
    Value(ValueMap v) : v_(std::move(v)) {}

    Type getType() const { return static_cast<Type>(v_.index()); }
    bool isNull() const { return getType() == Type::Null; }

    bool asBool() const;
    // Numbers beyond the type's range saturate; NaN reads as 0.
    int asInt() const;
    long long asLongLong() const;
    float asFloat() const { return static_cast<float>(asDouble()); }
    double asDouble() const;
    std::string asString() const;

    // Empty containers when the value holds something else.
    const ValueVector& asVector() const;
    const ValueMap& asMap() const;
    ValueVector& asVector();
    ValueMap& asMap();

    // Map lookup; a null value when absent or not a map.
    const Value& operator[](const std::string& key) const;
    bool has(const std::string& key) const;

private:
    std::variant<std::monostate, bool, long long, double, std::string, ValueVector, ValueMap> v_;
};

}  // namespace engine
