#pragma once
#include <jni.h>

#include <string>

#include "Platform/HostServices.h"

// The host services of the phone: each call looks up the static method of the host's activity
// class by name and JNI signature and calls it. The only code that knows the Java side's names.
// A call the host cannot take (method missing, another signature, the host method threw) does
// nothing; booleans then answer false.
class JniHostServices : public HostServices {
public:
    static constexpr const char* kDefaultHostClass = "com/vexmond/ringwire/GameActivity";

    static JniHostServices* getInstance();

    // Hands the VM over and installs these services as the host of the bridge (null: no VM,
    // and no host services). JNI_OnLoad and JNI_OnUnload do this.
    static void setJavaVM(JavaVM* vm);

    // The class whose static methods are called, in JNI's slash form.
    static void setHostClassName(const std::string& className);
    static std::string getHostClassName();

    void setWindowSize(float width, float height) override;
    void onSceneEnter(int32_t code) override;
    void rankingShowLeaderBoard(int32_t board) override;
    void rankingReportScore(int64_t score, int32_t board) override;
    void launchWebView(const std::string& page) override;
    void addWebView(const std::string& page) override;
    void closeWebView() override;
    void launchTwitter(int32_t value, int64_t number, const std::string& text) override;
    void launchTwitterWithMessage(const std::string& message) override;
    void launchTwitterWithImage(const std::string& message, const std::string& imagePath) override;
    void oauthLaunchTwitterWithMessage(const std::string& message) override;
    void oauthLaunchTwitterWithImage(const std::string& message, const std::string& imagePath) override;
    void showReviewPopup() override;
    bool showPopAdReviewRequestWithTag(const std::string& tag) override;
    void reportFlurryWithGameCount(int32_t count) override;
    void reportFlurryWithEvent(const std::string& event) override;
    void showWallAd() override;
    void showOptionalAd(int32_t count) override;
    void showOptionalAdRank() override;
    void showExitAd() override;
    void showPopAdInterstitialWithTag(const std::string& tag) override;
    void showNuvelLocalNotification(const std::string& message, int32_t seconds, const std::string& key) override;
    void cancelNuvelLocalNotification(const std::string& key) override;
    void showIndicator() override;
    void hideIndicator() override;
    void showHintAlert(const std::string& message, int32_t value) override;
    bool getIsConnected() override;

    // The window size last reported to the host, for natives called on another thread.
    static float getReportedWidth();
    static float getReportedHeight();
};
