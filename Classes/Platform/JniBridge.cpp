/*
 * Turns a HostCall into a call of a static Java method. setJavaVM makes call the JNI route of
 * HostDispatch; call then finds the method on the current host class, converts the arguments to
 * jvalues by the signature, invokes it and clears what it threw. The class name is shared state,
 * so it is read and written under a mutex.
 */
#include "Platform/JniBridge.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "Platform/HostDispatch.h"
#include "Platform/JniHelper.h"
#include "engine/base/Log.h"

namespace {
constexpr const char* kTag = "NativeInterface";

std::mutex g_classMutex;
std::string g_hostClass = JniBridge::kDefaultHostClass;

// Local references made for one call, released whatever happens.
struct LocalRefs {
    JNIEnv* env;
    std::vector<jobject> refs;
    // A native thread that never returns to Java does not get its local references freed, so they
    // would pile up call after call.
    ~LocalRefs() {
        for (jobject r : refs) env->DeleteLocalRef(r);
    }
};

// Converts the arguments by the parameter letters of the signature; false when they do not
// match (a bridge function that disagrees with its own signature).
bool convertArgs(JNIEnv* env, const HostCall& call, std::vector<jvalue>& values, LocalRefs& refs, char& result) {
    const char* p = call.signature;
    if (!p || *p != '(') return false;
    ++p;
    size_t i = 0;
    while (*p && *p != ')') {
        if (i >= call.args.size()) return false;
        const HostArg& arg = call.args[i++];
        jvalue v{};
        if (*p == 'I' && std::holds_alternative<int32_t>(arg)) {
            v.i = std::get<int32_t>(arg);
            ++p;
        } else if (*p == 'J' && std::holds_alternative<int64_t>(arg)) {
            v.j = std::get<int64_t>(arg);
            ++p;
        } else if (*p == 'F' && std::holds_alternative<float>(arg)) {
            v.f = std::get<float>(arg);
            ++p;
        } else if (std::strncmp(p, "Ljava/lang/String;", 18) == 0 && std::holds_alternative<std::string>(arg)) {
            jstring s = JniHelper::newString(env, std::get<std::string>(arg));
            if (!s) return false;
            // Recorded at once, so a mismatch in a later argument still releases it.
            refs.refs.push_back(s);
            v.l = s;
            p += 18;
        } else {
            return false;
        }
        values.push_back(v);
    }
    // The loop also stops at the end of an unclosed signature; that and left-over arguments are
    // refused here.
    if (*p != ')' || i != call.args.size()) return false;
    result = p[1];
    return (result == 'V' || result == 'Z') && p[2] == '\0';
}
}  // namespace

void JniBridge::setJavaVM(JavaVM* vm) {
    JniHelper::setJavaVM(vm);
    if (vm)
        HostDispatch::setJniRoute(&JniBridge::call);
    else
        HostDispatch::setJniRoute(nullptr);
}

void JniBridge::setHostClassName(const std::string& className) {
    std::lock_guard<std::mutex> lock(g_classMutex);
    g_hostClass = className;
}

std::string JniBridge::getHostClassName() {
    std::lock_guard<std::mutex> lock(g_classMutex);
    return g_hostClass;
}

bool JniBridge::call(const HostCall& call) {
    JniMethodInfo info;
    // The name is a copy that lives until this statement ends, so its c_str() holds during the
    // lookup.
    if (!JniHelper::getStaticMethodInfo(info, getHostClassName().c_str(), call.method, call.signature)) return false;
    JNIEnv* env = info.env;
    LocalRefs refs{env, {info.classID}};
    std::vector<jvalue> values;
    values.reserve(call.args.size());
    char result = 'V';
    if (!convertArgs(env, call, values, refs, result)) {
        engine::logTag(kTag, "%s: arguments do not fit %s", call.method, call.signature);
        return false;
    }
    jvalue none{};
    // data() of an empty vector may be null, so a call without arguments points at a dummy value.
    const jvalue* argv = values.empty() ? &none : values.data();
    bool answer = false;
    if (result == 'Z')
        answer = env->CallStaticBooleanMethodA(info.classID, info.methodID, argv) != JNI_FALSE;
    else
        env->CallStaticVoidMethodA(info.classID, info.methodID, argv);
    // A host method that throws must not leave the exception pending: every later JNI call
    // on this thread would be undefined.
    if (JniHelper::clearException(env)) {
        engine::logTag(kTag, "%s threw in the host; ignored", call.method);
        // The value returned by a call that threw means nothing.
        answer = false;
    }
    return answer;
}
