#pragma once
#include <cstdint>

#include "Platform/HostCalls.h"

// What the game asks of the host app. Each function passes its call to the host services
// installed at start-up (HostServices.h): on the phone one static method of the host's
// activity class through JNI, on the desktop and the web page their own services. A call the
// host cannot take does nothing (boolean functions then answer false), and so does every call
// while no services are installed. Strings are UTF-8.

// Scene codes sent with onSceneEnter; 2 and 5 are never sent.
enum class GameSceneCode : int32_t {
    Game = 0,
    Title = 1,
    Help = 3,
    Pause = 4,
    Result = 6,
};

extern "C" {

// One function a host call (HostCalls.h), named as the host contract names it.
#define HOST_CALL_BRIDGE(result, name, params, args) result name params;
RINGWIRE_HOST_CALLS(HOST_CALL_BRIDGE)
#undef HOST_CALL_BRIDGE

// Whether the title screen shows its row of upper icon buttons; asks no host.
bool getIsNeedToDisplay();

}  // extern "C"

inline void onSceneEnter(GameSceneCode code) { onSceneEnter(static_cast<int32_t>(code)); }
