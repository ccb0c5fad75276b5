#include "engine/platform/sdl/SdlInput.h"

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/storage/SettingsStore.h"

namespace engine::sdl {
namespace {
constexpr int kMouseTouchId = 0;
constexpr int kKeyTouchId = 1000;

EventDispatcher* events() { return Director::getInstance()->getEventDispatcher(); }

Vec2 centre() {
    Size s = Director::getInstance()->getWinSize();
    return {s.width / 2, s.height / 2};
}

bool isBackKey(SDL_Keycode k) { return k == SDLK_ESCAPE || k == SDLK_AC_BACK; }
}  // namespace

Vec2 SdlInput::mouseToDesign(int x, int y) const {
    if (host_) return host_->toDesign(static_cast<float>(x), static_cast<float>(y));
    int ww = 1, wh = 1;
    if (window_) SDL_GetWindowSize(window_, &ww, &wh);
    Size s = Director::getInstance()->getWinSize();
    return {x * s.width / ww, (1.0f - static_cast<float>(y) / wh) * s.height};
}

void SdlInput::enterBackground() {
    if (inBackground_) return;
    inBackground_ = true;
    app_.applicationDidEnterBackground();
    // A phone may end the app in the background without another word (written off this thread).
    SettingsStore::getInstance()->commit();
}

void SdlInput::enterForeground() {
    if (!inBackground_) return;
    inBackground_ = false;
    app_.applicationWillEnterForeground();
}

void SdlInput::frameDone() {
    if (!keyTapDown_) return;
    keyTapDown_ = false;
    events()->dispatchTouch(TouchPhase::Ended, kKeyTouchId, centre());
}

bool SdlInput::handle(const SDL_Event& e) {
    if (host_ && host_->handle(e)) return true;
    switch (e.type) {
        case SDL_QUIT:
            return false;
        case SDL_APP_WILLENTERBACKGROUND:
            enterBackground();
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            enterForeground();
            break;
        case SDL_MOUSEBUTTONDOWN:
            // Fingers come as their own events; SDL's mouse copies of them are dropped.
            if (!window_ || e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            mouseDown_ = true;
            events()->dispatchTouch(TouchPhase::Began, kMouseTouchId, mouseToDesign(e.button.x, e.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (!window_ || e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
            events()->dispatchTouch(TouchPhase::Moved, kMouseTouchId, mouseToDesign(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (!window_ || e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_)
                break;
            mouseDown_ = false;
            events()->dispatchTouch(TouchPhase::Ended, kMouseTouchId, mouseToDesign(e.button.x, e.button.y));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            Size s = Director::getInstance()->getWinSize();
            Vec2 p(e.tfinger.x * s.width, (1 - e.tfinger.y) * s.height);
            if (host_ && window_) {
                int ww = 1, wh = 1;
                SDL_GetWindowSize(window_, &ww, &wh);
                p = host_->toDesign(e.tfinger.x * ww, e.tfinger.y * wh);
            }
            TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                               : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                        : TouchPhase::Moved;
            events()->dispatchTouch(phase, 1 + static_cast<int>(e.tfinger.fingerId & 0xffff), p);
            break;
        }
        case SDL_KEYDOWN:
            if (e.key.repeat) break;
            if ((e.key.keysym.sym == SDLK_SPACE || e.key.keysym.sym == SDLK_RETURN) && !keyTapDown_) {
                events()->dispatchTouch(TouchPhase::Began, kKeyTouchId, centre());
                keyTapDown_ = true;
            } else if (isBackKey(e.key.keysym.sym)) {
                events()->dispatchKey(KeyCode::Back, true);
            }
            break;
        case SDL_KEYUP:
            if (isBackKey(e.key.keysym.sym)) events()->dispatchKey(KeyCode::Back, false);
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED)
                enterBackground();
            else if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN)
                enterForeground();
            break;
        default:
            break;
    }
    return true;
}

}  // namespace engine::sdl
