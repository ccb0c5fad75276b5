/*
 * Turns a host call into one line of JSON, hands it to the sink, then passes the call to the
 * wrapped services. The forwarding methods are generated from the host call table and share write,
 * which formats through toJsonLine.
 */
#include "Platform/HostCallLog.h"

#include <cmath>
#include <cstdio>

#include "Platform/JsonString.h"
#include "Platform/Utf8.h"

namespace {

void appendJsonNumber(std::string& out, float v) {
    // JSON has no form for NaN or infinity.
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    char buf[32];
    // 0.1f, for one, comes out as 0.100000001.
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    out += buf;
}
}  // namespace

std::string HostCallLog::toJsonLine(const char* method, const std::vector<Arg>& args) {
    std::string out = "{\"method\":";
    appendJsonString(out, method ? method : "");
    out += ",\"args\":[";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) out += ',';
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::string>)
                    appendJsonString(out, v);
                else if constexpr (std::is_same_v<T, float>)
                    appendJsonNumber(out, v);
                else
                    out += std::to_string(v);
            },
            args[i]);
    }
    out += "]}";
    return out;
}

void HostCallLog::write(const char* method, std::vector<Arg> args) {
    // With an empty sink nothing is written, yet the call still reaches the services.
    if (sink_) sink_(toJsonLine(method, args));
}

// Each call: its line first, then the services' answer.
#define HOST_CALL_LOGGED(result, name, params, args) \
    result HostCallLog::name params {                \
        write(#name, {HOST_CALL_UNWRAP args});       \
        return services_.name args;                  \
    }
// Returning the service's result also compiles for the void rows, since C++ lets a void function
// return a void expression.
RINGWIRE_HOST_CALLS(HOST_CALL_LOGGED)
#undef HOST_CALL_LOGGED
