/*
 * Sends a host call through the JNI route, or to the desktop host while that route is empty.
 */
#include "Platform/HostDispatch.h"

#include "desktop/DesktopHost.h"

namespace {
// Built on first use, whatever the static initialisation order.
HostDispatch::Route& jniRoute() {
    static HostDispatch::Route route;
    return route;
}
}  // namespace

void HostDispatch::setJniRoute(Route route) { jniRoute() = std::move(route); }

bool HostDispatch::hasJniRoute() { return static_cast<bool>(jniRoute()); }

bool HostDispatch::call(const HostCall& call) {
    if (const Route& route = jniRoute()) return route(call);
    return DesktopHost::getInstance()->handleCall(call);
}
