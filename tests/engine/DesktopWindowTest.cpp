#include <gtest/gtest.h>

#include "engine/platform/desktop/DesktopWindow.h"

using engine::desktop::DesktopWindow;
using Step = DesktopWindow::FullscreenStep;

// F11 decides from the window's real flags and place: full screen the window manager set (SDL's
// flag clear, the window exactly on its display) is left at the first press.
TEST(DesktopWindowTest, F11LeavesAnyFullScreenAtTheFirstPressAndEntersOtherwise) {
    const SDL_Rect display{1920, 0, 2560, 1440};
    struct Case {
        const char* what;
        Uint32 flags;
        SDL_Rect window;
        Step expected;
    } cases[] = {
        {"full screen by the window manager", SDL_WINDOW_SHOWN, display, Step::LeaveTheManagers},
        {"full screen by SDL", SDL_WINDOW_SHOWN | SDL_WINDOW_FULLSCREEN_DESKTOP, display, Step::Leave},
        {"an ordinary window", SDL_WINDOW_SHOWN, {2000, 100, 640, 960}, Step::Enter},
        {"maximised to the display's size", SDL_WINDOW_SHOWN | SDL_WINDOW_MAXIMIZED, display, Step::Enter},
        {"the display's size on another display", SDL_WINDOW_SHOWN, {0, 0, 2560, 1440}, Step::Enter},
        {"one pixel short of the display", SDL_WINDOW_SHOWN, {1920, 0, 2560, 1439}, Step::Enter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DesktopWindow::nextFullscreenStep(c.flags, c.window, display), c.expected);
    }
}
