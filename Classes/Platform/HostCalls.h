#pragma once
#include <cstdint>
#include <string>

// Every call the game makes of its host app, once: X(result, name, parameters, arguments).
// From this table come HostServices' operations, the bridge functions of NativeBridge.h, the
// call log's lines (HostCallLog) and the phone's JNI bodies (JniHostServices, whose signatures
// follow from the parameter types); the JVM test checks the Java side against it. The name is
// the host contract's: the Java method of host/java's HostServices and GameActivity.
// Results: void or bool (false when no host takes the call). Parameter types: int32_t, int64_t,
// float, const std::string& (UTF-8).
//
// Adding a call (README, "Adding a host call"): a row here, then its real implementations.
#define RINGWIRE_HOST_CALLS(X)                                                                                        \
    X(void, setWindowSize, (float width, float height), (width, height))                                              \
    X(void, onSceneEnter, (int32_t code), (code))                                                                     \
    X(void, rankingShowLeaderBoard, (int32_t board), (board))                                                         \
    X(void, rankingReportScore, (int64_t score, int32_t board), (score, board))                                       \
    X(void, launchWebView, (const std::string& page), (page))                                                         \
    X(void, addWebView, (const std::string& page), (page))                                                            \
    X(void, closeWebView, (), ())                                                                                     \
    X(void, launchTwitter, (int32_t value, int64_t number, const std::string& text), (value, number, text))           \
    X(void, launchTwitterWithMessage, (const std::string& message), (message))                                        \
    X(void, launchTwitterWithImage, (const std::string& message, const std::string& imagePath), (message, imagePath)) \
    X(void, oauthLaunchTwitterWithMessage, (const std::string& message), (message))                                   \
    X(void, oauthLaunchTwitterWithImage, (const std::string& message, const std::string& imagePath),                  \
      (message, imagePath))                                                                                           \
    X(void, showReviewPopup, (), ())                                                                                  \
    X(bool, showPopAdReviewRequestWithTag, (const std::string& tag), (tag))                                           \
    X(void, reportFlurryWithGameCount, (int32_t count), (count))                                                      \
    X(void, reportFlurryWithEvent, (const std::string& event), (event))                                               \
    X(void, showWallAd, (), ())                                                                                       \
    X(void, showOptionalAd, (int32_t count), (count))                                                                 \
    X(void, showOptionalAdRank, (), ())                                                                               \
    X(void, showExitAd, (), ())                                                                                       \
    X(void, showPopAdInterstitialWithTag, (const std::string& tag), (tag))                                            \
    X(void, showNuvelLocalNotification, (const std::string& message, int32_t seconds, const std::string& key),        \
      (message, seconds, key))                                                                                        \
    X(void, cancelNuvelLocalNotification, (const std::string& key), (key))                                            \
    X(void, showIndicator, (), ())                                                                                    \
    X(void, hideIndicator, (), ())                                                                                    \
    X(void, showHintAlert, (const std::string& message, int32_t value), (message, value))                             \
    X(bool, getIsConnected, (), ())

// The arguments of a row without their parentheses: HOST_CALL_UNWRAP args.
#define HOST_CALL_UNWRAP(...) __VA_ARGS__
