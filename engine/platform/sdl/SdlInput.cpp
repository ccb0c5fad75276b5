/*
 * Each event goes to the host first, if there is one, then through one switch that sends it on as
 * a touch, a key, a focus move or a lifecycle edge. Positions reach the dispatcher in design
 * points with y up. Two flags carry state between events: mouseDown_ pairs a press with its moves
 * and release, and keyTapDown_ marks a tap that frameDone() has yet to end. The loop therefore has
 * to call handle() for the events of a pass, step the game, then call frameDone().
 */
#include "engine/platform/sdl/SdlInput.h"

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/scene/MenuFocus.h"

namespace engine::sdl {
namespace {
// Finger ids start at 1, so the mouse's touch is never taken for a finger's.
constexpr int kMouseTouchId = 0;
constexpr int kKeyTouchId = 1000;

EventDispatcher* events() { return Director::getInstance()->getEventDispatcher(); }

Vec2 centre() {
    Size s = Director::getInstance()->getWinSize();
    return {s.width / 2, s.height / 2};
}

// The web page's back navigation arrives here too, as pushed SDLK_AC_BACK events.
bool isBackKey(SDL_Keycode k) { return k == SDLK_ESCAPE || k == SDLK_AC_BACK; }
}  // namespace

Vec2 SdlInput::mouseToDesign(int x, int y) const {
    if (host_) return host_->toDesign(static_cast<float>(x), static_cast<float>(y));
    // Starting at 1 keeps the divisions below defined when there is no window to ask.
    int ww = 1, wh = 1;
    if (window_) SDL_GetWindowSize(window_, &ww, &wh);
    Size s = Director::getInstance()->getWinSize();
    // SDL counts y down from the top, design points count up from the bottom. In an 800 by 600
    // window over a 400 by 300 design, the mouse at (200, 150) gives x = 200 * 400 / 800 = 100 and
    // y = (1 - 0.25) * 300 = 225.
    return {x * s.width / ww, (1.0f - static_cast<float>(y) / wh) * s.height};
}

// Runs only after a pass that stepped the game, so a key tap stays down for at least one step
// however many waiting passes come between.
void SdlInput::frameDone() {
    MenuFocus::getInstance()->update();
    if (!keyTapDown_) return;
    keyTapDown_ = false;
    events()->dispatchTouch(TouchPhase::Ended, kKeyTouchId, centre());
}

bool SdlInput::handle(const SDL_Event& e) {
    // An event the host takes ends here, even a quit or a mouse release, and the loop goes on
    // polling.
    if (host_ && host_->handle(e)) return true;
    switch (e.type) {
        case SDL_QUIT:
            return false;
        case SDL_APP_WILLENTERBACKGROUND:
            app_.getLifecycle().report(LifecycleEdge::OsPause);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            app_.getLifecycle().report(LifecycleEdge::OsResume);
            break;
        case SDL_MOUSEBUTTONDOWN:
            // Fingers come as their own events; SDL's mouse copies of them are dropped.
            if (!window_ || e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            mouseDown_ = true;
            events()->dispatchTouch(TouchPhase::Began, kMouseTouchId, mouseToDesign(e.button.x, e.button.y));
            break;
        case SDL_MOUSEMOTION:
            // Without a press that began a touch, the pointer is only hovering and sends nothing.
            if (!window_ || e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
            events()->dispatchTouch(TouchPhase::Moved, kMouseTouchId, mouseToDesign(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            // A release whose press was not seen here, for example because the host took it, must
            // not end a touch that never began.
            if (!window_ || e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_)
                break;
            mouseDown_ = false;
            events()->dispatchTouch(TouchPhase::Ended, kMouseTouchId, mouseToDesign(e.button.x, e.button.y));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            Size s = Director::getInstance()->getWinSize();
            // Finger positions come as fractions of the window, y down: 0.25 from the top of a 480
            // high design is 0.75 * 480 = 360 up.
            Vec2 p(e.tfinger.x * s.width, (1 - e.tfinger.y) * s.height);
            // The host maps window points, not fractions, so the fraction is first scaled by the
            // window's size: 0.5 of 800 is 400.
            if (host_ && window_) {
                int ww = 1, wh = 1;
                SDL_GetWindowSize(window_, &ww, &wh);
                p = host_->toDesign(e.tfinger.x * ww, e.tfinger.y * wh);
            }
            TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                               : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                        : TouchPhase::Moved;
            // SDL's finger ids are 64 bits wide. The low 16 are kept so that the value fits an
            // int, and the 1 added keeps clear of the mouse's 0: finger 0 becomes touch 1.
            events()->dispatchTouch(phase, 1 + static_cast<int>(e.tfinger.fingerId & 0xffff), p);
            break;
        }
        case SDL_KEYDOWN: {
            const SDL_Keycode key = e.key.keysym.sym;
            const bool shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
            if (key == SDLK_q && (e.key.keysym.mod & KMOD_CTRL)) {
                // As the background would: a run is paused and the store written, then the end.
                app_.getLifecycle().report(LifecycleEdge::OsPause);
                return false;
            }
            // Moving the focus repeats while the key is held; pressing does not.
            if (key == SDLK_TAB) {
                shift ? MenuFocus::getInstance()->movePrevious() : MenuFocus::getInstance()->moveNext();
                break;
            }
            if (key == SDLK_DOWN || key == SDLK_RIGHT) {
                MenuFocus::getInstance()->moveNext();
                break;
            }
            if (key == SDLK_UP || key == SDLK_LEFT) {
                MenuFocus::getInstance()->movePrevious();
                break;
            }
            // From here on only the first press counts. Otherwise a held Space would begin a new
            // tap each time frameDone() ended the last one.
            if (e.key.repeat) break;
            // The menu has first call on these keys: when press() returns true, the same key must
            // not also tap the centre of the screen.
            if ((key == SDLK_SPACE || key == SDLK_RETURN || key == SDLK_KP_ENTER) && MenuFocus::getInstance()->press())
                break;
            if (key == SDLK_p) {
                events()->dispatchKey(KeyCode::Pause, true);
                break;
            }
            // Space and Enter share one touch id, so a second of them before the frame is done is
            // ignored rather than beginning the same touch twice.
            if ((e.key.keysym.sym == SDLK_SPACE || e.key.keysym.sym == SDLK_RETURN) && !keyTapDown_) {
                events()->dispatchTouch(TouchPhase::Began, kKeyTouchId, centre());
                keyTapDown_ = true;
            } else if (isBackKey(e.key.keysym.sym)) {
                events()->dispatchKey(KeyCode::Back, true);
            }
            break;
        }
        // Space and Enter have no case here, since their tap is ended by frameDone() and not by
        // the key coming up.
        case SDL_KEYUP:
            if (isBackKey(e.key.keysym.sym)) events()->dispatchKey(KeyCode::Back, false);
            if (e.key.keysym.sym == SDLK_p) events()->dispatchKey(KeyCode::Pause, false);
            break;
        case SDL_WINDOWEVENT:
            // Some systems show a minimised window again without restoring it first.
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED)
                app_.getLifecycle().report(LifecycleEdge::Minimised);
            else if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN)
                app_.getLifecycle().report(LifecycleEdge::Restored);
            break;
        default:
            break;
    }
    // Events nobody wanted also return true: false would make the loop quit.
    return true;
}

}  // namespace engine::sdl
