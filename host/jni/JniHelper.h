#pragma once
#include <jni.h>

#include <string_view>

// What a static method lookup yields: the calling thread's environment, a local reference to
// the class (the caller deletes it) and the method.
struct JniMethodInfo {
    JNIEnv* env = nullptr;
    jclass classID = nullptr;
    jmethodID methodID = nullptr;
};

// Our small JNI toolkit. It uses only the JavaVM and JNIEnv function tables, so the library
// needs no link to a JVM: whoever starts the VM hands it over.
class JniHelper {
public:
    JniHelper() = delete;

    static void setJavaVM(JavaVM* vm);
    static JavaVM* getJavaVM();

    // The calling thread's environment; a thread the VM does not know yet is attached (as a
    // daemon, detached again when the thread ends). Null without a VM.
    static JNIEnv* getEnv();

    // Finds the class ("com/x/Y") and its static method by name and type signature. A
    // lookup that fails clears the exception it raised, releases what it took and answers
    // false.
    static bool getStaticMethodInfo(JniMethodInfo& info, const char* className, const char* methodName,
                                    const char* signature);

    // A Java string holding exactly the text of the UTF-8 input. NewStringUTF expects
    // modified UTF-8 and mangles characters outside the BMP, so the text goes over as UTF-16.
    // Null (with the exception cleared) when the VM is out of memory.
    static jstring newString(JNIEnv* env, std::string_view utf8);

    // Clears a pending exception; true if there was one.
    static bool clearException(JNIEnv* env);
};
