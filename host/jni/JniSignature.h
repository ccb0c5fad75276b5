#pragma once
#include <cstdint>
#include <string>

// The JNI signature of a host call, from its parameter and result types (HostCalls.h): the
// Java side must offer exactly this, and the JVM test checks that it does.
namespace jni_signature {
template <class T>
struct Code;
template <>
struct Code<void> {
    static constexpr const char* value = "V";
};
template <>
struct Code<bool> {
    static constexpr const char* value = "Z";
};
template <>
struct Code<int32_t> {
    static constexpr const char* value = "I";
};
template <>
struct Code<int64_t> {
    static constexpr const char* value = "J";
};
template <>
struct Code<float> {
    static constexpr const char* value = "F";
};
template <>
struct Code<const std::string&> {
    static constexpr const char* value = "Ljava/lang/String;";
};

template <class C, class R, class... A>
std::string of(R (C::*)(A...)) {
    std::string s = "(";
    ((s += Code<A>::value), ...);
    return s + ")" + Code<R>::value;
}
}  // namespace jni_signature
