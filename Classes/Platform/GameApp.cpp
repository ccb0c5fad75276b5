#include "GameApp.h"

#include "EngineTestScene.h"
#include "engine/core/Director.h"
#include "engine/core/View.h"

using namespace engine;

bool GameApp::applicationDidFinishLaunching() {
    Director* director = Director::getInstance();
    if (!director->getView()) director->setView(View::create("Mirelo Game"));
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60);
    Size frame = director->getView()->getFrameSize();
    Size design = frame.width < frame.height ? Size(320, 480) : Size(480, 320);
    director->setContentScaleFactor(frame.width < frame.height ? 960 / design.height : 640 / design.height);
    director->getView()->setDesignResolutionSize(design.width, design.height, ResolutionPolicy::FixedWidth);
    director->runWithScene(EngineTestScene::create());
    return true;
}

void GameApp::applicationDidEnterBackground() {
    Director::getInstance()->pause();
    Director::getInstance()->stopAnimation();
}

void GameApp::applicationWillEnterForeground() {
    Director::getInstance()->resume();
    Director::getInstance()->startAnimation();
}
