#pragma once
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// One argument of a host method: int (I), 64-bit integer (J), float (F) or string.
using HostArg = std::variant<int32_t, int64_t, float, std::string>;

// One call to a static method of the host app's activity class: its name and JNI type
// signature, and the arguments in signature order. The JNI route converts the arguments by
// the signature; the desktop host acts on the name.
struct HostCall {
    const char* method = "";
    const char* signature = "";
    std::vector<HostArg> args;
};
