#include "jni/JniHostServices.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "engine/base/Log.h"
#include "jni/JniHelper.h"
#include "jni/JniSignature.h"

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
    JniHostCalls::setWindowSize(width, height);
}

// The signature is made once a call, from the operation's type.
#define HOST_CALL_JNI(result, name, params, args)                                               \
    result JniHostCalls::name params {                                                          \
        static const std::string signature = jni_signature::of(&HostServices::name);            \
        return static_cast<result>(callHost(#name, signature.c_str() HOST_CALL_JNI_ARGS args)); \
    }
// ", a, b" of "(a, b)", and nothing of "()".
#define HOST_CALL_JNI_ARGS(...) __VA_OPT__(, ) __VA_ARGS__
RINGWIRE_HOST_CALLS(HOST_CALL_JNI)
#undef HOST_CALL_JNI_ARGS
#undef HOST_CALL_JNI
