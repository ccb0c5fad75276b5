/*
 * Keeps the process's JavaVM and answers the calling thread's JNIEnv from it; the class and method
 * lookup builds on that. setJavaVM has to come first: until then getEnv gives null and lookups
 * answer false.
 */
#include "jni/JniHelper.h"

#include <atomic>
#include <string>

#include "Platform/Utf8.h"

namespace {
std::atomic<JavaVM*> g_vm{nullptr};

// Detaches a thread that we attached, when it ends.
struct AttachedThread {
    JavaVM* vm = nullptr;
    ~AttachedThread() {
        if (vm) vm->DetachCurrentThread();
    }
};
// Only getEnv sets vm here, after its own attach succeeded, so a thread that Java started is not
// detached when it ends.
thread_local AttachedThread t_attached;
}  // namespace

void JniHelper::setJavaVM(JavaVM* vm) { g_vm = vm; }

JavaVM* JniHelper::getJavaVM() { return g_vm; }

JNIEnv* JniHelper::getEnv() {
    JavaVM* vm = g_vm;
    if (!vm) return nullptr;
    void* env = nullptr;
    jint rc = vm->GetEnv(&env, JNI_VERSION_1_6);
    if (rc == JNI_OK) return static_cast<JNIEnv*>(env);
    // Only a detached thread goes on to attach; another code, such as an unsupported version,
    // leaves no environment to use.
    if (rc != JNI_EDETACHED) return nullptr;
    if (vm->AttachCurrentThreadAsDaemon(&env, nullptr) != JNI_OK) return nullptr;
    t_attached.vm = vm;
    return static_cast<JNIEnv*>(env);
}

bool JniHelper::clearException(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

bool JniHelper::getStaticMethodInfo(JniMethodInfo& info, const char* className, const char* methodName,
                                    const char* signature) {
    info = {};
    JNIEnv* env = getEnv();
    if (!env) return false;
    jclass cls = env->FindClass(className);
    if (!cls) {
        clearException(env);
        return false;
    }
    jmethodID id = env->GetStaticMethodID(cls, methodName, signature);
    if (!id) {
        clearException(env);
        env->DeleteLocalRef(cls);
        return false;
    }
    info.env = env;
    info.classID = cls;
    info.methodID = id;
    return true;
}

jstring JniHelper::newString(JNIEnv* env, std::string_view utf8) {
    std::u16string text = utf8::toUtf16(utf8);
    static_assert(sizeof(jchar) == sizeof(char16_t));
    // The length counts UTF-16 units, not characters: an emoji of four UTF-8 bytes goes over as
    // two units.
    jstring s = env->NewString(reinterpret_cast<const jchar*>(text.data()), static_cast<jsize>(text.size()));
    if (!s) clearException(env);
    return s;
}
