#pragma once
#include <cstdint>
#include <string>

#include "Platform/HostCalls.h"

// What the game asks of its host app: one operation for each call of HostCalls.h, with the same
// name and argument order as the host's methods (host/java's HostServices mirrors it).
// One implementation is installed at start-up: JNI on the phone (and on a desktop JVM in the
// tests), the desktop player's services, or the web page's. The bridge functions of
// NativeBridge.h are the game's only way in. Called on the game's thread; strings are UTF-8.
class HostServices {
public:
    virtual ~HostServices() = default;

    // The services every bridge function reaches from now on; not owned, and it must outlive
    // its installation. Null: no host, every call does nothing and booleans answer false.
    static void install(HostServices* services);
    static HostServices* installed();

    // Not a host call: whether a share may carry a picture, so that none is captured in vain.
    virtual bool getCanShareImages() { return true; }
    // Not a host call: the version of what the maker's-apps button opens, which changes when
    // that page has something new; "" where the host cannot tell (the title's "new" badge then
    // goes by its dates).
    virtual std::string getMakerPageVersion() { return ""; }

#define HOST_CALL_OPERATION(result, name, params, args) virtual result name params = 0;
    RINGWIRE_HOST_CALLS(HOST_CALL_OPERATION)
#undef HOST_CALL_OPERATION
};
