// The native methods that the host app calls, exported under JNI's naming rule for the host
// classes com.vexmond.ringwire.GameActivity, .HintReward and .TweetReward, and the load hook
// that hands the VM to the bridge.
#include <jni.h>

#include "Platform/JniBridge.h"
#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {
constexpr const char* kTag = "NativeInterface";
}  // namespace

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    // Installing the route during the load puts it in place before Java can call a native method
    // of this library.
    JniBridge::setJavaVM(vm);
    return JNI_VERSION_1_6;
}

// The null VM takes the JNI route out of HostDispatch, so later host calls no longer use it.
JNIEXPORT void JNICALL JNI_OnUnload(JavaVM* /*vm*/, void* /*reserved*/) { JniBridge::setJavaVM(nullptr); }

JNIEXPORT jfloat JNICALL Java_com_vexmond_ringwire_GameActivity_windowSizeX(JNIEnv*, jclass) {
    logTag(kTag, "windowSizeX");
    float width = Director::getInstance()->getWinSize().width;
    logTag(kTag, "windowSizeX %f", width);
    return width;
}

JNIEXPORT jfloat JNICALL Java_com_vexmond_ringwire_GameActivity_windowSizeY(JNIEnv*, jclass) {
    logTag(kTag, "windowSizeY");
    float height = Director::getInstance()->getWinSize().height;
    logTag(kTag, "windowSizeY %f", height);
    return height;
}

JNIEXPORT void JNICALL Java_com_vexmond_ringwire_HintReward_hintNormCompleted(JNIEnv*, jclass, jboolean done) {
    // An unmet quota is only logged; listeners hear of success alone.
    if (!done) {
        logTag(kTag, "ヒントを得るためのノルマをこなしていない");
        return;
    }
    logTag(kTag, "ヒントを得るためのノルマ達成");
    // The event carries no data: its name is the whole message.
    Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("ShareDeHint");
}

JNIEXPORT void JNICALL Java_com_vexmond_ringwire_TweetReward_tweetCompleted(JNIEnv*, jclass, jboolean done) {
    if (!done) {
        logTag(kTag, "ツイートのノルマをこなしていない");
        return;
    }
    logTag(kTag, "ツイート完了");
    Scene* scene = Director::getInstance()->getRunningScene();
    // The delay runs as an action of the scene, so without a running scene no event is sent.
    if (!scene) return;
    // The sequence waits 0.1 seconds and then dispatches, so the event goes out after this call
    // has returned. The callback captures nothing and looks up the dispatcher when it runs, so it
    // holds no pointer from here.
    scene->runAction(Sequence::create({DelayTime::create(0.1f), CallFunc::create([] {
                                           Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("XXXXX");
                                       })}));
}

}  // extern "C"
