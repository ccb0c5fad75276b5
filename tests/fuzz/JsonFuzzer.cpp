// The ranking client's JSON reader on what a service could answer, and its string writer: any
// bytes written as a JSON string read back as their UTF-8-sanitised selves.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/Utf8.h"
#include "desktop/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (auto j = JsonValue::parse(input)) {
        // Reading members of anything parsed never fails.
        (void)j->stringOf("seed");
        (void)j->integerOf("distance", 0);
        for (const JsonValue& item : j->items()) (void)item.integerOf("notBefore", 0);
    }
    const auto back = JsonValue::parse("{\"k\":" + jsonString(input) + "}");
    if (!back || back->stringOf("k") != utf8::sanitize(input)) __builtin_trap();
    return 0;
}
