// The native methods that the host app calls, exported under JNI's naming rule for the host
// classes com.vexmond.ringwire.GameActivity, .HintReward and .TweetReward, and the load hook
// that hands the VM to the bridge. The host may call them on any of its threads: their work
// runs on the game's thread (at once when called there, else at the start of the next frame).
#include <jni.h>

#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/GameThread.h"
#include "engine/scene/Scene.h"
#include "jni/JniHostServices.h"

using namespace engine;

namespace {
constexpr const char* kTag = "NativeInterface";

// An answer is needed now, so another thread gets the size the game last reported to the
// host (setWindowSize at start-up): the director is the game thread's alone, and so is the
// log, where the lines wait for the next frame.
float windowSize(const char* name, bool width) {
    float value = 0;
    if (GameThread::isCurrent()) {
        Size win = Director::getInstance()->getWinSize();
        value = width ? win.width : win.height;
    } else {
        value = width ? JniHostServices::getReportedWidth() : JniHostServices::getReportedHeight();
    }
    GameThread::run([name, value] {
        logTag(kTag, "%s", name);
        logTag(kTag, "%s %f", name, value);
    });
    return value;
}
}  // namespace

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    JniHostServices::setJavaVM(vm);
    return JNI_VERSION_1_6;
}

JNIEXPORT void JNICALL JNI_OnUnload(JavaVM* /*vm*/, void* /*reserved*/) { JniHostServices::setJavaVM(nullptr); }

JNIEXPORT jfloat JNICALL Java_com_vexmond_ringwire_GameActivity_windowSizeX(JNIEnv*, jclass) {
    return windowSize("windowSizeX", true);
}

JNIEXPORT jfloat JNICALL Java_com_vexmond_ringwire_GameActivity_windowSizeY(JNIEnv*, jclass) {
    return windowSize("windowSizeY", false);
}

JNIEXPORT void JNICALL Java_com_vexmond_ringwire_HintReward_hintNormCompleted(JNIEnv*, jclass, jboolean done) {
    GameThread::run([done] {
        if (!done) {
            logTag(kTag, "ヒントを得るためのノルマをこなしていない");
            return;
        }
        logTag(kTag, "ヒントを得るためのノルマ達成");
        Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("ShareDeHint");
    });
}

JNIEXPORT void JNICALL Java_com_vexmond_ringwire_TweetReward_tweetCompleted(JNIEnv*, jclass, jboolean done) {
    GameThread::run([done] {
        if (!done) {
            logTag(kTag, "ツイートのノルマをこなしていない");
            return;
        }
        logTag(kTag, "ツイート完了");
        Scene* scene = Director::getInstance()->getRunningScene();
        if (!scene) return;
        scene->runAction(Sequence::create(
            {DelayTime::create(0.1f),
             CallFunc::create([] { Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("XXXXX"); })}));
    });
}

}  // extern "C"
