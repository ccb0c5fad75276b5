#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "Platform/HostServices.h"

// Host services that write every call down, then pass it on: what the desktop and web hosts
// put in front of their own services so that tests and anyone debugging can see what reached
// the host. Each call is one JSON object on one line, {"method":"onSceneEnter","args":[1]},
// named as the host contract names it.
class HostCallLog : public HostServices {
public:
    using Arg = std::variant<int32_t, int64_t, float, std::string>;
    using Sink = std::function<void(const std::string& line)>;

    // `services` (not owned) serves the calls after they are written to `sink`.
    HostCallLog(HostServices& services, Sink sink) : services_(services), sink_(std::move(sink)) {}
    bool getCanShareImages() override { return services_.getCanShareImages(); }
    std::string getMakerPageVersion() override { return services_.getMakerPageVersion(); }

    // The JSON line of one call, without a line break. Strings are made valid UTF-8 first;
    // floats keep nine significant digits, so they read back exactly.
    static std::string toJsonLine(const char* method, const std::vector<Arg>& args);

#define HOST_CALL_LOGGED(result, name, params, args) result name params override;
    RINGWIRE_HOST_CALLS(HOST_CALL_LOGGED)
#undef HOST_CALL_LOGGED

private:
    void write(const char* method, std::vector<Arg> args = {});

    HostServices& services_;
    Sink sink_;
};
