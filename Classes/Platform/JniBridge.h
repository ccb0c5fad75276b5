#pragma once
#include <jni.h>

#include <string>

#include "Platform/HostCall.h"

// The JNI route of the host calls: each call looks up the static method of the host's
// activity class and calls it with the arguments converted by its signature.
class JniBridge {
public:
    JniBridge() = delete;

    static constexpr const char* kDefaultHostClass = "com/vexmond/ringwire/GameActivity";

    // Hands the VM to the bridge: from now on host calls go through JNI (null: back to the
    // desktop host). JNI_OnLoad does this when the host loads the library.
    static void setJavaVM(JavaVM* vm);

    // The class whose static methods are called, in JNI's slash form.
    static void setHostClassName(const std::string& className);
    static std::string getHostClassName();

    // Makes the call; a boolean method's answer, false for void methods and whenever the
    // method is missing, the arguments do not fit its signature or the host method threw.
    static bool call(const HostCall& call);
};
