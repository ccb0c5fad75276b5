#pragma once

// What the world of a run needs from the scene the run is played on. The game
// scene implements it; a scene of another kind is simply not found (the world then runs on its
// own, and start taps are not used up).
class GameSceneInterface {
public:
    // The distance in whole metres, every frame of the run.
    virtual void updateScore(long long score) = 0;
    // The ring touched the wire; the flag is passed as false.
    virtual void gameEnd(bool flag) = 0;
    // A start tap: the first dismisses the help picture, the second starts the run.
    virtual void gameStart() = 0;

protected:
    // Never deleted through this interface: scenes belong to the scene graph.
    ~GameSceneInterface() = default;
};
