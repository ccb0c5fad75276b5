#include "Platform/NativeBridge.h"

#include "Platform/HostServices.h"

extern "C" {

// Each passes its call to the installed services; with none, nothing happens (false).
#define HOST_CALL_BRIDGE(result, name, params, args)                                \
    result name params {                                                            \
        if (HostServices* host = HostServices::installed()) return host->name args; \
        return result();                                                            \
    }
RINGWIRE_HOST_CALLS(HOST_CALL_BRIDGE)
#undef HOST_CALL_BRIDGE

bool getIsNeedToDisplay() { return true; }

}  // extern "C"
