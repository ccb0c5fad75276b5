/*
 * Checks how the title behaves while the sheets for a run and the help are still absent, and what
 * happens when they arrive whole or damaged. The fixture starts the app on a private copy of the
 * resources with those sheets taken out; artComes puts them back and announces them. Taps made in
 * between must be held, and the last one carried out on arrival. The resource root and the
 * comes-later flag are global, so TearDown sets them back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AppFixture.h"
#include "Game/GameScene.h"
#include "Platform/ArtArrival.h"
#include "Screens/HelpLayer.h"
#include "Screens/TitleLayer.h"

using namespace engine;
namespace fs = std::filesystem;

// The app as the web page starts it: the art of a run and of the help is not among the
// resources at start-up and comes while the title is up.
class ArtArrivalFlow : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // A sibling of the data folder: data in "a" gives resources in "a-resources". A leftover
        // is removed first, because a plain recursive copy fails on files that already exist.
        root = dataDir.parent_path() / (dataDir.filename().string() + "-resources");
        fs::remove_all(root);
        fs::copy(TEST_RESOURCES, root, fs::copy_options::recursive);
        for (const std::string& sheet : ArtArrival::sheets()) {
            // Cuts the ending off, so "main_gameimage.plist" leaves "main_gameimage" and both the
            // sheet and its picture can be named from it.
            const std::string stem = sheet.substr(0, sheet.size() - std::string(".plist").size());
            for (const char* ext : {".plist", ".png"}) {
                moved.push_back(stem + ext);
                // remove answers false for a file that was not there, so a sheet listed but not
                // shipped stops the test here.
                ASSERT_TRUE(fs::remove(root / "images" / (stem + ext))) << stem << ext;
            }
        }
        // The root and the flag must be in place before the restart, since the app started by the
        // base fixture had the full resources. Clearing the log leaves only the lines of the new
        // start.
        FileUtils::getInstance()->setResourceRoot(root.string());
        ArtArrival::setComesLater(true);
        logLines.clear();
        restart();
    }
    void TearDown() override {
        AppFixture::TearDown();
        ArtArrival::setComesLater(false);
        FileUtils::getInstance()->setResourceRoot(TEST_RESOURCES);
        fs::remove_all(root);
    }
    // What the page does when the art has downloaded.
    bool artComes() {
        // SetUp adds to this list without emptying it, so a test that calls it again holds the
        // names more than once. Overwriting is what lets the repeated copies pass instead of
        // throwing.
        for (const std::string& name : moved)
            fs::copy_file(fs::path(TEST_RESOURCES) / "images" / name, root / "images" / name,
                          fs::copy_options::overwrite_existing);
        return ArtArrival::arrived();
    }
    TitleLayer* title() { return running<TitleLayer>(); }

public:
    // Public because the test below takes pointers to these methods through the fixture's name,
    // which the language does not allow for protected members from a derived class.
    void tapStart() { tapNode(item(title(), TitleLayer::kTagMainMenu, TitleLayer::kTagStart)); }
    void tapHelp() { tapNode(item(title(), TitleLayer::kTagUpperMenu, TitleLayer::kTagHelp)); }

protected:
    fs::path root;
    std::vector<std::string> moved;
};

TEST_F(ArtArrivalFlow, TheTitleStartsWithoutTheArtOfTheOtherScreens) {
    ASSERT_NE(title(), nullptr);
    EXPECT_FALSE(ArtArrival::getIsReady());
    for (const std::string& line : logLines) EXPECT_EQ(line.find("cannot"), std::string::npos) << line;
    EXPECT_TRUE(callsTo("showIndicator").empty());
}

// Each tap that needs the art waits on the title with the indicator up; when the art comes
// the last one asked for opens, once, and the indicator goes.
TEST_F(ArtArrivalFlow, ATapMadeBeforeTheArtCameOpensItsScreenWhenItComes) {
    struct Case {
        const char* what;
        // The taps are made in order; run and help say which screen must open once the art is
        // there.
        std::vector<void (ArtArrivalFlow::*)()> taps;
        bool run, help;
    };
    for (const Case& c : {Case{"start", {&ArtArrivalFlow::tapStart}, true, false},
                          Case{"help", {&ArtArrivalFlow::tapHelp}, false, true},
                          Case{"start then help", {&ArtArrivalFlow::tapStart, &ArtArrivalFlow::tapHelp}, false, true},
                          Case{"start twice", {&ArtArrivalFlow::tapStart, &ArtArrivalFlow::tapStart}, true, false}}) {
        SCOPED_TRACE(c.what);
        // The framework has already called SetUp once, so each case closes the previous app and
        // opens a new one. The framework's own TearDown closes the last.
        TearDown();
        SetUp();
        for (auto tap : c.taps) (this->*tap)();
        step(120);
        ASSERT_NE(title(), nullptr) << "a screen opened without its art";
        EXPECT_EQ(title()->getChildByTag(TitleLayer::kTagHelpLayer), nullptr);
        // One indicator even for two taps: a second request replaces the first without showing it
        // again.
        EXPECT_EQ(callsTo("showIndicator").size(), 1u);
        EXPECT_TRUE(callsTo("hideIndicator").empty());

        ASSERT_TRUE(artComes());
        EXPECT_EQ(callsTo("hideIndicator").size(), 1u);
        if (c.help) {
            EXPECT_NE(title()->getChildByTag(TitleLayer::kTagHelpLayer), nullptr);
        }
        // stepUntil tells whether the run appeared. In the help cases all 120 frames pass, which
        // shows that a replaced start does not open later.
        EXPECT_EQ(stepUntil([&] { return running<GameScene>() != nullptr; }, 120), c.run);
        if (c.run) {
            EXPECT_NE(running<GameScene>()->getChildByTag(GameScene::kTagHelp), nullptr);
        }
        EXPECT_EQ(callsTo("showIndicator").size(), 1u);
    }
}

TEST_F(ArtArrivalFlow, OnceTheArtIsThereTapsOpenAtOnce) {
    ASSERT_TRUE(artComes());
    tapHelp();
    EXPECT_NE(title()->getChildByTag(TitleLayer::kTagHelpLayer), nullptr);
    EXPECT_TRUE(callsTo("showIndicator").empty());
}

TEST_F(ArtArrivalFlow, DamagedArtOpensNothingAndLeavesTheTitleUsable) {
    tapStart();
    // Each stream is a temporary that is closed at the end of its statement, so the spoiled
    // contents are on disk before the arrival is announced.
    for (const std::string& name : moved) std::ofstream(root / "images" / name) << "not a sheet";
    EXPECT_FALSE(ArtArrival::arrived());
    EXPECT_TRUE(logged("cannot open a run or the help without the art of \"main_gameimage.plist\""));
    // The indicator must go on failure too, and the waiting start is dropped: the title is still
    // up 120 frames later.
    EXPECT_EQ(callsTo("hideIndicator").size(), 1u);
    step(120);
    ASSERT_NE(title(), nullptr);
    // The sound switch still answers.
    const bool before = SoundManager::getInstance()->isSoundEnable();
    tapNode(item(title(), TitleLayer::kTagUpperMenu, TitleLayer::kTagSound));
    EXPECT_NE(SoundManager::getInstance()->isSoundEnable(), before);
}
