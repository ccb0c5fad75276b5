#pragma once
#include <jni.h>

#include <string>

#include "Platform/HostServices.h"

// The host services of the phone: each call (HostCalls.h) looks up the static method of the host's
// activity class by its name and JNI signature (JniSignature.h) and calls it. The only code that
// knows the Java side's names. A call the host cannot take (method missing, another signature,
// the host method threw) does nothing; booleans then answer false.
class JniHostCalls : public HostServices {
public:
#define HOST_CALL_JNI(result, name, params, args) result name params override;
    RINGWIRE_HOST_CALLS(HOST_CALL_JNI)
#undef HOST_CALL_JNI
};

class JniHostServices final : public JniHostCalls {
public:
    static constexpr const char* kDefaultHostClass = "com/vexmond/ringwire/GameActivity";

    static JniHostServices* getInstance();

    // Hands the VM over and installs these services as the host of the bridge (null: no VM,
    // and no host services). JNI_OnLoad and JNI_OnUnload do this.
    static void setJavaVM(JavaVM* vm);

    // The class whose static methods are called, in JNI's slash form.
    static void setHostClassName(const std::string& className);
    static std::string getHostClassName();

    // Also kept for the natives that the host calls on its own thread.
    void setWindowSize(float width, float height) override;
    // The window size last reported to the host, for natives called on another thread.
    static float getReportedWidth();
    static float getReportedHeight();
};
