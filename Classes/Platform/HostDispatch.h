#pragma once
#include <functional>

#include "Platform/HostCall.h"

// The one place that decides where a host call goes: through JNI once a Java VM has been
// made available (JNI_OnLoad on the phone, the test host on a desktop JVM), otherwise to the
// desktop host services.
class HostDispatch {
public:
    HostDispatch() = delete;

    // Answers a boolean host method's result; false for void methods and failed calls.
    using Route = std::function<bool(const HostCall&)>;

    // Installed by the JNI bridge when it gets a VM; an empty route goes back to the desktop.
    static void setJniRoute(Route route);
    static bool hasJniRoute();

    static bool call(const HostCall& call);
};
