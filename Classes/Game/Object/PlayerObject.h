#pragma once
#include <vector>

#include "Game/RunRules.h"
#include "engine/scene/Sprite.h"

// The ring. It keeps its x and moves only up and down: gravity pulls it, a jump sets its speed.
// Two collision circles, one near its bottom and one near its top, are tested against the wire;
// a second sprite, the mask drawn above the wire, follows it. Speeds are design points per
// second, positive up. The game layer drives the frame step; the ring does not schedule itself.
class PlayerObject : public engine::Sprite {
public:
    static engine::RefPtr<PlayerObject> create();
    // Fails when the frame "game_player_2.png" is not in the sprite-frame cache.
    bool init() override;

    virtual bool getIsAlive() const { return isAlive; }
    virtual void setIsAlive(bool alive) { isAlive = alive; }
    virtual float getSpeed() const { return speed; }
    virtual void setSpeed(float v) { speed = v; }
    virtual float getJumpSpeed() const { return physics.jumpSpeed; }
    virtual void setJumpSpeed(float v) { physics.jumpSpeed = v; }
    // Added to the speed per second.
    virtual float getGravity() const { return physics.gravity; }
    virtual void setGravity(float v) { physics.gravity = v; }
    virtual float getCollisionRadius() const { return collisionRadius; }
    virtual void setCollisionRadius(float v) { collisionRadius = v; }

    // Gravity, the speed clamp and the move; nothing while dead.
    void update(float dt) override;
    // Whatever the speed was, a jump starts the same upward motion.
    void jump() { speed = physics.jumpSpeed; }
    // Greys the ring and its mask out; the caller marks it dead.
    void die();
    // Not owned: the game layer holds the mask as its own child.
    void setPlayerMask(engine::Sprite* mask) { playerMask = mask; }
    engine::Sprite* getPlayerMask() const { return playerMask; }

    // The two collision points in world coordinates, lower point first; valid until the next call.
    const std::vector<engine::Vec2>& getCollisionPoints();

private:
    bool isAlive = true;
    float speed = 0;
    RingPhysics physics;
    float collisionRadius = RunRules::kCollisionRadius;
    engine::Sprite* playerMask = nullptr;
    // In the ring's own coordinates (origin at its lower-left corner).
    std::vector<engine::Vec2> collisionPoints;
    std::vector<engine::Vec2> worldCollisionPoints;
};
