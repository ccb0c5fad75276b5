// SDL's events as the platform layer hands them to the engine: touches, keys and the
// background and foreground, without a window or a display.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/platform/sdl/SdlApp.h"
#include "engine/platform/sdl/SdlInput.h"
#include "engine/scene/MenuFocus.h"
#include "engine/storage/SettingsStore.h"
#include "engine/storage/StoreWriter.h"
#include "support/EngineFixture.h"

namespace {
using engine::TouchPhase;

// Writes each lifecycle call as a letter into one string, so a single comparison checks both count
// and order: "BF" is one matched pair, while "BB" or "FB" would not be.
class CountingApp : public engine::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override { calls += "B"; }
    void applicationWillEnterForeground() override { calls += "F"; }
    std::string calls;
};

SDL_Event windowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

// The event starts zeroed, so fields a test does not set, such as a key's modifiers, read as none.
SDL_Event ofType(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

SDL_Event key(Uint32 type, SDL_Keycode sym, bool repeat = false) {
    SDL_Event e = ofType(type);
    e.key.keysym.sym = sym;
    e.key.repeat = repeat;
    return e;
}

SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e = ofType(type);
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// Registers a touch and a key listener that write what reaches them into one list, so tests see
// the engine's side of each SDL event handed to the input.
class SdlInputTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        auto touches = engine::EventListenerTouchOneByOne::create();
        // The comma runs record first and then gives true as the handler's answer.
        touches->onTouchBegan = [this](engine::Touch* t) { return record("began", t), true; };
        touches->onTouchMoved = [this](engine::Touch* t) { record("moved", t); };
        touches->onTouchEnded = [this](engine::Touch* t) { record("ended", t); };
        auto keys = engine::EventListenerKeyboard::create();
        keys->onKeyPressed = [this](engine::KeyCode k) {
            seen.push_back(k == engine::KeyCode::Back ? "back down" : "?");
        };
        keys->onKeyReleased = [this](engine::KeyCode k) {
            seen.push_back(k == engine::KeyCode::Back ? "back up" : "?");
        };
        auto* events = engine::Director::getInstance()->getEventDispatcher();
        events->addEventListenerWithFixedPriority(touches.get(), 1);
        events->addEventListenerWithFixedPriority(keys.get(), 1);
    }
    void record(const char* what, engine::Touch* t) {
        char buf[96];
        // %g drops trailing zeros, so a whole coordinate prints as 160 and the expected strings
        // stay short.
        std::snprintf(buf, sizeof buf, "%s %d (%g,%g)", what, t->getId(), t->getLocation().x, t->getLocation().y);
        seen.push_back(buf);
    }
    CountingApp app;
    // Declared after app because it is built from it, and members are made in the order of
    // declaration.
    engine::sdl::SdlInput input{app, nullptr};
    std::vector<std::string> seen;
};

TEST_F(SdlInputTest, BackgroundAndForegroundArePairedWhicheverEventsBringThem) {
    struct Case {
        const char* name;
        std::vector<SDL_Event> events;
        std::string calls;
    };
    // In the third case two events lead away and three lead back, yet one B and one F are
    // expected: the second leaving adds nothing, and the window's return does not count while the
    // activity is still away.
    const Case cases[] = {
        {"window minimised and restored",
         {windowEvent(SDL_WINDOWEVENT_MINIMIZED), windowEvent(SDL_WINDOWEVENT_RESTORED)},
         "BF"},
        {"a phone's app events", {ofType(SDL_APP_WILLENTERBACKGROUND), ofType(SDL_APP_DIDENTERFOREGROUND)}, "BF"},
        {"the window and the activity both away: back once both are",
         {windowEvent(SDL_WINDOWEVENT_MINIMIZED), ofType(SDL_APP_WILLENTERBACKGROUND),
          windowEvent(SDL_WINDOWEVENT_RESTORED), windowEvent(SDL_WINDOWEVENT_SHOWN),
          ofType(SDL_APP_DIDENTERFOREGROUND)},
         "BF"},
        {"a window shown at start is no foreground", {windowEvent(SDL_WINDOWEVENT_SHOWN)}, ""},
        {"twice round",
         {ofType(SDL_APP_WILLENTERBACKGROUND), ofType(SDL_APP_DIDENTERFOREGROUND),
          windowEvent(SDL_WINDOWEVENT_MINIMIZED), windowEvent(SDL_WINDOWEVENT_RESTORED)},
         "BFBF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The input remembers between events what is away, so each case needs its own pair; a
        // leftover state would change the next case's letters.
        CountingApp fresh;
        engine::sdl::SdlInput in(fresh, nullptr);
        // True means the loop goes on; of the events tried in these tests, SDL_QUIT and Ctrl+Q
        // alone give false.
        for (const SDL_Event& e : c.events) EXPECT_TRUE(in.handle(e));
        EXPECT_EQ(fresh.calls, c.calls);
    }
}

// The platform loop's start-up has the lifecycle keep the store on leaving.
TEST_F(SdlInputTest, GoingToTheBackgroundCommitsTheSettings) {
    namespace fs = std::filesystem;
    engine::sdl::startUp({});
    fs::path dir = fs::path(::testing::TempDir()) / "sdl-input-flush";
    // A file left by an earlier run could otherwise supply the expected value by itself.
    fs::remove_all(dir);
    engine::FileUtils::getInstance()->setWritablePath(dir.string());
    // Drops a store made under an earlier path; the new writable path has to be set before the
    // next getInstance.
    engine::SettingsStore::resetInstance();
    engine::SettingsStore::getInstance()->setStringForKey("k", "v");
    input.handle(ofType(SDL_APP_WILLENTERBACKGROUND));
    // With the instance gone, "v" can no longer come from its memory and has to be read back from
    // what was stored.
    engine::SettingsStore::resetInstance();
    EXPECT_EQ(engine::SettingsStore::getInstance()->getStringForKey("k", ""), "v");
    engine::SettingsStore::resetInstance();
    // The hook is static and would outlive this test, acting on leaving in later ones.
    engine::Lifecycle::setOnLeaving(nullptr);
}

TEST_F(SdlInputTest, SpaceAndEnterTapTheCentreUntilTheNextFrame) {
    input.handle(key(SDL_KEYDOWN, SDLK_SPACE));
    input.handle(key(SDL_KEYDOWN, SDLK_SPACE, true));  // held: no second tap
    input.handle(key(SDL_KEYUP, SDLK_SPACE));
    // The design area is 320 by 480, so its centre is (160,240). Releasing the key has not ended
    // the touch: that waits for frameDone.
    EXPECT_EQ(seen, std::vector<std::string>{"began 1000 (160,240)"});
    input.frameDone();
    // A second frame end with no tap open must add nothing; a repeated "ended" would show in the
    // list below.
    input.frameDone();
    input.handle(key(SDL_KEYDOWN, SDLK_RETURN));
    input.frameDone();
    EXPECT_EQ(seen, (std::vector<std::string>{"began 1000 (160,240)", "ended 1000 (160,240)", "began 1000 (160,240)",
                                              "ended 1000 (160,240)"}));
}

TEST_F(SdlInputTest, EscapeAndThePhonesBackButtonAreTheBackKey) {
    input.handle(key(SDL_KEYDOWN, SDLK_ESCAPE));
    input.handle(key(SDL_KEYUP, SDLK_ESCAPE));
    input.handle(key(SDL_KEYDOWN, SDLK_AC_BACK));
    input.handle(key(SDL_KEYUP, SDLK_AC_BACK));
    EXPECT_EQ(seen, (std::vector<std::string>{"back down", "back up", "back down", "back up"}));
}

TEST_F(SdlInputTest, FingersAreTouchesInDesignPointsAndMouseCopiesOfThemAreDropped) {
    // SDL gives fingers as fractions of the window with y downwards, while design y runs upwards:
    // 0.25 of 320 is x 80, and 0.75 of 480 is y 360. Finger 7 is reported as touch 8.
    input.handle(finger(SDL_FINGERDOWN, 7, 0.25f, 0.25f));
    // SDL can also send a touch as a mouse event, marked with SDL_TOUCH_MOUSEID. If this copy were
    // handled too, one press would begin two touches.
    SDL_Event copy = ofType(SDL_MOUSEBUTTONDOWN);
    copy.button.which = SDL_TOUCH_MOUSEID;
    copy.button.button = SDL_BUTTON_LEFT;
    input.handle(copy);
    input.handle(finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f));
    input.handle(finger(SDL_FINGERUP, 7, 1.0f, 1.0f));
    EXPECT_EQ(seen, (std::vector<std::string>{"began 8 (80,360)", "moved 8 (160,240)", "ended 8 (320,0)"}));
}

// Works on its own copy of the event, so it can wrap a key() call directly in the table of moves.
SDL_Event withMod(SDL_Event e, Uint16 mod) {
    e.key.keysym.mod = mod;
    return e;
}

// Three buttons in two menus, and a modal screen with one of its own over them once it opens.
TEST_F(SdlInputTest, TabAndArrowsMoveAFocusBetweenReachableButtonsAndEnterOrSpacePressesIt) {
    auto scene = engine::Scene::create();
    std::string pressed;
    auto button = [&](const char* name, float x, float y) {
        // The name is captured by value because the parameter is gone by the time the item is
        // pressed; pressed is shared by reference and must outlive the items.
        auto item = engine::MenuItem::create([&pressed, name](engine::Ref*) { pressed += name; });
        item->setContentSize({60, 40});
        item->setPosition(x, y);
        return item;
    };
    auto top = engine::Menu::create(button("a", -80, 200).get(), button("b", 80, 200).get());
    auto hidden = button("h", 0, 0);
    // At height 0 this button lies between the upper row and c, so if hidden buttons took the
    // focus, Down from b would land here instead of on c.
    hidden->setVisible(false);
    auto bottom = engine::Menu::create(button("c", 0, -200).get(), hidden.get());
    scene->addChild(top);
    scene->addChild(bottom);
    runScene(scene);
    auto* focus = engine::MenuFocus::getInstance();
    // The focus is a singleton, so one left by another test would take the first Enter.
    focus->clear();

    input.handle(key(SDL_KEYDOWN, SDLK_RETURN));
    input.frameDone();
    EXPECT_EQ(pressed, "") << "nothing focused: Enter is still the tap";
    // The two entries are the centre tap's "began" and "ended"; the same count later proves that
    // presses on the focus added no touch.
    EXPECT_EQ(seen.size(), 2u);
    // Reading order, round and round; Shift+Tab, Up and Left go back.
    const std::pair<SDL_Event, char> moves[] = {
        {key(SDL_KEYDOWN, SDLK_TAB), 'a'},
        {key(SDL_KEYDOWN, SDLK_TAB), 'b'},
        {key(SDL_KEYDOWN, SDLK_DOWN), 'c'},
        {key(SDL_KEYDOWN, SDLK_RIGHT), 'a'},
        {key(SDL_KEYDOWN, SDLK_LEFT), 'c'},
        {key(SDL_KEYDOWN, SDLK_UP), 'b'},
        {withMod(key(SDL_KEYDOWN, SDLK_TAB), KMOD_LSHIFT), 'a'},
    };
    // A Space after each move makes pressed spell out the path. After a, b, c, Right wraps round
    // to a and Left wraps back to c, then Up gives b and Shift+Tab gives a.
    for (const auto& [event, expected] : moves) {
        input.handle(event);
        input.handle(key(SDL_KEYDOWN, SDLK_SPACE));
        input.frameDone();
        // Stops the test here if nothing was pressed, since back() on an empty string is
        // undefined.
        ASSERT_FALSE(pressed.empty());
        EXPECT_EQ(pressed.back(), expected) << pressed;
    }
    EXPECT_EQ(pressed, "abcacba");
    EXPECT_EQ(seen.size(), 2u) << "a press on the focus is no tap";
    // The ring is drawn over the focused button.
    engine::Node* ring = nullptr;
    // The test itself added only menus to the scene, so a DrawNode among its direct children is
    // the ring.
    for (const auto& child : scene->getChildren())
        if (dynamic_cast<engine::DrawNode*>(child.get())) ring = child.get();
    ASSERT_NE(ring, nullptr);

    // A modal screen takes the focus to its own buttons alone.
    auto modal = engine::Layer::create();
    modal->setBlocksFocusBelow(true);
    modal->addChild(engine::Menu::create(button("m", 0, 0).get()));
    scene->addChild(modal, 10);
    // The focus was last on a, which the modal layer now covers; press reports false and must not
    // add a letter.
    EXPECT_FALSE(focus->press()) << "the button below the modal screen cannot be reached";
    // With m the only button in reach, each Tab lands on it again, so three rounds add "mmm".
    for (int i = 0; i < 3; ++i) {
        input.handle(key(SDL_KEYDOWN, SDLK_TAB));
        input.handle(key(SDL_KEYDOWN, SDLK_RETURN));
    }
    EXPECT_EQ(pressed, "abcacbammm");
    focus->clear();
}

TEST_F(SdlInputTest, PIsThePauseKeyAndCtrlQGoesToTheBackgroundThenQuits) {
    engine::sdl::startUp({});  // the platform loop's start: leaving keeps the store
    const auto dir = std::filesystem::path(::testing::TempDir()) / "sdl-input-quit";
    std::filesystem::remove_all(dir);
    engine::FileUtils::getInstance()->setWritablePath(dir.string());
    engine::SettingsStore::resetInstance();
    engine::SettingsStore::getInstance()->setStringForKey("k", "v");
    auto keys = engine::EventListenerKeyboard::create();
    std::vector<std::string> pauses;
    keys->onKeyPressed = [&](engine::KeyCode k) {
        if (k == engine::KeyCode::Pause) pauses.push_back("pause");
    };
    // A separate listener that notes only Pause, since the fixture's own one writes "?" for keys
    // other than Back.
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(keys.get(), 2);
    input.handle(key(SDL_KEYDOWN, SDLK_p));
    input.handle(key(SDL_KEYUP, SDLK_p));
    EXPECT_EQ(pauses, std::vector<std::string>{"pause"});
    EXPECT_TRUE(input.handle(key(SDL_KEYDOWN, SDLK_q))) << "q alone is no quit";
    EXPECT_EQ(app.calls, "");
    // Ctrl+Q goes through the background call before handle returns false, so leaving this way
    // stores the settings just as switching away does.
    EXPECT_FALSE(input.handle(withMod(key(SDL_KEYDOWN, SDLK_q), KMOD_LCTRL)));
    EXPECT_EQ(app.calls, "B") << "a run is paused and the store written before the end";
    // The store's writer works off the game thread; the player waits for it before it exits.
    engine::StoreWriter::getInstance()->drain();
    // Checked after drain, because until the writer has finished the file may not exist yet.
    EXPECT_TRUE(std::filesystem::exists(dir / "settings.xml"));
    engine::SettingsStore::resetInstance();
    EXPECT_EQ(engine::SettingsStore::getInstance()->getStringForKey("k", ""), "v");
    engine::SettingsStore::resetInstance();
    engine::Lifecycle::setOnLeaving(nullptr);
}

TEST_F(SdlInputTest, QuitEndsTheLoop) {
    EXPECT_FALSE(input.handle(ofType(SDL_QUIT)));
    // An event the input has no use for must not end the loop.
    EXPECT_TRUE(input.handle(ofType(SDL_KEYMAPCHANGED)));
}

}  // namespace
