#pragma once
#include <cstdint>
#include <vector>

#include "Game/Object/AnimationObject.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

// The wire: an open polyline drawn as a thick bar (two outline bars and a centre bar per
// segment, round dots closing the joints) that can pulse its width or blink on and off, one
// effect after another. Bars are pooled: made when the polyline grows, hidden when it shrinks.
// The game layer drives the frame step; the wire is not scheduled with the engine. Widths and
// points are design points; the points are in the wire's own coordinates unless said otherwise.
class LineObject : public engine::Layer {
public:
    // The tag of the blink sequence run on the wire.
    static constexpr int kBlinkActionTag = 100;

    static engine::RefPtr<LineObject> create();
    bool init() override;

    // The drawn width; half of it is the wire's radius in the collision test.
    virtual float getLineWidth() const { return lineWidth; }
    // The base width; scaling pulses around it. Laid out at the next change of points or width.
    void setLineWidth(float width);
    // The polyline's bounds in the parent's coordinates.
    engine::Rect getBoundingBox() const override;
    // The size of the polyline's bounds.
    const engine::Size& getContentSize() const override { return polylineBounds.size; }

    // Replaces the polyline (no two consecutive points equal) and lays it out.
    void setPolylinePoints(const std::vector<engine::Vec2>& points);
    // Appends a course piece, shifted right so that its x = 0 falls on the wire's last point; a
    // first point at exactly (0, 0) is dropped. The wire must hold a point already.
    void addPolyline(const std::vector<engine::Vec2>& piece);
    void removePointAtIndex(int index);
    // Moves the wire's origin: every point left by dx in its own coordinates and the wire right
    // by as much, so that it stands where it stood. Exact for a power of two as large as the
    // points (RunRules::kOriginShift).
    void moveOrigin(float dx);
    // The points in the parent's coordinates (the wire's position applied); valid until the next
    // call or change of points.
    const std::vector<engine::Vec2>& getPolylinePoints();
    const std::vector<engine::Vec2>& getLocalPoints() const { return localPoints; }
    // Lays out every bar and joint dot for the current width and points.
    void updateLineWidth();

    // Starts a width pulse between base x minScale and base x maxScale, or queues it behind the
    // running effect, which is told to stop and settle first. Times in seconds.
    void startScaling(float minScale, float maxScale, float upTime, float downTime, float delay);
    // Starts or queues blinking: shown while the value rises over showTime, blinks count times
    // over blinkDuration at the top and hides, stays hidden while it falls over hideTime, blinks
    // at the bottom and shows again.
    void startBlinking(int count, float blinkDuration, float hideTime, float showTime);
    void update(float dt) override;
    // Bars wholly off screen are left out of the visit: each would have been culled when drawn.
    void visit(engine::Renderer& renderer, const engine::VisitState& parent) override;
    // Drops a blink in progress and shows the wire.
    void appearIfNeeded();

    bool getIsScaling() const { return isScaling; }
    bool getIsBlinking() const { return isBlinking; }
    bool getIsNextScaling() const { return isNextScaling; }
    bool getIsNextBlinking() const { return isNextBlinking; }
    AnimationObject* getAnimation() const { return animation; }
    AnimationObject* getNextAnimation() const { return nextAnimation; }
    const std::vector<engine::RefPtr<engine::Sprite>>& getCenterSprites() const { return centerSprites; }
    const std::vector<engine::RefPtr<engine::Scale9Sprite>>& getOutlineSprites1() const { return outlineSprites1; }
    const std::vector<engine::RefPtr<engine::Scale9Sprite>>& getOutlineSprites2() const { return outlineSprites2; }
    engine::DrawNode* getLowerDots() const { return lowerDots; }
    engine::DrawNode* getUpperDots() const { return upperDots; }

private:
    // Bars, bounds and dots for localPoints as they now are; firstBarDropped: only the first
    // point has gone since the last layout, and it began a bar of its own.
    void layOut(bool firstBarDropped = false);
    // segments and joints for localPoints.
    void layOutRuns(size_t bars);
    // updateLineWidth for a new width alone, the bars' places and angles as they were laid out.
    void updateWidthOnly();
    // The joint dots for the outline width w and the centre's wi.
    void drawJoints(float w, float wi);
    // The three bars of segment i, where they exist.
    void hideBar(size_t i);
    // The animator that a new effect goes to: the running one when idle, else a fresh queued one
    // (the running one is told to stop).
    AnimationObject* prepareEffect(bool scaling);
    // The blink sequence that ends hidden (at the top) or shown (at the bottom), made once for
    // each set of blinks and wait the course uses, so blinking frames allocate nothing.
    const engine::RefPtr<engine::Action>& blinkSequence(bool hide, float wait);

    float lineWidth = 20;
    std::vector<engine::Vec2> localPoints;
    std::vector<engine::Vec2> parentPoints;
    std::vector<engine::RefPtr<engine::Sprite>> centerSprites;
    std::vector<engine::RefPtr<engine::Scale9Sprite>> outlineSprites1;
    std::vector<engine::RefPtr<engine::Scale9Sprite>> outlineSprites2;
    engine::Rect polylineBounds;
    engine::RefPtr<AnimationObject> animation;
    engine::RefPtr<AnimationObject> nextAnimation;
    bool isNextScaling = false;
    bool isNextBlinking = false;
    bool isScaling = false;
    bool isBlinking = false;
    float baseLineWidth = 20;
    int blinkCount = 0;
    float blinkTime = 0;
    struct BlinkSequences {
        float blinkTime, wait;
        int blinkCount;
        engine::RefPtr<engine::Action> ending[2];  // shown, hidden
    };
    std::vector<BlinkSequences> blinkSequences;

    // Per segment of localPoints, for the bars' layout at any width. Segments in line with the
    // next (no point of the run off its chord by a 64th of a point) are drawn by the first one's bar over the whole
    // run, with no dots at the joints inside it: the sine pieces' inflection points cost no triangles.
    struct Segment {
        engine::Vec2 middle;
        float length = 0, rotation = 0;
        bool drawn = true;  // false: drawn by the bar of a segment before it
    };
    std::vector<Segment> segments;
    // The points that get joint dots: every point but those inside a run drawn as one bar.
    std::vector<engine::Vec2> joints;
    bool jointsDrawn = false;  // the dots stand at the joints as they are
    bool emptyBar = false;     // two consecutive points are equal (reported at every layout)
    // Bars from this index on are hidden.
    size_t shownBars = 0;
    // The outline width the bars were last laid out at.
    float barWidth = 0;
    // Per bar, whether it is wholly off screen in this visit.
    std::vector<uint8_t> offScreen;
    // Whether the sorted children are the lower dots, the pools outline 2, outline 1 and centre
    // in their order, and the upper dots; checked again when the children change.
    bool childrenInLayers();
    unsigned layersCheckedAt = 0;  // the children's version + 1 when last found so

    engine::DrawNode* lowerDots = nullptr;  // child, tag 0
    engine::DrawNode* upperDots = nullptr;  // child, tag 4
    bool reportedMissingImages = false;
};
