/*
 * Opens the player's window, switches it in and out of full screen and keeps track of the place it
 * has when windowed. SDL events enter through the host's handle(), which takes the full screen
 * keys itself, passes window events on to the window, reports them to the lifecycle and then
 * decides whether the picture must be drawn again. Full screen is worked out from SDL's flags and
 * the window's real bounds at each question, while windowed_ changes only when the window is in
 * its ordinary state.
 */
#include "engine/platform/desktop/DesktopWindow.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "engine/core/Director.h"

namespace engine::desktop {
namespace {
constexpr int kMinWidth = 160, kMinHeight = 160;

// A display whose bounds SDL cannot read is left out, and a failed count (negative) gives an empty
// list.
std::vector<ScreenRect> usableDisplays() {
    std::vector<ScreenRect> out;
    for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayUsableBounds(i, &r) == 0) out.push_back({r.x, r.y, r.w, r.h});
    }
    return out;
}
}  // namespace

DesktopWindow::~DesktopWindow() {
    if (window_) SDL_DestroyWindow(window_);
}

bool DesktopWindow::open(const char* title, int width, int height, const std::optional<WindowState>& remembered) {
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    // A remembered place replaces both the centring and the size passed in.
    if (remembered) {
        ScreenRect r = placeWithin(remembered->rect, usableDisplays());
        x = r.x;
        y = r.y;
        width = r.w;
        height = r.h;
    }
    window_ = SDL_CreateWindow(title, x, y, width, height, SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
    if (!window_) return false;
    SDL_SetWindowMinimumSize(window_, kMinWidth, kMinHeight);
    // Noted before going full screen, because remember() takes nothing in that state: a window
    // opened and closed in full screen would otherwise have no windowed place to save.
    remember();
    if (remembered && remembered->fullscreen) toggleFullscreen();
    return true;
}

bool DesktopWindow::isFullscreenToggle(const SDL_KeyboardEvent& key) {
    SDL_Keycode k = key.keysym.sym;
    return k == SDLK_F11 || ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && (key.keysym.mod & KMOD_ALT));
}

DesktopWindow::FullscreenStep DesktopWindow::nextFullscreenStep(Uint32 flags, const SDL_Rect& window,
                                                                const SDL_Rect& display) {
    // Unflagged, not maximised and covering its display exactly: the window manager's full screen.
    const bool managers = !(flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) &&
                          window.x == display.x && window.y == display.y && window.w == display.w &&
                          window.h == display.h;
    // For example, an unflagged window at (0, 0) of 1920x1080 on a display with the same bounds is
    // the manager's full screen; the same window at (0, 30) is an ordinary one, and the step is
    // Enter.
    if (managers) return FullscreenStep::LeaveTheManagers;
    return (flags & SDL_WINDOW_FULLSCREEN) ? FullscreenStep::Leave : FullscreenStep::Enter;
}

DesktopWindow::FullscreenStep DesktopWindow::nextFullscreenStep() const {
    SDL_Rect display{};  // left empty when unknown: then no window covers it
    // SDL gives a negative index when it cannot tell the display; the first one is used then.
    SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &display);
    SDL_Rect window{};
    SDL_GetWindowPosition(window_, &window.x, &window.y);
    SDL_GetWindowSize(window_, &window.w, &window.h);
    return nextFullscreenStep(SDL_GetWindowFlags(window_), window, display);
}

bool DesktopWindow::isFullscreenByTheWindowManager() const {
    return nextFullscreenStep() == FullscreenStep::LeaveTheManagers;
}

bool DesktopWindow::isFullscreen() const {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) || isFullscreenByTheWindowManager();
}

void DesktopWindow::toggleFullscreen() {
    switch (nextFullscreenStep()) {
        case FullscreenStep::LeaveTheManagers:
            // The window manager made it full screen and SDL's flag does not know: through SDL's
            // full screen and back, the manager is told to leave it, at the first press.
            SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
            SDL_SetWindowFullscreen(window_, 0);
            break;
        case FullscreenStep::Leave:
            SDL_SetWindowFullscreen(window_, 0);
            break;
        case FullscreenStep::Enter:
            SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
            break;
    }
}

void DesktopWindow::remember() {
    // In these states the bounds are not the windowed ones, so the last ones noted stay.
    if (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) return;
    // The display's whole size is no windowed size to come back to.
    if (isFullscreenByTheWindowManager()) return;
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    // A new window is placed by its frame's corner, while the position read is the inside's:
    // keep the frame's, or the window creeps by its title bar at every start.
    int top = 0, left = 0;
    // With a left border of 2 and a title bar of 30, an inside corner read at (102, 130) is kept
    // as (100, 100). When SDL cannot tell the borders, the position stays as read.
    if (SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr) == 0) {
        windowed_.x -= left;
        windowed_.y -= top;
    }
}

void DesktopWindow::handle(const SDL_WindowEvent& e) {
    if (e.event == SDL_WINDOWEVENT_MOVED || e.event == SDL_WINDOWEVENT_SIZE_CHANGED) remember();
}

// The rectangle is the windowed one even during full screen, so the next open() can create the
// window there first and then switch.
WindowState DesktopWindow::getState() const { return {windowed_, isFullscreen()}; }

Vec2 DesktopWindow::toPixels(float x, float y) const {
    int ww = 1, wh = 1, pw = 1, ph = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    // The ratio of output to window size is the density: in a window 800 points wide with an
    // output of 1600 pixels, x = 100 becomes 200. Without a renderer, points and pixels count as
    // equal.
    if (SDL_Renderer* r = SDL_GetRenderer(window_))
        SDL_GetRendererOutputSize(r, &pw, &ph);
    else
        pw = ww, ph = wh;
    return {x * pw / ww, y * ph / wh};
}

Vec2 DesktopWindowHost::toDesign(float x, float y) const {
    return windowToDesign(fitted_.refit(), window_.toPixels(x, y));
}

bool DesktopWindowHost::handle(const SDL_Event& e) {
    // Key repeats are passed over, or holding F11 down would flip the mode again and again.
    if (e.type == SDL_KEYDOWN && !e.key.repeat && DesktopWindow::isFullscreenToggle(e.key)) {
        window_.toggleFullscreen();
        return true;
    }
    if (e.type != SDL_WINDOWEVENT) return false;
    window_.handle(e.window);
    bool redraw = false;
    switch (e.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
            lifecycle_.report(LifecycleEdge::Minimised);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
            lifecycle_.report(LifecycleEdge::Restored);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Reported before the drawing below, so that whatever the app changes on losing the
            // focus is already in that picture.
            lifecycle_.report(LifecycleEdge::FocusLost);
            redraw = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            lifecycle_.report(LifecycleEdge::FocusGained);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            redraw = true;
            break;
        default:
            break;
    }
    Director* d = Director::getInstance();
    // Uncovered or resized: the last frame shown is gone, however unchanged the next one is.
    if (redraw) d->redrawNextFrame();
    // Drawn at once only when the game is paused and nothing animates; otherwise the request above
    // waits for the next regular frame.
    if (redraw && !d->isAnimating() && d->isPaused()) d->drawFrame();
    return true;
}

}  // namespace engine::desktop
