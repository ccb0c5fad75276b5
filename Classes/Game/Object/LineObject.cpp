#include "Game/Object/LineObject.h"

#include <algorithm>
#include <cmath>

#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

using namespace engine;

namespace {
const char* const kCenterImage = "main_line_center.png";
const char* const kOutline1Image = "main_line_outline_1.png";
const char* const kOutline2Image = "main_line_outline_2.png";
// The stretchable middle of the outline images, in their points, from the top left.
const Rect kOutlineCentre(5, 3, 54, 3);
// The centre bar is this much narrower than the outlines, leaving a rim on either side.
const float kOutlineRim = 5;

const Color4F kOuterRimColor{0.55f, 0.55f, 0.55f, 1};
const Color4F kOuterColor{0.98f, 0.98f, 0.98f, 1};
const Color4F kInnerColor{0.82f, 0.82f, 0.82f, 1};

enum ChildTag { kTagLowerDots = 0, kTagOutline2 = 1, kTagOutline1 = 2, kTagCenter = 3, kTagUpperDots = 4 };
}  // namespace

RefPtr<LineObject> LineObject::create() { return engine::create<LineObject>(); }

bool LineObject::init() {
    // A plain node: the wire's size is that of its polyline, not the window's.
    if (!Node::init()) return false;  // NOLINT(bugprone-parent-virtual-call): skips Layer's on purpose
    setLineWidth(20);
    animation = AnimationObject::create();
    nextAnimation.reset();
    setCascadeOpacityEnabled(true);
    auto lower = DrawNode::create();
    auto upper = DrawNode::create();
    addChild(lower, kTagLowerDots, kTagLowerDots);
    addChild(upper, kTagUpperDots, kTagUpperDots);
    lowerDots = lower;
    upperDots = upper;
    return true;
}

void LineObject::setLineWidth(float width) {
    lineWidth = width;
    baseLineWidth = width;
}

Rect LineObject::getBoundingBox() const { return getNodeToParentTransform().apply(polylineBounds); }

void LineObject::setPolylinePoints(const std::vector<Vec2>& points) {
    if (&points != &localPoints) localPoints = points;
    layOut();
}

namespace {
// Bars of a picture with no see-through pixel need no blending, which costs every target less.
template <class Bar>
void drawUnblendedIfOpaque(Bar* bar) {
    Texture* t = bar->getTexture();
    if (t && t->isOpaque(0, 0, t->getPixelsWide(), t->getPixelsHigh())) bar->setBlendMode(BlendMode::Opaque);
}

// How far a joint may lie off the straight bar drawn in its place: far below a pixel on any
// screen, so that only points in line (up to float rounding) are drawn through.
constexpr float kInLine = 1.0f / 64;

// The last point of the run of segments from `first` that one straight bar draws: every point
// inside it within kInLine of the run's chord, and every segment going the chord's way (a wire
// turning back on itself keeps its joint).
size_t runEnd(const std::vector<Vec2>& p, size_t first) {
    size_t end = first + 1;
    if (p[end] == p[first]) return end;
    while (end + 1 < p.size()) {
        const Vec2 a = p[first], chord = p[end + 1] - a;
        const float length = chord.length();
        bool inLine = p[end + 1] != p[end];
        for (size_t i = first + 1; inLine && i <= end; ++i) {
            const Vec2 q = p[i] - a, step = p[i + 1] - p[i];
            inLine = std::fabs(q.x * chord.y - q.y * chord.x) <= kInLine * length && step.dot(chord) > 0 &&
                     (p[i] - p[i - 1]).dot(chord) > 0;
        }
        if (!inLine) break;
        ++end;
    }
    return end;
}
}  // namespace

void LineObject::layOut(bool firstBarDropped) {
    parentPoints.clear();
    const size_t bars = localPoints.empty() ? 0 : localPoints.size() - 1;

    while (centerSprites.size() < bars) {
        auto bar = Sprite::create(kCenterImage, Rect(0, 0, 4, 4));
        if (!bar) break;
        bar->setPosition(0, 0);
        bar->setRotation(0);
        drawUnblendedIfOpaque(bar.get());
        addChild(bar, kTagCenter, kTagCenter);
        centerSprites.push_back(bar);
    }
    while (outlineSprites1.size() < bars) {
        auto bar = Scale9Sprite::create(kOutline1Image, kOutlineCentre);
        if (!bar) break;
        drawUnblendedIfOpaque(bar.get());
        addChild(bar, kTagOutline1, kTagOutline1);
        outlineSprites1.push_back(bar);
    }
    while (outlineSprites2.size() < bars) {
        auto bar = Scale9Sprite::create(kOutline2Image, kOutlineCentre);
        if (!bar) break;
        drawUnblendedIfOpaque(bar.get());
        addChild(bar, kTagOutline2, kTagOutline2);
        outlineSprites2.push_back(bar);
    }
    if (!reportedMissingImages &&
        (centerSprites.size() < bars || outlineSprites1.size() < bars || outlineSprites2.size() < bars)) {
        // The texture cache has logged the file; the wire is then drawn with its dots only.
        reportedMissingImages = true;
        log("LineObject: wire images missing, bars are not drawn");
    }

    // The bars' lengths and angles change only with the points, not with the width.
    // The dots may take new radii still (drawJoints), not new places.
    const bool dotsInPlace = jointsDrawn;
    jointsDrawn = false;
    if (firstBarDropped) {
        // A run is worked out from its own first point on: the runs after the dropped first bar
        // are as they were, one down, and so are their joints; the first joint's dots go.
        segments.erase(segments.begin());
        joints.erase(joints.begin());
        jointsDrawn = dotsInPlace && lowerDots->dropFirstDots(2) && upperDots->dropFirstDots(1);
    } else {
        layOutRuns(bars);
    }
    updateLineWidth();

    float minX = 2147483648.0f, minY = 2147483648.0f;
    float maxX = -2147483648.0f, maxY = -2147483648.0f;
    for (const Vec2& p : localPoints) {
        parentPoints.push_back(p);
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    if (localPoints.empty()) minX = minY = maxX = maxY = 0;
    polylineBounds = Rect(minX, minY, maxX - minX, maxY - minY);
    Node::setContentSize(polylineBounds.size);
}

void LineObject::layOutRuns(size_t bars) {
    segments.resize(bars);
    joints.clear();
    emptyBar = false;
    if (!localPoints.empty()) joints.push_back(localPoints.front());
    for (size_t k = 0; k < bars;) {
        const size_t end = runEnd(localPoints, k);
        const Vec2 a = localPoints[k], b = localPoints[end];
        const Vec2 d = b - a;
        Segment& s = segments[k];
        s.middle = (a + b) * 0.5f;
        s.length = 0;
        s.rotation = 0;
        s.drawn = true;
        if (d == Vec2::zero()) {
            emptyBar = true;
            ENGINE_ASSERT(false, "LineObject::updateLineWidth: consecutive points must not equal");
        } else {
            s.length = d.length();
            // The engine turns clockwise for positive angles: this lays the bar's x axis along d.
            s.rotation = -std::atan2(d.y, d.x) * 57.29578f;
        }
        for (size_t i = k + 1; i < end; ++i) segments[i] = {a, 0, 0, false};
        joints.push_back(b);
        k = end;
    }
}

void LineObject::updateLineWidth() {
    const float w = std::max(lineWidth, 0.0f);
    const float wi = std::max(w - kOutlineRim, 0.0f);
    const size_t n = localPoints.size();
    for (size_t i = 0; i + 1 < n && i < segments.size(); ++i) {
        const float length = segments[i].length, rotation = segments[i].rotation;
        const Vec2 middle = segments[i].middle;
        if (!segments[i].drawn) {
            hideBar(i);
            continue;
        }
        // A bar at this angle already lends its sine and cosine: the next segment's bar (a point
        // was removed before this one: every segment moves down one), or this segment's centre bar.
        const Node* turned = nullptr;
        auto turn = [&](Node* bar, const Node* next) {
            if (next && next->getRotation() == rotation)
                bar->setRotationAs(*next);
            else if (turned && turned->getRotation() == rotation)
                bar->setRotationAs(*turned);
            else
                bar->setRotation(rotation);
            turned = bar;
        };
        if (i < centerSprites.size()) {
            Sprite* bar = centerSprites[i];
            bar->setTextureRect(Rect(0, 0, length, wi));
            bar->setPosition(middle);
            bar->setVisible(true);
            turn(bar, i + 1 < centerSprites.size() ? centerSprites[i + 1].get() : nullptr);
        }
        for (auto* list : {&outlineSprites1, &outlineSprites2}) {
            if (i >= list->size()) continue;
            Scale9Sprite* bar = (*list)[i];
            Scale9Sprite* next = i + 1 < list->size() ? (*list)[i + 1].get() : nullptr;
            if (next)
                bar->setContentSizeLike(Size(length, w), *next);
            else
                bar->setContentSize(Size(length, w));
            bar->setPosition(middle);
            bar->setVisible(true);
            turn(bar, next);
        }
    }
    // Bars past the polyline are hidden; those past the last polyline are hidden already.
    const size_t used = n > 0 ? n - 1 : 0;
    for (size_t i = used; i < shownBars; ++i) hideBar(i);
    shownBars = used;
    barWidth = w;
    drawJoints(w, wi);
}

void LineObject::hideBar(size_t i) {
    if (i < centerSprites.size()) centerSprites[i]->setVisible(false);
    if (i < outlineSprites1.size()) outlineSprites1[i]->setVisible(false);
    if (i < outlineSprites2.size()) outlineSprites2[i]->setVisible(false);
}

void LineObject::updateWidthOnly() {
    const float w = std::max(lineWidth, 0.0f);
    const float wi = std::max(w - kOutlineRim, 0.0f);
    const size_t n = localPoints.size();
    for (size_t i = 0; i + 1 < n && i < segments.size(); ++i) {
        if (!segments[i].drawn) continue;
        const float length = segments[i].length;
        if (i < centerSprites.size()) centerSprites[i]->setTextureRect(Rect(0, 0, length, wi));
        if (i < outlineSprites1.size()) outlineSprites1[i]->setContentSize(Size(length, w));
        if (i < outlineSprites2.size()) outlineSprites2[i]->setContentSize(Size(length, w));
    }
    barWidth = w;
    drawJoints(w, wi);
}

void LineObject::drawJoints(float w, float wi) {
    // Laid out again at every frame of a width pulse: the colours are converted once.
    static const Color4B outerRim = DrawNode::bytesOf(kOuterRimColor), outer = DrawNode::bytesOf(kOuterColor),
                         inner = DrawNode::bytesOf(kInnerColor);
    const float lower[2] = {w * 0.5f, std::max(w * 0.5f - 1, 0.0f)}, upper[1] = {wi * 0.5f};
    // The same joints as the last time: only the radii change (a pulse).
    if (jointsDrawn && lowerDots->setDotRadii(lower) && upperDots->setDotRadii(upper)) return;
    jointsDrawn = true;
    lowerDots->clear();
    upperDots->clear();
    for (const Vec2& p : joints) {
        lowerDots->drawConvertedDot(p, w * 0.5f, outerRim);
        lowerDots->drawConvertedDot(p, std::max(w * 0.5f - 1, 0.0f), outer);
        upperDots->drawConvertedDot(p, wi * 0.5f, inner);
    }
}

void LineObject::visit(Renderer& renderer, const VisitState& parent) {
    if (!isVisible()) return;
    // Someone else's children or order: each bar is visited, and culled by its own draw.
    if (!childrenInLayers()) return Node::visit(renderer, parent);
    const VisitState own = getVisitState(parent);
    // A bar lies within half its length and half its width of its middle along either axis; a
    // point more covers the rounding of its own transforms.
    const AffineTransform& m = own.nodeToWorld;
    const float kx = std::fabs(m.a) + std::fabs(m.c), ky = std::fabs(m.b) + std::fabs(m.d);
    const Rect& cull = renderer.getCullRect();
    const size_t tried = std::min(segments.size(), shownBars);
    offScreen.resize(tried);
    for (size_t i = 0; i < tried; ++i) {
        offScreen[i] = 0;
        if (!segments[i].drawn) continue;
        const float reach = segments[i].length * 0.5f + barWidth * 0.5f + 1;
        const Vec2 c = m.apply(segments[i].middle);
        const float rx = reach * kx + 1, ry = reach * ky + 1;
        offScreen[i] = c.x + rx < cull.getMinX() || c.x - rx > cull.getMaxX() || c.y + ry < cull.getMinY() ||
                       c.y - ry > cull.getMaxY();
    }
    const VisitState forChildren = getChildrenVisitState(own);
    // As Node::visit, less a call for each bar: the children are the dots and the pools in their
    // drawing order, the bars wholly off screen are left out, and the bars draw straight away.
    draw(renderer, own);
    lowerDots->visit(renderer, forChildren);
    auto drawBars = [&](const auto& pool) {
        for (size_t i = 0; i < pool.size(); ++i) {
            Node* bar = pool[i].get();
            if (!bar->isVisible() || (i < tried && offScreen[i])) continue;
            if (bar->getChildrenCount() == 0)
                bar->draw(renderer, bar->getVisitState(forChildren));
            else
                bar->visit(renderer, forChildren);
        }
    };
    drawBars(outlineSprites2);
    drawBars(outlineSprites1);
    drawBars(centerSprites);
    upperDots->visit(renderer, forChildren);
}

bool LineObject::childrenInLayers() {
    const unsigned version = getChildrenVersion();
    if (layersCheckedAt == version + 1) return true;  // + 1: never checked is 0
    const auto& children = getSortedChildren();
    const size_t count = 2 + outlineSprites2.size() + outlineSprites1.size() + centerSprites.size();
    bool inLayers = children.size() == count && children.front() == lowerDots && children.back() == upperDots &&
                    lowerDots->getLocalZOrder() >= 0;
    size_t at = 1;
    auto follows = [&](const auto& pool) {
        for (size_t i = 0; inLayers && i < pool.size(); ++i) inLayers = children[at++].get() == pool[i].get();
    };
    follows(outlineSprites2);
    follows(outlineSprites1);
    follows(centerSprites);
    layersCheckedAt = inLayers ? version + 1 : 0;
    return inLayers;
}

void LineObject::addPolyline(const std::vector<Vec2>& piece) {
    if (localPoints.empty()) {
        ENGINE_ASSERT(false, "LineObject::addPolyline: the wire has no point to continue from");
        return;
    }
    const float shift = localPoints.back().x;
    for (size_t i = 0; i < piece.size(); ++i) {
        const Vec2& p = piece[i];
        // A piece drawn from its origin starts where the wire ends.
        if (i == 0 && p == Vec2::zero()) continue;
        localPoints.emplace_back(p.x + shift, p.y);
    }
    layOut();
}

void LineObject::removePointAtIndex(int index) {
    if (index < 0 || index >= static_cast<int>(localPoints.size())) {
        ENGINE_ASSERT(false, "LineObject::removePointAtIndex: index out of range");
        return;
    }
    // The wire's first point, ahead of a bar drawn on its own (no run through it), leaves the
    // other runs as they are.
    const bool firstBarAlone = index == 0 && segments.size() >= 2 && segments.size() + 1 == localPoints.size() &&
                               segments[0].drawn && segments[1].drawn && !emptyBar;
    localPoints.erase(localPoints.begin() + index);
    layOut(firstBarAlone);
}

void LineObject::moveOrigin(float dx) {
    for (Vec2& p : localPoints) p.x -= dx;
    setPositionX(getPositionX() + dx);
    layOut();
}

const std::vector<Vec2>& LineObject::getPolylinePoints() {
    const AffineTransform toParent = getNodeToParentTransform();
    parentPoints.resize(localPoints.size());
    for (size_t i = 0; i < localPoints.size(); ++i) parentPoints[i] = toParent.apply(localPoints[i]);
    return parentPoints;
}

AnimationObject* LineObject::prepareEffect(bool scaling) {
    if (!animation->getIsDone()) {
        isNextScaling = scaling;
        isNextBlinking = !scaling;
        nextAnimation = AnimationObject::create();
        // The running effect settles by its own rules; the queued one takes over when it is done.
        animation->stop();
        return nextAnimation;
    }
    isScaling = scaling;
    isBlinking = !scaling;
    return animation;
}

void LineObject::startScaling(float minScale, float maxScale, float upTime, float downTime, float delay) {
    const bool idle = animation->getIsDone();
    AnimationObject* target = prepareEffect(true);
    target->setCurrentValue(baseLineWidth);
    target->setNormalValue(baseLineWidth);
    target->setMinValue(baseLineWidth * minScale);
    target->setMaxValue(baseLineWidth * maxScale);
    target->setAnimationUpTime(upTime);
    target->setAnimationDownTime(downTime);
    target->setDelayTime(delay);
    if (idle) target->start();
}

void LineObject::startBlinking(int count, float blinkDuration, float hideTime, float showTime) {
    const bool idle = animation->getIsDone();
    AnimationObject* target = prepareEffect(false);
    target->setCurrentValue(0);
    target->setNormalValue(0);
    target->setMinValue(0);
    target->setMaxValue(1);
    target->setDelayBeforeDone(0.5f);
    blinkTime = blinkDuration;
    blinkCount = count;
    target->setAnimationUpTime(showTime);
    target->setAnimationDownTime(hideTime);
    target->setDelayTime(blinkDuration);
    // Made now, with the piece, rather than in the frame of the first blink.
    blinkSequence(false, showTime * 0.1f);
    if (idle) target->start();
}

void LineObject::update(float dt) {
    if (!animation) return;
    if (animation->getIsDone()) {
        if (nextAnimation) {
            animation = std::move(nextAnimation);
            nextAnimation.reset();
            animation->start();
            isScaling = isNextScaling;
            isBlinking = isNextBlinking;
            isNextScaling = false;
            isNextBlinking = false;
        }
        return;
    }
    animation->update(dt);
    if (isScaling) {
        lineWidth = animation->getCurrentValue();
        // The points have not changed since the bars were last laid out: only their widths do.
        updateWidthOnly();
    }
    if (isBlinking) {
        const float v = animation->getCurrentValue();
        // At a bound (or settled on 0): blink, then stay hidden at the top, shown at the bottom.
        if ((v == 0 || v == 1) && !getActionByTag(kBlinkActionTag) && !animation->isDelayBeforeDone())
            runAction(blinkSequence(v >= 0.95f, animation->getAnimationUpTime() * 0.1f));
    }
}

const RefPtr<Action>& LineObject::blinkSequence(bool hide, float wait) {
    for (const BlinkSequences& s : blinkSequences)
        if (s.blinkTime == blinkTime && s.blinkCount == blinkCount && s.wait == wait) return s.ending[hide ? 1 : 0];
    BlinkSequences made{blinkTime, wait, blinkCount, {}};
    for (int end = 0; end < 2; ++end) {
        const bool hideAtEnd = end == 1;
        auto settle = CallFunc::create([this, hideAtEnd] { setVisible(!hideAtEnd); });
        made.ending[end] = Sequence::create({Blink::create(blinkTime, blinkCount), DelayTime::create(wait), settle});
        made.ending[end]->setTag(kBlinkActionTag);
    }
    blinkSequences.push_back(std::move(made));
    return blinkSequences.back().ending[hide ? 1 : 0];
}

void LineObject::appearIfNeeded() {
    stopAllActions();
    setVisible(true);
}
