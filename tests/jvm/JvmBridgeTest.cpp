// The bridge against a real JVM started in this process: the library is loaded by Java as
// the host app loads it, the calls go to the Java host classes and the recording test double,
// and the natives are called back from Java.
#include <dlfcn.h>
#include <jni.h>

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "Platform/HostServices.h"
#include "Platform/NativeBridge.h"
#include "engine/scene/Scene.h"
#include "jni/JniHostServices.h"
#include "jni/JniSignature.h"
#include "support/EngineFixture.h"

// In sanitized builds: the JVM takes SIGSEGV for its own checks, and keeps what it allocates
// at start-up until the process ends.
extern "C" const char* __asan_default_options() { return "handle_segv=0:allow_user_segv_handler=1"; }
// LeakSanitizer drops a leak when a frame of its allocation stack matches the pattern, so leaks
// whose stack doesn't pass through libjvm.so are still reported.
extern "C" const char* __lsan_default_suppressions() { return "leak:libjvm.so\n"; }

namespace {
// FindClass wants slashes between the package parts; the dotted form isn't found.
constexpr const char* kActivity = "com/vexmond/ringwire/GameActivity";
constexpr const char* kRecorder = "com/vexmond/ringwire/test/RecordingHost";
constexpr const char* kNatives = "com/vexmond/ringwire/test/NativeCalls";

// What the VM prints (checked-JNI warnings among it), kept so tests can see misuse.
std::mutex g_vmOutputMutex;
// Only ever appended to, across all tests of the process, so a test has to look from an offset
// taken at its own start.
std::string g_vmOutput;

// Stands in for vfprintf inside the VM, which may print from threads of its own; the lock keeps
// their pieces from tearing the string.
jint JNICALL captureVmOutput(FILE*, const char* format, va_list args) {
    char buf[2048];
    // Text beyond 2047 bytes is cut off in the buffer, while n still holds the full length, the
    // result vfprintf would give.
    int n = std::vsnprintf(buf, sizeof buf, format, args);
    std::lock_guard<std::mutex> lock(g_vmOutputMutex);
    g_vmOutput += buf;
    return n;
}

// Returns a copy made under the lock, so callers can search it while the VM goes on printing.
std::string vmOutput() {
    std::lock_guard<std::mutex> lock(g_vmOutputMutex);
    return g_vmOutput;
}

// One VM per process (JNI allows no second one), with checked JNI on.
JavaVM* startJvm() {
    // The static's initializer runs once, on the first test's thread, which JNI thereby attaches
    // as the VM's main thread. A failed start is remembered too: later calls return the same
    // pointer and don't try again.
    static JavaVM* vm = [] {
        static std::string classPath = std::string("-Djava.class.path=") + JVM_CLASS_PATH;
        JavaVMOption options[] = {
            {classPath.data(), nullptr},
            {const_cast<char*>("-Xcheck:jni"), nullptr},
            {const_cast<char*>("-Xss2m"), nullptr},
            {const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&captureVmOutput)},
        };
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = sizeof options / sizeof options[0];
        args.options = options;
        // An option the VM doesn't know makes creation fail instead of being dropped, so checked
        // JNI can't go missing unnoticed.
        args.ignoreUnrecognized = JNI_FALSE;
        JavaVM* created = nullptr;
        JNIEnv* env = nullptr;
        if (JNI_CreateJavaVM(&created, reinterpret_cast<void**>(&env), &args) != JNI_OK) return created;
        // As the host app does: the activity's class loads the library, whose JNI_OnLoad takes
        // the VM.
        jclass activity = env->FindClass(kActivity);
        // If either lookup fails, load stays null and the call below is skipped, because making it
        // with an exception pending would be misuse of JNI.
        jmethodID load =
            activity ? env->GetStaticMethodID(activity, "loadNativeLibrary", "(Ljava/lang/String;)V") : nullptr;
        if (load) {
            jstring path = env->NewStringUTF(RINGWIRE_LIBRARY);
            env->CallStaticVoidMethod(activity, load, path);
            env->DeleteLocalRef(path);
        }
        // ExceptionDescribe also clears the exception, so the VM is handed back usable. A library
        // that failed to load shows up later, when SetUp finds no host services installed.
        if (env->ExceptionCheck()) env->ExceptionDescribe();
        // This thread has no Java caller whose return would free its local references, so they
        // last until deleted by hand.
        if (activity) env->DeleteLocalRef(activity);
        return created;
    }();
    return vm;
}

// The code points of a text, as the recording host lists them: "S[30c6 3099]".
std::string S(std::u32string_view text) {
    std::string out = "S[";
    char buf[16];
    // Works on whole code points: U+1F600 becomes "1f600", not two surrogates. The separator goes
    // before each entry but the first, and an empty text gives "S[]".
    for (size_t i = 0; i < text.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%s%x", i ? " " : "", static_cast<unsigned>(text[i]));
        out += buf;
    }
    return out + "]";
}

// The result screen's share text for 123 m and the title screen's, with the voiced marks
// stored as combining characters (U+3099), exactly as the game sends them.
const char* kResultShare = "ヌプカ通し123mまて\u3099成功www\n#ミレロ #Mirelo #ヌプカ\nhttps://example.org/app";
// The same text as UTF-32. The expected side thus never goes through a UTF-8 decoder, and a
// decoding error in the bridge can't cancel itself out. Change both strings together.
const char32_t* kResultShareCp = U"ヌプカ通し123mまて\u3099成功www\n#ミレロ #Mirelo #ヌプカ\nhttps://example.org/app";
const char* kTitleShare =
    "超シュールケ\u3099ームw「ヌプカ」何mまて\u3099棒に当たらす\u3099に進める？\n#ミレロ #Mirelo #ヌプカ";
const char32_t* kTitleShareCp =
    U"超シュールケ\u3099ームw「ヌプカ」何mまて\u3099棒に当たらす\u3099に進める？\n#ミレロ #Mirelo #ヌプカ";
// Outside the Basic Multilingual Plane: surrogate pairs in Java, four bytes in UTF-8.
const char* kEmoji = "Nice 😀 run 🎉𝄞";
const char32_t* kEmojiCp = U"Nice 😀 run 🎉𝄞";

// Gives each test the shared VM, this thread's JNIEnv and a freshly installed recorder, and checks
// afterwards that the test left neither a JNI warning nor a pending exception. env belongs to the
// thread that ran SetUp and mustn't be used from another.
class JvmBridge : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        vm = startJvm();
        ASSERT_NE(vm, nullptr) << "the JVM did not start";
        // GetEnv doesn't attach a thread; it succeeds because the tests run on the thread that
        // created the VM.
        ASSERT_EQ(vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8), JNI_OK);
        ASSERT_EQ(HostServices::installed(), JniHostServices::getInstance())
            << "JNI_OnLoad did not install the JNI host services\n"
            << vmOutput();
        JniHostServices::setHostClassName(JniHostServices::kDefaultHostClass);
        // Tests rely on the record being empty and the boolean answers being false after this
        // call.
        callStatic(kRecorder, "install", "()V");
        // Taken last, so that warnings from VM start-up, from earlier tests or from the set-up
        // itself aren't charged to this test.
        vmOutputBefore = vmOutput().size();
    }
    void TearDown() override {
        // TearDown runs even when an ASSERT has cut the test short, so a host class switched by
        // one test doesn't reach the next.
        JniHostServices::setHostClassName(JniHostServices::kDefaultHostClass);
        // Checked JNI reports misuse (a call with an exception pending, local references
        // piling up) as warnings.
        EXPECT_EQ(vmOutput().substr(vmOutputBefore).find("WARNING"), std::string::npos) << vmOutput();
        EXPECT_FALSE(env->ExceptionCheck());
        EngineFixture::TearDown();
    }

    // The caller owns the returned local reference and has to delete it. For an unknown class the
    // result is null, and ExceptionDescribe has already cleared the exception.
    jclass findClass(const char* name) {
        jclass c = env->FindClass(name);
        if (!c) env->ExceptionDescribe();
        return c;
    }
    // The arguments travel through C varargs, where nothing checks them against sig, so callers
    // must pass the JNI types it names. The return type is void because the ASSERT macros need
    // that.
    template <class... A>
    void callStatic(const char* cls, const char* name, const char* sig, A... args) {
        jclass c = findClass(cls);
        ASSERT_NE(c, nullptr) << cls;
        jmethodID m = env->GetStaticMethodID(c, name, sig);
        ASSERT_NE(m, nullptr) << name;
        env->CallStaticVoidMethod(c, m, args...);
        env->DeleteLocalRef(c);
        ASSERT_FALSE(env->ExceptionCheck()) << name;
    }
    // Returns a value, so it can't use ASSERT. A missing class or method gives -1, which matches
    // no window size and so fails the caller's comparison; a missing method also leaves an
    // exception that is reported here.
    float callFloat(const char* cls, const char* name) {
        jclass c = findClass(cls);
        jmethodID m = c ? env->GetStaticMethodID(c, name, "()F") : nullptr;
        float v = m ? env->CallStaticFloatMethod(c, m) : -1;
        if (env->ExceptionCheck()) {
            env->ExceptionDescribe();
            ADD_FAILURE() << name << " threw";
        }
        if (c) env->DeleteLocalRef(c);
        return v;
    }
    int recordedCount() {
        jclass c = findClass(kRecorder);
        int n = env->CallStaticIntMethod(c, env->GetStaticMethodID(c, "count", "()I"));
        EXPECT_FALSE(env->ExceptionCheck());
        env->DeleteLocalRef(c);
        return n;
    }
    std::string recorded(int index) {
        jclass c = findClass(kRecorder);
        auto s = static_cast<jstring>(
            env->CallStaticObjectMethod(c, env->GetStaticMethodID(c, "describe", "(I)Ljava/lang/String;"), index));
        EXPECT_FALSE(env->ExceptionCheck());
        // The description is ASCII, so modified UTF-8 reads it as it is.
        const char* chars = env->GetStringUTFChars(s, nullptr);
        // Copied before the release, after which chars is no longer valid.
        std::string out = chars;
        env->ReleaseStringUTFChars(s, chars);
        env->DeleteLocalRef(s);
        env->DeleteLocalRef(c);
        return out;
    }
    std::string lastRecorded() {
        // With nothing recorded, index -1 would be asked for; the placeholder makes the comparison
        // fail with a readable text instead.
        int n = recordedCount();
        return n ? recorded(n - 1) : "(nothing)";
    }
    void setAnswers(bool connected, bool review) {
        callStatic(kRecorder, "setAnswers", "(ZZ)V", static_cast<jboolean>(connected), static_cast<jboolean>(review));
    }
    void setThrowing(const char* method) {
        jstring s = env->NewStringUTF(method);
        callStatic(kRecorder, "setThrowing", "(Ljava/lang/String;)V", s);
        env->DeleteLocalRef(s);
    }

    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    size_t vmOutputBefore = 0;
};

TEST_F(JvmBridge, EveryOutgoingFunctionReachesItsHostMethodWithItsArguments) {
    struct Case {
        const char* method;
        // Looked up on the activity class itself, so the real host is held to the contract even
        // though the recorder is what answers the call.
        const char* signature;
        std::function<void()> call;
        std::string expected;
    };
    const Case cases[] = {
        {"setWindowSize", "(FF)V", [] { setWindowSize(320, 480.5f); }, "setWindowSize(F320.0,F480.5)"},
        {"onSceneEnter", "(I)V", [] { onSceneEnter(6); }, "onSceneEnter(I6)"},
        {"onSceneEnter", "(I)V", [] { onSceneEnter(GameSceneCode::Help); }, "onSceneEnter(I3)"},
        {"rankingShowLeaderBoard", "(I)V", [] { rankingShowLeaderBoard(1); }, "rankingShowLeaderBoard(I1)"},
        // Above 2^32 and 2^31: a score cut to 32 bits would show here.
        {"rankingReportScore", "(JI)V", [] { rankingReportScore(5'000'000'123LL, 1); },
         "rankingReportScore(J5000000123,I1)"},
        {"rankingReportScore", "(JI)V", [] { rankingReportScore((1LL << 31) + 5, 2); },
         "rankingReportScore(J2147483653,I2)"},
        {"launchWebView", "(Ljava/lang/String;)V", [] { launchWebView("mirelo_appinfo"); },
         "launchWebView(" + S(U"mirelo_appinfo") + ")"},
        {"addWebView", "(Ljava/lang/String;)V", [] { addWebView("help"); }, "addWebView(" + S(U"help") + ")"},
        {"closeWebView", "()V", [] { closeWebView(); }, "closeWebView()"},
        {"launchTwitter", "(IJLjava/lang/String;)V", [] { launchTwitter(7, -(1LL << 40), "x"); },
         "launchTwitter(I7,J-1099511627776," + S(U"x") + ")"},
        {"launchTwitterWithMessage", "(Ljava/lang/String;)V", [] { launchTwitterWithMessage(kResultShare); },
         "launchTwitterWithMessage(" + S(kResultShareCp) + ")"},
        {"launchTwitterWithImage", "(Ljava/lang/String;Ljava/lang/String;)V",
         [] { launchTwitterWithImage(kTitleShare, "/data/result.png"); },
         "launchTwitterWithImage(" + S(kTitleShareCp) + "," + S(U"/data/result.png") + ")"},
        {"oauthLaunchTwitterWithMessage", "(Ljava/lang/String;)V", [] { oauthLaunchTwitterWithMessage(kEmoji); },
         "oauthLaunchTwitterWithMessage(" + S(kEmojiCp) + ")"},
        {"oauthLaunchTwitterWithImage", "(Ljava/lang/String;Ljava/lang/String;)V",
         [] { oauthLaunchTwitterWithImage(kEmoji, ""); },
         "oauthLaunchTwitterWithImage(" + S(kEmojiCp) + "," + S(U"") + ")"},
        {"showReviewPopup", "()V", [] { showReviewPopup(); }, "showReviewPopup()"},
        {"showPopAdReviewRequestWithTag", "(Ljava/lang/String;)Z",
         [] { showPopAdReviewRequestWithTag("after_record"); },
         "showPopAdReviewRequestWithTag(" + S(U"after_record") + ")"},
        {"reportFlurryWithGameCount", "(I)V", [] { reportFlurryWithGameCount(12); }, "reportFlurryWithGameCount(I12)"},
        {"reportFlurryWithEvent", "(Ljava/lang/String;)V", [] { reportFlurryWithEvent("T_HELP"); },
         "reportFlurryWithEvent(" + S(U"T_HELP") + ")"},
        {"showWallAd", "()V", [] { showWallAd(); }, "showWallAd()"},
        {"showOptionalAd", "(I)V", [] { showOptionalAd(3); }, "showOptionalAd(I3)"},
        {"showOptionalAdRank", "()V", [] { showOptionalAdRank(); }, "showOptionalAdRank()"},
        {"showExitAd", "()V", [] { showExitAd(); }, "showExitAd()"},
        {"showPopAdInterstitialWithTag", "(Ljava/lang/String;)V", [] { showPopAdInterstitialWithTag("pause"); },
         "showPopAdInterstitialWithTag(" + S(U"pause") + ")"},
        {"showNuvelLocalNotification", "(Ljava/lang/String;ILjava/lang/String;)V",
         [] { showNuvelLocalNotification("戻ってきて", 3600, "daily"); },
         "showNuvelLocalNotification(" + S(U"戻ってきて") + ",I3600," + S(U"daily") + ")"},
        {"cancelNuvelLocalNotification", "(Ljava/lang/String;)V", [] { cancelNuvelLocalNotification("daily"); },
         "cancelNuvelLocalNotification(" + S(U"daily") + ")"},
        {"showIndicator", "()V", [] { showIndicator(); }, "showIndicator()"},
        {"hideIndicator", "()V", [] { hideIndicator(); }, "hideIndicator()"},
        {"showHintAlert", "(Ljava/lang/String;I)V", [] { showHintAlert("hint", -2); },
         "showHintAlert(" + S(U"hint") + ",I-2)"},
        {"getIsConnected", "()Z", [] { getIsConnected(); }, "getIsConnected()"},
    };
    jclass activity = findClass(kActivity);
    ASSERT_NE(activity, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // The host class offers the method with exactly the contract's signature.
        EXPECT_NE(env->GetStaticMethodID(activity, c.method, c.signature), nullptr);
        // A failed lookup leaves NoSuchMethodError pending; without this the next JNI call would
        // be made under it, and one missing method would spoil the rest of the table.
        env->ExceptionClear();
        // The count before the call is also the index of the entry the call will add: with 3
        // entries recorded, the new one is recorded(3).
        int before = recordedCount();
        c.call();
        EXPECT_FALSE(env->ExceptionCheck());
        // Exactly one more, so a call delivered twice fails as well. It is an ASSERT because the
        // next line reads that entry.
        ASSERT_EQ(recordedCount(), before + 1);
        EXPECT_EQ(recorded(before), c.expected);
    }
    env->DeleteLocalRef(activity);
}

// The Java side against the table of host calls: the activity offers each as a static method and
// the HostServices interface as one of its own, with the signature the call's types make, and the
// interface has no call the table lacks.
TEST_F(JvmBridge, TheJavaSideOffersEveryHostCallOfTheTableAndNoOther) {
    jclass activity = findClass(kActivity);
    jclass services = findClass("com/vexmond/ringwire/HostServices");
    ASSERT_NE(activity, nullptr);
    ASSERT_NE(services, nullptr);
    int calls = 0;
// Expanded once for each row of the host call table. The signature is derived from the type of the
// HostServices member, so changing a parameter in C++ without changing Java fails here. Each
// lookup is followed by a clear, since a miss leaves an exception that would disturb the next one.
#define CHECK_HOST_CALL(result, name, params, args)                                                           \
    {                                                                                                         \
        const std::string signature = jni_signature::of(&HostServices::name);                                 \
        ++calls;                                                                                              \
        EXPECT_NE(env->GetStaticMethodID(activity, #name, signature.c_str()), nullptr) << #name << signature; \
        env->ExceptionClear();                                                                                \
        EXPECT_NE(env->GetMethodID(services, #name, signature.c_str()), nullptr) << #name << signature;       \
        env->ExceptionClear();                                                                                \
    }
    RINGWIRE_HOST_CALLS(CHECK_HOST_CALL)
#undef CHECK_HOST_CALL
    jclass classClass = env->FindClass("java/lang/Class");
    // Lists the methods the interface declares itself. The lookups above prove that no table row
    // is missing in Java; comparing the count proves the reverse. With 30 rows and 31 Java
    // methods, each lookup would pass and only the length would differ.
    jmethodID declared = env->GetMethodID(classClass, "getDeclaredMethods", "()[Ljava/lang/reflect/Method;");
    auto methods = static_cast<jobjectArray>(env->CallObjectMethod(services, declared));
    ASSERT_FALSE(env->ExceptionCheck());
    ASSERT_NE(methods, nullptr);
    EXPECT_EQ(env->GetArrayLength(methods), calls) << "the Java interface has calls that the table lacks";
    env->DeleteLocalRef(methods);
    env->DeleteLocalRef(classClass);
    env->DeleteLocalRef(services);
    env->DeleteLocalRef(activity);
}

// Java's own decoder supplies the expected text, so no replacement rule is written down here. The
// inputs are a stray continuation byte, two overlong forms of "/", a value above U+10FFFF,
// sequences cut off by the end or by another character, and one valid emoji that must survive.
TEST_F(JvmBridge, BrokenUtf8ArrivesAsJavaItselfWouldDecodeIt) {
    // (An encoded surrogate, ED A0 80, is left out: Java makes one U+FFFD of it, we make three,
    // as Unicode recommends.)
    const std::string inputs[] = {
        "a\x80"  // NOLINT(bugprone-suspicious-missing-comma): one string, split so that \x80 ends there
        "b",
        "\xC0\xAF",
        "\xE0\x80\xAF",
        "\xF4\x90\x80\x80",
        "ab\xE3\x81",
        "\xF0\x9F\x98x",
        "\xE3\xE3\x81\xA6",
        "ok \xF0\x9F\x98\x80",
    };
    jclass recorder = findClass(kRecorder);
    jmethodID describeUtf8 = env->GetStaticMethodID(recorder, "describeUtf8", "([B)Ljava/lang/String;");
    ASSERT_NE(describeUtf8, nullptr);
    for (const std::string& input : inputs) {
        SCOPED_TRACE(testing::PrintToString(input));
        // The raw bytes go over as an array because NewStringUTF requires valid modified UTF-8,
        // which most of these inputs are not.
        jbyteArray bytes = env->NewByteArray(static_cast<jsize>(input.size()));
        env->SetByteArrayRegion(bytes, 0, static_cast<jsize>(input.size()),
                                reinterpret_cast<const jbyte*>(input.data()));
        auto javaView = static_cast<jstring>(env->CallStaticObjectMethod(recorder, describeUtf8, bytes));
        ASSERT_FALSE(env->ExceptionCheck());
        const char* chars = env->GetStringUTFChars(javaView, nullptr);
        std::string expected = std::string("reportFlurryWithEvent(") + chars + ")";
        env->ReleaseStringUTFChars(javaView, chars);
        env->DeleteLocalRef(javaView);
        env->DeleteLocalRef(bytes);
        // Passing a C string loses nothing, as none of the inputs contains a zero byte.
        reportFlurryWithEvent(input.c_str());
        EXPECT_EQ(lastRecorded(), expected);
    }
    env->DeleteLocalRef(recorder);
}

// Both answers are seen as false first and then as true, so a constant result in the bridge would
// fail one half.
TEST_F(JvmBridge, BooleanResultsComeFromTheHost) {
    EXPECT_FALSE(getIsConnected());
    EXPECT_FALSE(showPopAdReviewRequestWithTag("t"));
    setAnswers(true, true);
    EXPECT_TRUE(getIsConnected());
    EXPECT_TRUE(showPopAdReviewRequestWithTag("t"));
}

TEST_F(JvmBridge, GetIsNeedToDisplayAnswersTrueWithoutCallingTheHost) {
    EXPECT_TRUE(getIsNeedToDisplay());
    EXPECT_EQ(recordedCount(), 0);
}

TEST_F(JvmBridge, MissingMethodOrClassDoesNothingAndLeavesNoException) {
    // BareActivity has onSceneEnter, rankingReportScore with (II)V instead of (JI)V, and no
    // getIsConnected. Each call looks its method up again, so the switch takes effect at once.
    JniHostServices::setHostClassName("com/vexmond/ringwire/test/BareActivity");
    // With the recorder set to answer true, a false below can only come from the bridge's failed
    // lookup.
    setAnswers(true, true);
    EXPECT_FALSE(getIsConnected());
    EXPECT_FALSE(env->ExceptionCheck());
    rankingReportScore(10, 1);
    EXPECT_FALSE(env->ExceptionCheck());
    launchTwitterWithMessage(kResultShare);
    EXPECT_EQ(recordedCount(), 0);
    // A method that does exist still gets through after three failed lookups; the "bare." prefix
    // shows which class received it.
    onSceneEnter(1);
    EXPECT_EQ(lastRecorded(), "bare.onSceneEnter(I1)");

    JniHostServices::setHostClassName("com/vexmond/ringwire/NoSuchActivity");
    EXPECT_FALSE(getIsConnected());
    onSceneEnter(0);
    EXPECT_FALSE(env->ExceptionCheck());
    // Still the one entry from BareActivity: the unknown class added none.
    EXPECT_EQ(recordedCount(), 1);
}

TEST_F(JvmBridge, HostMethodThatThrowsLeavesNoPendingException) {
    // Makes true the normal answer, so the false below is the bridge's fallback after the
    // exception.
    setAnswers(true, true);
    setThrowing("getIsConnected");
    EXPECT_FALSE(getIsConnected());
    EXPECT_FALSE(env->ExceptionCheck());
    setThrowing("showWallAd");
    showWallAd();
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_TRUE(logged("showWallAd threw"));
    // A later call still arrives, which shows that the exception was cleared and doesn't block the
    // calls after it.
    onSceneEnter(4);
    EXPECT_EQ(lastRecorded(), "onSceneEnter(I4)");
}

TEST_F(JvmBridge, ManyCallsLeaveNoLocalReferencesBehind) {
    // Checked JNI warns (TearDown fails) once a thread holds more local references than its
    // frame's capacity of 16; each call makes at least two (class and strings).
    for (int i = 0; i < 200; ++i) {
        launchTwitterWithImage(kTitleShare, "/data/result.png");
        getIsConnected();
    }
    JniHostServices::setHostClassName("com/vexmond/ringwire/test/BareActivity");
    // Takes the path where the class is found but the method isn't, which has to release its class
    // reference too.
    for (int i = 0; i < 200; ++i) rankingReportScore(i, 1);
    // 200 rounds of two calls make 400; the 200 calls with the mismatched signature add nothing.
    EXPECT_EQ(recordedCount(), 400);
}

TEST_F(JvmBridge, CallFromAThreadTheVmDoesNotKnowIsAttached) {
    // A JNIEnv is valid for one thread only, so the bridge can't reuse the game thread's. The join
    // ensures that the call is recorded before it is read.
    std::thread([] { onSceneEnter(3); }).join();
    EXPECT_EQ(lastRecorded(), "onSceneEnter(I3)");
}

TEST_F(JvmBridge, WithoutTheVmNoHostIsCalled) {
    setAnswers(true, true);
    JniHostServices::setJavaVM(nullptr);
    EXPECT_EQ(HostServices::installed(), nullptr);
    onSceneEnter(1);
    EXPECT_FALSE(getIsConnected());
    // Must be put back: the library's JNI_OnLoad won't run again in this process, and the next
    // SetUp asserts that the services are installed.
    JniHostServices::setJavaVM(vm);
    onSceneEnter(6);
    EXPECT_TRUE(getIsConnected());
    // The two entries are onSceneEnter(6) and the second getIsConnected. The calls made without
    // the VM left nothing, so index 0 is I6 and not I1.
    EXPECT_EQ(recordedCount(), 2);
    EXPECT_EQ(recorded(0), "onSceneEnter(I6)");
}

TEST_F(JvmBridge, WindowSizeNativesAnswerTheEngineWindowInDesignPoints) {
    const engine::Size frames[] = {{640, 960}, {768, 1024}, {1080, 2340}};
    for (engine::Size frame : frames) {
        setFrame(frame.width, frame.height);
        engine::Size win = engine::Director::getInstance()->getWinSize();
        // Cleared after the frame change and just before the natives run, because the whole log is
        // compared with exactly four lines below.
        logLines.clear();
        EXPECT_FLOAT_EQ(callFloat(kNatives, "windowSizeX"), win.width);
        EXPECT_FLOAT_EQ(callFloat(kNatives, "windowSizeY"), win.height);
        char x[64], y[64];
        // Each native logs its bare name first and then the name with the value; %f gives six
        // decimals, as in 320.000000.
        std::snprintf(x, sizeof x, "NativeInterface: windowSizeX %f", win.width);
        std::snprintf(y, sizeof y, "NativeInterface: windowSizeY %f", win.height);
        std::vector<std::string> expected = {"NativeInterface: windowSizeX", x, "NativeInterface: windowSizeY", y};
        EXPECT_EQ(logLines, expected);
    }
}

// Adds listeners that count the events the reward natives dispatch and note whether a dispatch ran
// on a thread other than the test's own.
class JvmRewards : public JvmBridge {
protected:
    void SetUp() override {
        JvmBridge::SetUp();
        auto* events = engine::Director::getInstance()->getEventDispatcher();
        // Registered after the base SetUp, which prepares the engine whose dispatcher is used.
        events->addCustomEventListener("ShareDeHint", [this](void*) {
            ++hints;
            // The comparison adds 1 for a dispatch on the wrong thread and 0 otherwise, so the
            // total must stay 0.
            offGameThread += std::this_thread::get_id() != gameThread;
        });
        events->addCustomEventListener("XXXXX", [this](void*) {
            ++tweets;
            offGameThread += std::this_thread::get_id() != gameThread;
        });
    }
    // The lines the natives logged, in order.
    std::vector<std::string> nativeLines() const {
        std::vector<std::string> out;
        // rfind from position 0 tests for the prefix alone; 17 is the prefix's length, including
        // the colon and space.
        for (auto& l : logLines)
            if (l.rfind("NativeInterface: ", 0) == 0) out.push_back(l.substr(17));
        return out;
    }
    // Each letter of the script is one native call: H is a completed hint, h an uncompleted one
    // and T a completed tweet. Callers step right after this returns, so they count on the calls
    // having been made by then.
    void fromPlainThread(const char* script) {
        jstring s = env->NewStringUTF(script);
        callStatic(kNatives, "fromPlainThread", "(Ljava/lang/String;)V", s);
        env->DeleteLocalRef(s);
    }
    // Initialized when the fixture is constructed, on the thread that runs the test and steps the
    // frames.
    const std::thread::id gameThread = std::this_thread::get_id();
    int offGameThread = 0;
    void hint(bool done) { callStatic(kNatives, "hintNormCompleted", "(Z)V", static_cast<jboolean>(done)); }
    void tweet(bool done) { callStatic(kNatives, "tweetCompleted", "(Z)V", static_cast<jboolean>(done)); }
    int hints = 0, tweets = 0;
};

TEST_F(JvmRewards, HintCompletedDispatchesShareDeHintBeforeReturning) {
    hint(false);
    EXPECT_EQ(hints, 0);
    EXPECT_TRUE(logged("NativeInterface: ヒントを得るためのノルマをこなしていない"));
    // No frame is stepped before the count is read, so the dispatch must happen inside the native
    // call itself.
    hint(true);
    EXPECT_EQ(hints, 1);
    EXPECT_TRUE(logged("NativeInterface: ヒントを得るためのノルマ達成"));
}

TEST_F(JvmRewards, TweetCompletedDispatchesItsEventATenthOfASecondLater) {
    // The delayed dispatch needs a running scene; without one the event never comes, as the next
    // test shows.
    runScene(engine::Scene::create());
    step();
    tweet(true);
    EXPECT_TRUE(logged("NativeInterface: ツイート完了"));
    EXPECT_EQ(tweets, 0);
    // A step is a sixtieth of a second: 5 steps make 0.083 s and 7 make 0.117 s. The checks avoid
    // step 6, which falls on 0.1 s itself, where rounding could decide either way.
    step(5);  // 0.083 s
    EXPECT_EQ(tweets, 0);
    step(2);  // 0.117 s
    EXPECT_EQ(tweets, 1);
    // Half a second more, to show that the dispatch is not repeated.
    step(30);
    EXPECT_EQ(tweets, 1);
}

TEST_F(JvmRewards, TweetNotCompletedOrWithoutARunningSceneDispatchesNothing) {
    ASSERT_EQ(engine::Director::getInstance()->getRunningScene(), nullptr);
    tweet(true);
    EXPECT_TRUE(logged("NativeInterface: ツイート完了"));
    step(30);
    EXPECT_EQ(tweets, 0);

    // With a scene now running, only the false flag can hold the event back. The tweet from the
    // first half must not surface late either.
    runScene(engine::Scene::create());
    tweet(false);
    EXPECT_TRUE(logged("NativeInterface: ツイートのノルマをこなしていない"));
    step(30);
    EXPECT_EQ(tweets, 0);
}

TEST_F(JvmRewards, NativesFromAPlainJavaThreadRunOnTheGameThreadAtTheNextFrameInOrderOnce) {
    runScene(engine::Scene::create());
    step();
    // Leaves only the lines that come from the script.
    logLines.clear();
    fromPlainThread("HThH");
    // Queued, not run: the other thread touched neither the scene graph nor the log.
    EXPECT_EQ(hints, 0);
    EXPECT_TRUE(nativeLines().empty());
    step();
    EXPECT_EQ(hints, 2);
    // The lines for H, T, h and H in that order; two of them are completed hints, hence the 2
    // above.
    const std::vector<std::string> expected = {"ヒントを得るためのノルマ達成", "ツイート完了",
                                               "ヒントを得るためのノルマをこなしていない",
                                               "ヒントを得るためのノルマ達成"};
    EXPECT_EQ(nativeLines(), expected);
    // The tweet's native has run, but its delay only starts in this frame.
    EXPECT_EQ(tweets, 0);
    step(30);  // past the tweet's 0.1 s
    EXPECT_EQ(hints, 2);
    EXPECT_EQ(tweets, 1);
    // Compared again after 30 more frames, so a queue that wasn't emptied would show as repeated
    // lines.
    EXPECT_EQ(nativeLines(), expected);
    EXPECT_EQ(offGameThread, 0);
}

TEST_F(JvmRewards, NativesArrivingWhileFramesRunAreEachRunOnce) {
    // The host thread posts while the game thread drains: nothing lost, nothing run twice.
    constexpr int kRounds = 500;
    jstring script = env->NewStringUTF("Hh");
    jclass natives = findClass(kNatives);
    jobject thread = env->CallStaticObjectMethod(
        natives, env->GetStaticMethodID(natives, "start", "(Ljava/lang/String;I)Ljava/lang/Thread;"), script, kRounds);
    ASSERT_FALSE(env->ExceptionCheck());
    ASSERT_NE(thread, nullptr);
    // The frame limit turns a lost call into a failed count instead of an endless loop.
    for (int frame = 0; frame < 100000 && hints < kRounds; ++frame) step();
    jclass threadClass = env->GetObjectClass(thread);
    // Blocks the game thread until the Java thread ends, which works only because the natives
    // queue their work and return without waiting for a frame.
    env->CallVoidMethod(thread, env->GetMethodID(threadClass, "join", "()V"));
    ASSERT_FALSE(env->ExceptionCheck());
    // The loop stops at the 500th H, when the h that follows it may not have been posted yet.
    // After the join all calls are queued, and this frame runs the rest.
    step();
    EXPECT_EQ(hints, kRounds);
    EXPECT_EQ(offGameThread, 0);
    std::vector<std::string> lines = nativeLines();
    // 500 rounds of "Hh" make 1000 lines. An ASSERT, because the loop below reads them in pairs.
    ASSERT_EQ(lines.size(), 2u * kRounds);
    // Strict alternation shows that the order was kept across frames, which the counts alone would
    // not.
    for (size_t i = 0; i < lines.size(); i += 2) {
        EXPECT_EQ(lines[i], "ヒントを得るためのノルマ達成") << i;
        EXPECT_EQ(lines[i + 1], "ヒントを得るためのノルマをこなしていない") << i;
    }
    // The casts give the list one element type. References are deleted by hand because the thread
    // doesn't return to Java between tests.
    for (jobject r :
         {static_cast<jobject>(threadClass), thread, static_cast<jobject>(natives), static_cast<jobject>(script)})
        env->DeleteLocalRef(r);
}

TEST_F(JvmBridge, WindowSizeFromAnotherThreadIsTheSizeLastReportedToTheHost) {
    // Sets the pair the other thread must get back; both numbers are exact in a float.
    setWindowSize(320, 533.5f);
    jclass natives = findClass(kNatives);
    auto size = static_cast<jfloatArray>(
        env->CallStaticObjectMethod(natives, env->GetStaticMethodID(natives, "windowSizeFromPlainThread", "()[F")));
    ASSERT_FALSE(env->ExceptionCheck());
    // Starts at zero, so a copy that didn't happen fails the comparisons.
    jfloat values[2] = {0, 0};
    env->GetFloatArrayRegion(size, 0, 2, values);
    EXPECT_FLOAT_EQ(values[0], 320);
    EXPECT_FLOAT_EQ(values[1], 533.5f);
    // The log lines are the game thread's: written at the next frame.
    EXPECT_FALSE(logged("windowSizeX"));
    // No scene was started here, so the queued log lines run even without one.
    step();
    EXPECT_TRUE(logged("NativeInterface: windowSizeX 320.000000"));
    EXPECT_TRUE(logged("NativeInterface: windowSizeY 533.500000"));
    env->DeleteLocalRef(size);
    env->DeleteLocalRef(natives);
}

// A plain TEST without the fixture, because looking up symbols needs neither the engine nor the
// VM. RTLD_NOW resolves undefined functions at load, so a missing dependency fails here and not at
// a first call.
TEST(JvmLibrary, ExportsTheGameEntryNextToTheBridge) {
    // What SDL's phone activity and the host classes look up in the loaded library.
    void* library = dlopen(RINGWIRE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    // dlsym compares the exact exported name, so a function that lost its C linkage, or was
    // hidden, isn't found. The Java_ names spell out package, class and method, and renaming any
    // of these in Java breaks the match.
    for (const char* symbol : {"SDL_main", "JNI_OnLoad", "Java_com_vexmond_ringwire_GameActivity_windowSizeX",
                               "Java_com_vexmond_ringwire_TweetReward_tweetCompleted", "onSceneEnter",
                               "rankingReportScore", "getIsNeedToDisplay"})
        EXPECT_NE(dlsym(library, symbol), nullptr) << symbol;
    // Gives back only the reference taken above; a copy the VM has loaded stays in place.
    dlclose(library);
}

}  // namespace
