#include "jni/JniHostServices.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "engine/base/Log.h"
#include "jni/JniHelper.h"

namespace {
constexpr const char* kTag = "NativeInterface";

std::mutex g_classMutex;
std::string g_hostClass = JniHostServices::kDefaultHostClass;
std::atomic<float> g_reportedWidth{0}, g_reportedHeight{0};

// The arguments of one call as JNI values; the strings made for it (and the class reference)
// are released whatever happens.
struct JniArgs {
    JNIEnv* env;
    std::vector<jobject> refs;
    std::vector<jvalue> values;
    bool ok = true;

    ~JniArgs() {
        for (jobject r : refs) env->DeleteLocalRef(r);
    }
    void add(int32_t v) {
        jvalue j{};
        j.i = v;
        values.push_back(j);
    }
    void add(int64_t v) {
        jvalue j{};
        j.j = v;
        values.push_back(j);
    }
    void add(float v) {
        jvalue j{};
        j.f = v;
        values.push_back(j);
    }
    void add(const std::string& s) {
        jstring js = JniHelper::newString(env, s);
        if (!js) {
            ok = false;
            return;
        }
        refs.push_back(js);
        jvalue j{};
        j.l = js;
        values.push_back(j);
    }
};

// Calls the host's static method; its answer when the signature returns Z, else false.
template <class... A>
bool callHost(const char* method, const char* signature, const A&... args) {
    JniMethodInfo info;
    if (!JniHelper::getStaticMethodInfo(info, JniHostServices::getHostClassName().c_str(), method, signature))
        return false;
    JniArgs jargs{info.env, {info.classID}, {}};
    (jargs.add(args), ...);
    if (!jargs.ok) return false;
    JNIEnv* env = info.env;
    jvalue none{};
    const jvalue* argv = jargs.values.empty() ? &none : jargs.values.data();
    bool answer = false;
    std::string_view sig(signature);
    if (sig.back() == 'Z')
        answer = env->CallStaticBooleanMethodA(info.classID, info.methodID, argv) != JNI_FALSE;
    else
        env->CallStaticVoidMethodA(info.classID, info.methodID, argv);
    // A host method that throws must not leave the exception pending: every later JNI call
    // on this thread would be undefined.
    if (JniHelper::clearException(env)) {
        engine::logTag(kTag, "%s threw in the host; ignored", method);
        answer = false;
    }
    return answer;
}

}  // namespace

JniHostServices* JniHostServices::getInstance() {
    static JniHostServices services;
    return &services;
}

void JniHostServices::setJavaVM(JavaVM* vm) {
    JniHelper::setJavaVM(vm);
    HostServices::install(vm ? getInstance() : nullptr);
}

void JniHostServices::setHostClassName(const std::string& className) {
    std::lock_guard<std::mutex> lock(g_classMutex);
    g_hostClass = className;
}

std::string JniHostServices::getHostClassName() {
    std::lock_guard<std::mutex> lock(g_classMutex);
    return g_hostClass;
}

float JniHostServices::getReportedWidth() { return g_reportedWidth; }
float JniHostServices::getReportedHeight() { return g_reportedHeight; }

void JniHostServices::setWindowSize(float width, float height) {
    g_reportedWidth = width;
    g_reportedHeight = height;
    callHost("setWindowSize", "(FF)V", width, height);
}

void JniHostServices::onSceneEnter(int32_t code) { callHost("onSceneEnter", "(I)V", code); }

void JniHostServices::rankingShowLeaderBoard(int32_t board) { callHost("rankingShowLeaderBoard", "(I)V", board); }

void JniHostServices::rankingReportScore(int64_t score, int32_t board) {
    callHost("rankingReportScore", "(JI)V", score, board);
}

void JniHostServices::launchWebView(const std::string& page) {
    callHost("launchWebView", "(Ljava/lang/String;)V", page);
}

void JniHostServices::addWebView(const std::string& page) { callHost("addWebView", "(Ljava/lang/String;)V", page); }

void JniHostServices::closeWebView() { callHost("closeWebView", "()V"); }

void JniHostServices::launchTwitter(int32_t value, int64_t number, const std::string& text) {
    callHost("launchTwitter", "(IJLjava/lang/String;)V", value, number, text);
}

void JniHostServices::launchTwitterWithMessage(const std::string& message) {
    callHost("launchTwitterWithMessage", "(Ljava/lang/String;)V", message);
}

void JniHostServices::launchTwitterWithImage(const std::string& message, const std::string& imagePath) {
    callHost("launchTwitterWithImage", "(Ljava/lang/String;Ljava/lang/String;)V", message, imagePath);
}

void JniHostServices::oauthLaunchTwitterWithMessage(const std::string& message) {
    callHost("oauthLaunchTwitterWithMessage", "(Ljava/lang/String;)V", message);
}

void JniHostServices::oauthLaunchTwitterWithImage(const std::string& message, const std::string& imagePath) {
    callHost("oauthLaunchTwitterWithImage", "(Ljava/lang/String;Ljava/lang/String;)V", message, imagePath);
}

void JniHostServices::showReviewPopup() { callHost("showReviewPopup", "()V"); }

bool JniHostServices::showPopAdReviewRequestWithTag(const std::string& tag) {
    return callHost("showPopAdReviewRequestWithTag", "(Ljava/lang/String;)Z", tag);
}

void JniHostServices::reportFlurryWithGameCount(int32_t count) { callHost("reportFlurryWithGameCount", "(I)V", count); }

void JniHostServices::reportFlurryWithEvent(const std::string& event) {
    callHost("reportFlurryWithEvent", "(Ljava/lang/String;)V", event);
}

void JniHostServices::showWallAd() { callHost("showWallAd", "()V"); }

void JniHostServices::showOptionalAd(int32_t count) { callHost("showOptionalAd", "(I)V", count); }

void JniHostServices::showOptionalAdRank() { callHost("showOptionalAdRank", "()V"); }

void JniHostServices::showExitAd() { callHost("showExitAd", "()V"); }

void JniHostServices::showPopAdInterstitialWithTag(const std::string& tag) {
    callHost("showPopAdInterstitialWithTag", "(Ljava/lang/String;)V", tag);
}

void JniHostServices::showNuvelLocalNotification(const std::string& message, int32_t seconds, const std::string& key) {
    callHost("showNuvelLocalNotification", "(Ljava/lang/String;ILjava/lang/String;)V", message, seconds, key);
}

void JniHostServices::cancelNuvelLocalNotification(const std::string& key) {
    callHost("cancelNuvelLocalNotification", "(Ljava/lang/String;)V", key);
}

void JniHostServices::showIndicator() { callHost("showIndicator", "()V"); }

void JniHostServices::hideIndicator() { callHost("hideIndicator", "()V"); }

void JniHostServices::showHintAlert(const std::string& message, int32_t value) {
    callHost("showHintAlert", "(Ljava/lang/String;I)V", message, value);
}

bool JniHostServices::getIsConnected() { return callHost("getIsConnected", "()Z"); }
