/*
 * Checks a course's authoring rules, level table and blinking, then searches for a way through its
 * pieces from the states in which a ring can arrive. A state is a height plus an index k that
 * restarts at 1 on a tap and grows by one per frame without one. Each piece is laid out as a
 * Stretch whose Corridor knows the heights that survive; arrival sets are pushed forwards through
 * the stretches until they stop growing, and each piece must cover them. All steps write to one
 * CourseReport, and a piece with rule faults of its own is kept out of the search. Loading must
 * come first and the difficulty score last, since it needs the results at both widths.
 */
#include "course/CourseChecker.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <unordered_map>

#include "Game/Object/Level.h"
#include "Game/Object/LineObject.h"
#include "Platform/GameApp.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/TmxMap.h"
#include "engine/scene/Scene.h"

using engine::Vec2;

namespace {

// Wire laid before a piece in its search: longer than the collision test reaches behind the ring.
const float kLeadIn = 80;
// Arrival states may stick out of a good set by this much (float noise of the shifts).
const float kCoverTolerance = 5e-4f;
// The states reachable in a frame are many single heights (one per way of tapping); gaps between
// them narrower than this are filled, which can only add states to prove the course from.
const float kReachGap = 0.5f;

// Rounds a phase to thousandths so that it can key a map. 1.2341 and 1.2344 both give 1234 and
// share one set of arrival states, so small float noise rarely splits a phase in two.
long phaseKey(float phase) { return std::lround(static_cast<double>(phase) * 1000); }

// The attribute lets the compiler check the arguments against the format string. It sits on a
// separate declaration because GCC does not take it in this position on a definition.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    char buf[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    return buf;
}

// Length of the level run on the centre line at the start (or the end) of a polyline.
float levelRun(const std::vector<Vec2>& p, bool atEnd) {
    if (p.size() < 2) return 0;
    if (!atEnd) {
        // Moves on while both ends of a segment lie at height 0, so i stops at the last level
        // point: (0,0), (60,0), (90,20) gives a run of 60.
        size_t i = 0;
        while (i + 1 < p.size() && p[i].y == 0 && p[i + 1].y == 0) ++i;
        return p[i].x - p[0].x;
    }
    // The same walk from the far end: (50,30), (80,0), (140,0) stops at the point with x = 80 and
    // gives 60.
    size_t i = p.size() - 1;
    while (i > 0 && p[i].y == 0 && p[i - 1].y == 0) --i;
    return p.back().x - p[i].x;
}

// Standard normal distribution written with erfc: 0.5 at z = 0, about 0.84 at z = 1.
double normalCdf(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

}  // namespace

std::string PieceReport::label() const {
    // There is a single start piece, so its index would tell the reader nothing.
    if (group == "start") return format("start \"%s\" (object %d)", name.c_str(), objectId);
    return format("%s #%d \"%s\" (object %d)", group.c_str(), index, name.c_str(), objectId);
}

bool CourseReport::ok() const { return allFaults().empty(); }

std::vector<std::string> CourseReport::allFaults() const {
    // Course-wide faults come first, without a label. Each piece then adds its broken rules and
    // its search failures at either width, so a text in WidthResult::failure is enough to fail the
    // course.
    std::vector<std::string> all = faults;
    for (const PieceReport& p : pieces) {
        for (const std::string& f : p.faults) all.push_back(p.label() + ": " + f);
        for (const WidthResult* w : {&p.atDefault, &p.atWidest})
            if (!w->failure.empty()) all.push_back(p.label() + ": " + w->failure);
    }
    return all;
}

void CourseReport::print(std::ostream& out) const {
    out << format("Course %s: %zu pieces; wire %g wide, pulsing %g..%g\n", courseFile.c_str(), pieces.size(),
                  defaultWidth, thinnestWidth, widestWidth);
    if (maxFlashesPerSecond > 0)
        out << format("Blinking: at most %d flashes in any second; hidden for up to %.2f s at a time\n",
                      maxFlashesPerSecond, longestHidden);
    out << format(
        "Arrival states: %d scroll phase(s); %.1f points of height over all tap phases at width %g, "
        "%.1f at %g\n",
        arrivalPhases, arrivalMeasure[0], defaultWidth, arrivalMeasure[1], widestWidth);
    out << "Pieces that break a rule are not searched (-) until fixed.\n";
    out << "Window: frames in which the tightest tap of the best path may fall (slack = window - 1), at: where "
           "along the piece (px) that tap lands; worst: the window from the least convenient arrival; miss: chance "
           "(%) that a steady player misses; lengths in px.\n";
    out << format("%-7s %3s %4s %-16s %5s | %-4s %6s %5s %5s %4s | %-4s %6s %5s %5s %4s | %6s %6s %5s\n", "group", "#",
                  "obj", "name", "len", "w20", "window", "at", "worst", "taps", "wide", "window", "at", "worst", "taps",
                  "hidden", "miss%", "diff");
    // INT_MAX marks a path that needs no tap at all, so no window limits it.
    auto window = [](int w) { return w == INT_MAX ? std::string("free") : std::to_string(w); };
    // The search writes lineWidth when it takes up a piece, so 0 means the piece was left out and
    // has no verdict, which is not the same as "NO".
    auto verdict = [](const WidthResult& w) { return w.lineWidth == 0 ? "-" : w.passable ? "ok" : "NO"; };
    for (const PieceReport& p : pieces) {
        const WidthResult& a = p.atDefault;
        const WidthResult& b = p.atWidest;
        // Lengths are held at half the file's pixels, so 300 is printed as 600. tightAt is already
        // in the file's pixels and must not be doubled again.
        out << format(
            "%-7s %3d %4d %-16.16s %5.0f | %-4s %6s %5.0f %5s %4d | %-4s %6s %5.0f %5s %4d | %5.2fs %6.1f "
            "%5.1f\n",
            p.group.c_str(), p.index, p.objectId, p.name.c_str(), p.length * 2, verdict(a), window(a.window).c_str(),
            a.tightAt, window(a.worstWindow).c_str(), a.taps, verdict(b), window(b.window).c_str(), b.tightAt,
            window(b.worstWindow).c_str(), b.taps, p.hiddenAhead, 100 * a.missChance, p.difficulty);
    }
    out << "Difficulty by group (mean chance, %, that a steady player misses on a piece):";
    for (const auto& [group, d] : groupDifficulty) out << format(" %s %.1f", group.c_str(), d);
    out << "\n";
    const std::vector<std::string> all = allFaults();
    if (all.empty()) {
        out << "OK: every piece can be threaded from every arrival state\n";
        return;
    }
    for (const std::string& f : all) out << "FAULT " << f << "\n";
    out << format("FAILED: %zu fault(s)\n", all.size());
}

// One piece laid out for the search at one width and one scroll phase. wireX, the corridor's bands
// and exitFrame share the same frame numbers, where frame 0 is the position before the first
// scroll step.
struct CourseChecker::Stretch {
    std::vector<Vec2> local;  // the wire of the search, in its own coordinates
    float lineWidth = 0;
    float pieceLength = 0;
    std::vector<float> wireX;  // per frame, after the frame's scroll
    int exitFrame = 0;         // first frame in which the piece's end is at or behind the ring
    // How far the ring has run beyond the piece's end in the exit frame. It becomes the phase with
    // which the following piece is laid out.
    float exitPhase = 0;
    std::unique_ptr<Corridor> corridor;
    std::vector<HeightSet> exitGood;  // by k: alive through the settling frames after the piece
    float ringX = 0;

    // Where the ring is along the piece in a frame, in the file's pixels.
    float piecePixelAt(int frame) const { return (ringX - wireX[static_cast<size_t>(frame)]) * 2; }
};

CourseChecker::CourseChecker(CheckOptions o) : options(std::move(o)) {}

// The order counts: load() sets the widths and piece list that the checks read, checkRules() marks
// the pieces to leave out of the search, and scoreDifficulty() reads both searches. If loading
// fails, the report holds just the reasons for that.
CourseReport CourseChecker::run() {
    CourseReport report;
    report.courseFile = options.courseFile;
    if (!load(report)) return report;
    checkRules(report);
    checkLevelTable(report);
    checkBlinking(report);
    checkPassable(report, 0, report.defaultWidth);
    checkPassable(report, 1, report.widestWidth);
    scoreDifficulty(report);
    return report;
}

bool CourseChecker::load(CourseReport& report) {
    std::vector<std::string> lines;
    // Log lines are collected while loading, so that a failed load can hand them on as the
    // report's faults. The sink refers to the local vector and has to be removed before this
    // function returns.
    engine::setLogSink([&](const std::string& line) { lines.push_back(line); });
    engine::FileUtils::getInstance()->setSearchPaths(GameApp::searchPaths());
    // The old rows go and the file name is set before getCurrentLevel(), because that call is the
    // one that reads the table.
    Level::clearLevels();
    Level::setTableFile(options.levelsFile);
    Level::getCurrentLevel();  // loads the table
    // The model has to be ready before the course is read; if init() fails, && skips the reading.
    // The factor 2 leaves coordinates at half the file's pixels, which is why the messages double
    // them.
    const bool loaded = model.init() && readCourse(options.courseFile, 2.0f, course);
    engine::setLogSink(nullptr);
    if (!loaded) {
        for (const std::string& l : lines) report.faults.push_back(l);
        if (lines.empty()) report.faults.push_back("the course cannot be loaded");
        return false;
    }

    // Names and ids of the objects, in the loader's order.
    struct Named {
        int id;
        std::string name;
    };
    std::map<std::string, std::vector<Named>> named;
    auto map = engine::TmxMap::create(options.courseFile);
    for (const auto& group : map->getObjectGroups()) {
        std::vector<Named>& list = named[group.getGroupName()];
        for (const engine::Value& v : group.getObjects()) {
            const engine::ValueMap& o = v.asMap();
            auto vis = o.find("visible");
            // Hidden objects are skipped so that entry i of the list belongs to piece i of its
            // group. This relies on the loader skipping them too; otherwise the names would slide
            // onto the wrong pieces.
            if (vis != o.end() && !vis->second.asBool()) continue;
            auto id = o.find("id");
            auto name = o.find("name");
            list.push_back({id != o.end() ? id->second.asInt() : 0, name != o.end() ? name->second.asString() : ""});
        }
    }

    report.defaultWidth = course.defaultLineWidth;
    // The pulse range is read from this one piece and applied to the whole course.
    LineData* any = course.level1.empty() ? nullptr : course.level1.front().get();
    bool anyScales = false;
    const std::pair<const char*, std::vector<engine::RefPtr<LineData>>*> groups[] = {
        {"level1", &course.level1}, {"level2", &course.level2}, {"level3", &course.level3}};
    report.pieces.reserve(1 + course.level1.size() + course.level2.size() + course.level3.size());

    PieceReport start;
    start.group = "start";
    start.index = 1;
    if (!named["start"].empty()) {
        start.objectId = named["start"][0].id;
        start.name = named["start"][0].name;
    }
    // The x of the last point is the true length only if the wire begins at x = 0; checkRules()
    // faults a piece that begins elsewhere.
    start.length = course.start->getPoints().back().x;
    report.pieces.push_back(start);
    for (const auto& [name, list] : groups) {
        for (size_t i = 0; i < list->size(); ++i) {
            LineData* d = (*list)[i];
            PieceReport p;
            p.group = name;
            p.index = static_cast<int>(i) + 1;
            if (i < named[name].size()) {
                p.objectId = named[name][i].id;
                p.name = named[name][i].name;
            }
            p.length = d->getPoints().back().x;
            p.scaleChance = d->getScaleProbability();
            p.blinkChance = d->getBlinkProbability();
            anyScales = anyScales || p.scaleChance > 0;
            report.pieces.push_back(p);
        }
    }
    // Pointers into report.pieces are taken only now, after the last push_back: growing the vector
    // would leave them dangling, so nothing may be added to it from here on.
    startPiece = {course.start, &report.pieces[0]};
    size_t at = 1;
    // Goes through the groups in the same order as the loop above, so that at, starting just
    // behind the start piece, pairs each piece with its own report.
    for (const auto& [name, list] : groups)
        for (auto& d : *list) levelPieces.push_back({d, &report.pieces[at++]});

    // Without pulsing pieces both widths stay at the default and the second search repeats the
    // first. A default of 10 with scales 0.8 to 1.5 gives 8 and 15; max and min with 1 keep the
    // default inside the range even when the scales are set wrongly.
    report.widestWidth = report.thinnestWidth = report.defaultWidth;
    if (any && anyScales) {
        report.widestWidth = report.defaultWidth * std::max(1.0f, any->getMaxScale());
        report.thinnestWidth = report.defaultWidth * std::min(1.0f, any->getMinScale());
    }
    return true;
}

void CourseChecker::checkRules(CourseReport& report) {
    // Written as a negated comparison so that a NaN is a fault as well.
    if (!(report.defaultWidth > 0)) report.faults.push_back("\"DefaultLineWidth\" must be above 0");
    // The level run has to span the reach of the collision test at the widest wire plus one scroll
    // step, since the ring can land up to a step past a joint. With a reach of 30 and a step of 4
    // the need is 34, shown as 68 px.
    const float need = model.getReach(report.widestWidth) + model.getScrollStep();
    // Heights of the wire at which every threaded ring is wholly on the smallest screen.
    const float halfRing = model.getRingSize().height * 0.5f;
    const float r = model.getCollisionRadius();
    const float lowest = model.getUpperOffset() - r + halfRing - model.getWireY();
    const float highest = model.getScreen().height - halfRing + model.getLowerOffset() + r - model.getWireY();

    // Faults go into the piece's own list rather than the report's, since a non-empty list is what
    // keeps the piece out of the search.
    auto pieceRules = [&](LineData* d, PieceReport& p, bool isStart) {
        const std::vector<Vec2>& pts = d->getPoints();
        if (!(pts.front() == Vec2(0, 0)))
            p.faults.push_back(format("starts at (%g, %g) px, not at (0, 0)", pts.front().x * 2, pts.front().y * 2));
        if (pts.back().y != 0) p.faults.push_back(format("ends %g px off the centre line", pts.back().y * 2));
        // Equal x passes, so a vertical segment is allowed; only a step backwards is a fault.
        for (size_t i = 1; i < pts.size(); ++i)
            if (pts[i].x < pts[i - 1].x)
                p.faults.push_back(format("x goes backwards at point %zu (%g, %g) px", i, pts[i].x * 2, pts[i].y * 2));
        // Stops at the first point outside the range, so one badly placed piece gives one message
        // instead of one per point.
        for (size_t i = 0; i < pts.size(); ++i)
            if (pts[i].y < lowest || pts[i].y > highest) {
                p.faults.push_back(
                    format("point %zu (%g, %g) px takes the threaded ring off a %gx%g screen "
                           "(keep y within %g..%g px)",
                           i, pts[i].x * 2, pts[i].y * 2, model.getScreen().width, model.getScreen().height, lowest * 2,
                           highest * 2));
                break;
            }
        // The start piece is excused because no piece comes before it to be joined to.
        if (!isStart && levelRun(pts, false) < need)
            p.faults.push_back(format("must begin with a level run of at least %g px on the centre line (has %g)",
                                      std::ceil(need * 2), levelRun(pts, false) * 2));
        if (levelRun(pts, true) < need)
            p.faults.push_back(format("must end with a level run of at least %g px on the centre line (has %g)",
                                      std::ceil(need * 2), levelRun(pts, true) * 2));
        if (isStart && pts.back().x < model.getScreen().width)
            p.faults.push_back(format("must reach the right edge of the screen (%g px)", model.getScreen().width * 2));
        // The sum may exceed 1 by 0.0001, so that two chances meant to add up to exactly 1 are not
        // refused for float rounding.
        if (p.scaleChance < 0 || p.blinkChance < 0 || p.scaleChance + p.blinkChance > 1.0001f)
            p.faults.push_back(format("\"scale\" %g and \"blink\" %g must each be 0..1 and add up to 1 at most",
                                      p.scaleChance, p.blinkChance));
    };
    pieceRules(startPiece.data, *startPiece.report, true);
    for (PieceRef& ref : levelPieces) pieceRules(ref.data, *ref.report, false);

    // The pulse settings below are read from the first level piece on behalf of all, so there must
    // be one.
    if (levelPieces.empty()) return;
    LineData* any = levelPieces.front().data;
    bool scales = false;
    for (PieceRef& ref : levelPieces) scales = scales || ref.report->scaleChance > 0;
    if (scales) {
        // A pulse whose range leaves out the base width never settles, and the next effect waits for ever.
        if (!(any->getMinScale() > 0 && any->getMinScale() <= 1 && any->getMaxScale() >= 1))
            report.faults.push_back(format("\"MinScale\" %g and \"MaxScale\" %g must satisfy 0 < min <= 1 <= max",
                                           any->getMinScale(), any->getMaxScale()));
        if (!(any->getScaleUpTime() > 0 && any->getScaleDownTime() > 0))
            report.faults.push_back("\"ScaleUpTime\" and \"ScaleDownTime\" must be above 0");
    }
}

void CourseChecker::checkLevelTable(CourseReport& report) {
    const int rows = Level::getLevelCount();
    if (rows == 0) {
        report.faults.push_back("level table " + options.levelsFile + ": no rows");
        return;
    }
    // Level has one current row for the whole program. The loop starts it from the top and moves
    // it on together with i, and the reset at the end leaves the first row current for whoever
    // reads it next.
    Level::resetLevels();
    // Lets the first row pass whatever its distance is. Later rows may repeat the distance before
    // them but not go below it.
    float previous = -INFINITY;
    for (int i = 0; i < rows; ++i, Level::increaseLevel()) {
        Level* row = Level::getCurrentLevel();
        // The bounds come from RunRules instead of being summed here, so this check uses the same
        // arithmetic as the run's own rules.
        const LevelBounds b = RunRules::levelBounds(row->getLevel1Probability(), row->getLevel2Probability(),
                                                    row->getLevel3Probability());
        if (b.b3 < 1)
            report.faults.push_back(
                format("level table row %d (from %g m): its weights add up to less than 1", i + 1, row->getDistance()));
        if (row->getLevel1Probability() < 0 || row->getLevel2Probability() < 0 || row->getLevel3Probability() < 0)
            report.faults.push_back(format("level table row %d: a weight is negative", i + 1));
        if (row->getDistance() < previous)
            report.faults.push_back(
                format("level table row %d: its distance %g m is below the row before it", i + 1, row->getDistance()));
        previous = row->getDistance();
    }
    Level::resetLevels();
}

void CourseChecker::checkBlinking(CourseReport& report) {
    bool blinks = false;
    for (PieceRef& ref : levelPieces) blinks = blinks || ref.report->blinkChance > 0;
    if (!blinks || levelPieces.empty()) return;
    LineData* d = levelPieces.front().data;
    const int count = static_cast<int>(d->getBlinkCount());
    // Tested before the wire is set blinking, because the length of the simulation is worked out
    // from these times.
    if (!(count >= 1 && d->getBlinkTime() > 0 && d->getBlinkDelay() > 0 && d->getBlinkCanSee() > 0)) {
        report.faults.push_back(
            "blinking pieces need \"BlinkCount\" of 1 or more and \"BlinkTime\", "
            "\"BlinkDelay\" and \"BlinkCanSee\" above 0");
        return;
    }

    // The game's own wire, blinking as a piece starts it, frame by frame: its effect runs on the
    // engine's actions, so this alone needs a director (no view, no sprite sheet).
    engine::Director::resetInstance();
    engine::Director* director = engine::Director::getInstance();
    auto scene = engine::Scene::create();
    auto wire = LineObject::create();
    scene->addChild(wire, 0, 99);
    director->runWithScene(scene);
    wire->setPolylinePoints({{0, 0}, {10, 0}});
    wire->startBlinking(count, d->getBlinkTime(), d->getBlinkDelay(), d->getBlinkCanSee());
    const float dt = model.getFrameTime();
    const float cycle = d->getBlinkCanSee() + d->getBlinkDelay() + 2 * d->getBlinkTime();
    // Three full cycles and 120 frames to spare. With 1 s visible, a 2 s delay and a blink time of
    // 0.5 s a cycle is 4 s, which at 60 frames a second makes about 840 frames.
    const int frames = static_cast<int>(std::ceil(3 * cycle / dt)) + 120;
    std::vector<bool> visible;
    for (int i = 0; i < frames; ++i) {
        // Visibility is read after both the wire's own update and the director's step, so that
        // each entry is the state at the end of its frame.
        wire->update(dt);
        director->mainLoop(dt);
        visible.push_back(wire->isVisible());
    }
    // Takes the director and its scene down again; the recorded visibility is all that is used
    // from here on.
    engine::Director::resetInstance();

    // A flash is a pair of changes; count changes in every second.
    const int second = static_cast<int>(std::lround(1 / dt));
    int worst = 0;
    // Opens a one-second span at each frame in turn and counts the changes after it, so a burst is
    // found wherever it falls. Near the end of the recording the span is cut short.
    for (int i = 0; i + 1 < frames; ++i) {
        int changes = 0;
        for (int j = i + 1; j <= std::min(frames - 1, i + second); ++j) changes += visible[j] != visible[j - 1];
        worst = std::max(worst, changes);
    }
    // Rounds up, so 5 changes count as 3 flashes and 7 as 4. The limit of 6 changes is therefore
    // the limit of 3 flashes named in the message.
    report.maxFlashesPerSecond = (worst + 1) / 2;
    if (worst > 6)
        report.faults.push_back(
            format("blinking flashes %d times in one second; keep it to 3 at most "
                   "(\"BlinkCount\" per \"BlinkTime\")",
                   report.maxFlashesPerSecond));

    // Longest unbroken hidden stretch among the first upTo frames, in seconds: 12 hidden frames in
    // a row at 60 a second give 0.2. A visible frame sets the run back to 0, and upTo is capped at
    // the recorded length.
    auto longestHidden = [&](int upTo) {
        int best = 0, run = 0;
        for (int i = 0; i < std::min(upTo, frames); ++i) {
            run = visible[i] ? 0 : run + 1;
            best = std::max(best, run);
        }
        return static_cast<float>(best) * dt;
    };
    report.longestHidden = longestHidden(frames);
    // A piece joins the wire at the right edge of the screen and is ahead of the ring until its
    // end has passed it.
    const float step = model.getScrollStep();
    for (PieceRef& ref : levelPieces) {
        if (ref.report->blinkChance <= 0) continue;
        // Dividing this distance by the step gives the frames the piece is ahead: a screen of 480,
        // a step of 4, the ring at 100 and a length of 300 give 684, or 171 frames. Shorter pieces
        // thus see less of the blinking.
        const float ahead = model.getScreen().width + step - model.getRingX() + ref.report->length;
        ref.report->hiddenAhead = longestHidden(static_cast<int>(std::ceil(ahead / step)));
    }
}

// Builds the wire with a straight run on either side, records where it stands in each frame, turns
// each position into a band of safe heights and lets the corridor solve them. The model holds one
// wire at a time, so the bands must be taken before anything else calls setWire().
CourseChecker::Stretch CourseChecker::buildStretch(const std::vector<Vec2>& points, bool isStart, float phase,
                                                   float lineWidth) {
    Stretch s;
    s.ringX = model.getRingX();
    s.pieceLength = points.back().x;
    const float step = model.getScrollStep();
    // Enough wire to keep the ring over it during the settling frames, with four steps, two
    // reaches and 10 points to spare. A step of 4, 20 settling frames and a reach of 30 give 4 *
    // 24 + 60 + 10 = 166.
    const float leadOut = step * static_cast<float>(options.settleFrames + 4) + 2 * model.getReach(lineWidth) + 10;
    // The joint between two pieces is left out: the level runs on either side become one bar.
    // The game's test is more lenient near a joint (it looks at each bar only within a circle
    // around its middle), so a way found without the joint is a way with it, whatever piece is
    // on the other side.
    std::vector<Vec2> local(points.begin(), points.end());
    // A level first bar is stretched backwards, so (0,0), (60,0) becomes (-80,0), (60,0). A piece
    // that begins otherwise gets a lead-in point put before it. The start piece keeps its own
    // beginning.
    if (!isStart && local.size() >= 2 && local[0] == Vec2(0, 0) && local[1].y == 0)
        local.front() = {-kLeadIn, 0};
    else if (!isStart)
        local.insert(local.begin(), Vec2(-kLeadIn, 0));
    // The far end gets the same treatment: a level last bar is lengthened, otherwise a point is
    // added. pieceLength was taken from the original points and still marks the piece's real end.
    if (local.size() >= 2 && local.back().y == 0 && local[local.size() - 2].y == 0)
        local.back().x = s.pieceLength + leadOut;
    else
        local.push_back({s.pieceLength + leadOut, 0});
    model.setWire(local, lineWidth);
    s.local = local;
    s.lineWidth = lineWidth;

    // As the game moves it: the start piece from the screen's left edge, a later piece with its
    // origin just reaching the ring.
    float x = isStart ? model.getWireStartX() : s.ringX - phase;
    s.wireX.push_back(x);
    for (int t = 1;; ++t) {
        // Moved by one subtraction per frame; computing start minus t times step would round
        // differently.
        x = x - step;
        s.wireX.push_back(x);
        // exitFrame 0 means not reached yet. With phase 1, step 4 and length 302 the end first
        // lies behind the ring at t = 76, when the wire has moved 305 in all, so the exit phase is
        // 3.
        if (s.exitFrame == 0 && x + s.pieceLength <= s.ringX) {
            s.exitFrame = t;
            s.exitPhase = s.ringX - (x + s.pieceLength);
        }
        // The frames after the exit belong to the corridor too, so that a way through also has to
        // survive them.
        if (s.exitFrame > 0 && t == s.exitFrame + options.settleFrames) break;
    }
    std::vector<HeightSet> bands;
    bands.reserve(s.wireX.size());
    // One band per entry of wireX, in the same order; this is what lets a corridor frame be used
    // as an index into wireX.
    for (float wx : s.wireX) bands.push_back(model.safeBand(model.pointsNearRing(wx)));
    s.corridor = std::make_unique<Corridor>(model.getMotion(), std::move(bands));
    s.corridor->solve();
    const int kMax = model.getMotion().getMaxIndex();
    // k counts from 1, so slot 0 stays empty. Arrival and exit sets have the same layout.
    s.exitGood.resize(static_cast<size_t>(kMax) + 1);
    for (int k = 1; k <= kMax; ++k) s.exitGood[static_cast<size_t>(k)] = s.corridor->goodFrom(s.exitFrame, k);
    return s;
}

// Pushes sets of states forwards from startFrame to the exit. In each frame a state splits in two,
// a tap leading to k = 1 and no tap to k + 1, and the heights outside the next band are dropped.
// The final trim with exitGood drops states that die in the settling frames, so they are not
// handed on as arrivals.
std::vector<HeightSet> CourseChecker::exits(const Stretch& s, const std::vector<HeightSet>& arrivals,
                                            int startFrame) const {
    const RingMotion& m = model.getMotion();
    const size_t kMax = static_cast<size_t>(m.getMaxIndex());
    std::vector<HeightSet> cur(kMax + 1), next(kMax + 1);
    const Corridor& c = *s.corridor;
    // A state that already touches the wire in the start frame is dropped before the first step.
    for (size_t k = 1; k < arrivals.size() && k <= kMax; ++k) cur[k] = arrivals[k].intersected(c.getSafe(startFrame));
    for (int t = startFrame; t < s.exitFrame; ++t) {
        for (auto& h : next) h = HeightSet();
        const HeightSet& band = c.getSafe(t + 1);
        for (size_t k = 1; k <= kMax; ++k) {
            if (cur[k].empty()) continue;
            next[1].unite(cur[k].shifted(m.rise(1)).intersected(band));
            // The move uses the rise of the index being entered: from k = 3 without a tap the
            // height changes by rise(4). clampIndex() holds k at its top value, so a long flight
            // keeps using the last rise.
            const size_t on = static_cast<size_t>(m.clampIndex(static_cast<int>(k) + 1));
            next[on].unite(cur[k].shifted(m.rise(static_cast<int>(on))).intersected(band));
        }
        // Done in each frame, since each choice of tap adds spans and their number could otherwise
        // keep growing along the piece.
        for (auto& h : next) h.closeGaps(kReachGap);
        std::swap(cur, next);
    }
    for (size_t k = 1; k <= kMax; ++k) cur[k] = cur[k].intersected(s.exitGood[k]);
    return cur;
}

namespace {

// The best way through a stretch for a steady player, by the chance of hitting every window.
class PathMeasure {
public:
    // Sums up one way from a state to the exit. logHit adds the logarithms of the tap chances, so
    // 0 means certain, and window is the narrowest one on the way, INT_MAX if there is no tap.
    struct Value {
        bool valid = false;
        double logHit = -INFINITY;
        int window = INT_MAX;
        int taps = 0;
        int tightFrame = -1;  // where the tightest window's tap lands
        // A valid way beats an invalid one, then the better chance wins, then the wider tightest
        // window, then fewer taps. A default Value is invalid, so the first valid way replaces it.
        bool betterThan(const Value& o) const {
            if (valid != o.valid) return valid;
            if (logHit != o.logHit) return logHit > o.logHit;
            if (window != o.window) return window > o.window;
            return taps < o.taps;
        }
    };

    PathMeasure(const Corridor& c, const std::vector<HeightSet>& exitGood, int exitFrame, float spread)
        : c(c), m(c.getMotion()), exitGood(exitGood), exitFrame(exitFrame), spread(spread) {}

    // Lets the ring fly on without a tap, notes the frames in which a tap would still lead
    // through, then tries taps from each run of such frames and goes on through afterTap(). Each
    // tap lies in a later frame than the state it starts from, so the recursion ends.
    Value fromState(int frame, int k, float y) {
        std::vector<int> okFrames;
        std::vector<float> heightBefore;
        int g = frame;
        float h = y;
        int kk = k;
        while (g < c.getFrameCount() - 1 && c.getSafe(g).contains(h)) {
            // Flying on without a tap has reached the exit. If the state also survives the
            // settling frames it is returned at once, as a certain way with no taps cannot be
            // beaten; otherwise only the taps noted on the way are left.
            if (g >= exitFrame) {
                if (g == exitFrame && exitGood[static_cast<size_t>(kk)].contains(h))
                    return Value{true, 0, INT_MAX, 0, -1};
                break;
            }
            if (c.tapWorks(g, h)) {
                // A tap chosen in frame g shows in frame g + 1, so that number is stored together
                // with the height before the move.
                okFrames.push_back(g + 1);
                heightBefore.push_back(h);
            }
            kk = m.clampIndex(kk + 1);
            h += m.rise(kk);
            ++g;
        }
        Value best;
        // Each run of consecutive frames is one window. Frames i to j of the list belong to it,
        // and the next window starts at j + 1.
        for (size_t i = 0; i < okFrames.size();) {
            size_t j = i;
            while (j + 1 < okFrames.size() && okFrames[j + 1] == okFrames[j] + 1) ++j;
            const int a = okFrames[i], b = okFrames[j], w = b - a + 1;
            // Besides the middle, a window of 4 or more is tried a quarter in from each side,
            // since an early or late tap may make the next one easier. Window 10 to 17 has w = 8
            // and gives 13, 12 and 15.
            const int picks[3] = {a + (w - 1) / 2, a + w / 4, b - w / 4};
            for (int n = 0; n < (w >= 4 ? 3 : 1); ++n) {
                const int tapFrame = picks[n];
                const size_t at = i + static_cast<size_t>(tapFrame - a);
                Value sub = afterTap(tapFrame, heightBefore[at] + m.rise(1));
                if (!sub.valid) continue;
                // A player aiming at this frame lands within the window with this chance.
                const double hit = normalCdf((b + 0.5 - tapFrame) / spread) - normalCdf((a - 0.5 - tapFrame) / spread);
                // The window reaches half a frame beyond its first and last frame: 5 frames, aimed
                // at the middle with a spread of 2, are 1.25 spreads each way, a chance of about
                // 79%. The floor of 1e-300 keeps the logarithm finite. On equal windows the
                // earlier tap is the one recorded as tightest.
                Value v{true, sub.logHit + std::log(std::max(hit, 1e-300)), std::min(w, sub.window), sub.taps + 1,
                        w <= sub.window ? tapFrame : sub.tightFrame};
                if (v.betterThan(best)) best = v;
            }
            i = j + 1;
        }
        return best;
    }

private:
    Value afterTap(int frame, float y) {
        // The frame sits above the low 24 bits and the height is rounded to quarter points, so
        // 10.05 and 10.1 share one result. k is not part of the key because it is 1 after any tap.
        const long long key = (static_cast<long long>(frame) << 24) + std::llround(y * 4.0f);
        auto it = memo.find(key);
        if (it != memo.end()) return it->second;
        Value v = fromState(frame, 1, y);
        memo[key] = v;
        return v;
    }

    // Held by reference, so the stretch must outlive this object. The memo is valid for one
    // corridor and one spread, which is why the steady and the blind player each have their own
    // measure.
    const Corridor& c;
    const RingMotion& m;
    const std::vector<HeightSet>& exitGood;
    int exitFrame;
    double spread;
    std::unordered_map<long long, Value> memo;
};

}  // namespace

// Tries sampled arrival states and keeps the best way for a steady player, and for one with twice
// the timing spread, who stands for playing while the wire is hidden. If no sample gets through,
// out is left as it was.
void CourseChecker::measurePaths(const Stretch& s, const std::vector<HeightSet>& arrivals, int startFrame,
                                 WidthResult& out) {
    PathMeasure steady(*s.corridor, s.exitGood, s.exitFrame, options.timingSpread);
    PathMeasure blind(*s.corridor, s.exitGood, s.exitFrame, options.timingSpread * 2);
    PathMeasure::Value best, bestBlind;
    int worstWindow = INT_MAX;
    bool anyEntry = false;
    for (size_t k = 1; k < arrivals.size(); ++k) {
        if (arrivals[k].empty()) continue;
        const HeightSet usable = arrivals[k].intersected(s.corridor->goodFrom(startFrame, static_cast<int>(k)));
        for (const HeightSet::Span& span : usable.getSpans()) {
            // Samples one point apart with both ends included: 10 to 12.4 gives 10, 11, 12 and
            // 12.4. A span of a single height is tried once.
            for (float y = span.lo;; y = std::min(y + 1.0f, span.hi)) {
                PathMeasure::Value v = steady.fromState(startFrame, static_cast<int>(k), y);
                if (v.valid) {
                    anyEntry = true;
                    if (v.betterThan(best)) best = v;
                    // Each arrival counts with the window of its own best way, so this is the
                    // tightest tap that the least convenient arrival forces on a player who plays
                    // it well.
                    worstWindow = std::min(worstWindow, v.window);
                    PathMeasure::Value b = blind.fromState(startFrame, static_cast<int>(k), y);
                    if (b.betterThan(bestBlind)) bestBlind = b;
                }
                if (y >= span.hi) break;
            }
        }
    }
    if (!anyEntry) return;
    out.window = best.window;
    // -1 stands for a best way without any tap.
    out.tightAt = best.tightFrame >= 0 ? s.piecePixelAt(best.tightFrame) : -1;
    out.worstWindow = worstWindow;
    out.taps = best.taps;
    // Turns the summed logarithms back into a chance: two taps hit with 0.9 each give 1 - 0.81 =
    // 0.19.
    out.missChance = static_cast<float>(1 - std::exp(best.logHit));
    out.blindMissChance = static_cast<float>(1 - std::exp(bestBlind.logHit));
}

// Finds the first sampled arrival state outside the good set and follows its continuations to tell
// where the last one ends. The sampling step is 0.05 points, and the text is empty if no sample
// lies outside.
std::string CourseChecker::describeFailure(const Stretch& s, const std::vector<HeightSet>& arrivals, int startFrame,
                                           float lineWidth) const {
    const RingMotion& m = model.getMotion();
    float total = 0, bad = 0;
    int badK = 0;
    float badY = NAN;
    for (size_t k = 1; k < arrivals.size(); ++k) {
        if (arrivals[k].empty()) continue;
        const HeightSet good = s.corridor->goodFrom(startFrame, static_cast<int>(k));
        for (const HeightSet::Span& span : arrivals[k].getSpans()) {
            total += span.hi - span.lo;
            for (float y = span.lo;; y = std::min(y + 0.05f, span.hi)) {
                if (!good.contains(y)) {
                    bad += 0.05f;
                    if (std::isnan(badY)) {
                        badY = y;
                        badK = static_cast<int>(k);
                    }
                }
                if (y >= span.hi) break;
            }
        }
    }
    if (std::isnan(badY)) return {};
    // Follow every path from that state to the frame where the last one dies.
    std::vector<HeightSet> one(arrivals.size());
    one[static_cast<size_t>(badK)] = HeightSet::of(badY, badY);
    int lastAlive = startFrame;
    {
        const size_t kMax = static_cast<size_t>(m.getMaxIndex());
        std::vector<HeightSet> cur(kMax + 1), next(kMax + 1);
        cur[static_cast<size_t>(badK)] = one[static_cast<size_t>(badK)];
        // The same step as in exits(), but from one state and on to the corridor's last frame, so
        // that dying in the settling frames can be told from dying on the piece.
        for (int t = startFrame; t + 1 < s.corridor->getFrameCount(); ++t) {
            bool any = false;
            for (auto& h : next) h = HeightSet();
            const HeightSet& band = s.corridor->getSafe(t + 1);
            for (size_t k = 1; k <= kMax; ++k) {
                if (cur[k].empty()) continue;
                next[1].unite(cur[k].shifted(m.rise(1)).intersected(band));
                const size_t on = static_cast<size_t>(m.clampIndex(static_cast<int>(k) + 1));
                next[on].unite(cur[k].shifted(m.rise(static_cast<int>(on))).intersected(band));
            }
            for (auto& h : next) {
                h.closeGaps(kReachGap);
                any = any || !h.empty();
            }
            if (!any) break;
            lastAlive = t + 1;
            std::swap(cur, next);
        }
    }
    // Zero when the midpoint between the two offsets lies exactly at the wire's height, so the
    // message gives the distance from a centred ring.
    const float above = badY - (model.getWireY() - (model.getLowerOffset() + model.getUpperOffset()) * 0.5f);
    // The rise is per frame, so dividing by the frame time gives points per second: 3 points at 60
    // frames a second are 180.
    const float speed = m.rise(badK) / model.getFrameTime();
    // Having lived to the exit frame means the piece itself was passed. Otherwise the hit falls in
    // the frame after lastAlive, capped at the corridor's last frame.
    std::string where = lastAlive >= s.exitFrame
                            ? format("the ring gets past the piece but cannot live through the %d frames after it",
                                     options.settleFrames)
                            : format("every path hits the wire by x = %.0f px of the piece",
                                     s.piecePixelAt(std::min(lastAlive + 1, s.corridor->getFrameCount() - 1)));
    // Each failing sample counts as 0.05 points, so a span's samples can add up to more than its
    // length: three in a span of 0.1 make 0.15, hence the cap. Arrivals that are single heights
    // have total 0 and count as failing entirely.
    const float share = total > 0 ? 100 * std::min(bad, total) / total : 100;
    return format(
        "at width %g, no way through for a ring arriving %.1f points %s the middle of its reach, %s at "
        "%.0f points/s (%.0f%% of the arrival states fail); %s",
        lineWidth, std::fabs(above), above >= 0 ? "above" : "below", speed >= 0 ? "rising" : "falling",
        std::fabs(speed), share, where.c_str());
}

// Returns an empty string when the whole corridor, settling frames included, is played without a
// hit. The wire is set again first because the model may hold that of another stretch built since.
std::string CourseChecker::replay(const Stretch& s, int frame, int k, float y) {
    // The sets are worked out by shifting heights; play the way they found with the ring's own
    // frame step and the game's test, frame by frame, to be sure of it.
    model.setWire(s.local, s.lineWidth);
    const RingMotion& m = model.getMotion();
    const RingPhysics physics;
    for (int t = frame; t + 1 < s.corridor->getFrameCount(); ++t) {
        // The tap is chosen from the height actually played, so the replay goes its own way with
        // its own rounding and does not follow a recorded list of taps.
        const bool tap = s.corridor->chooseTap(t, k, y);
        float speed = tap ? physics.jumpSpeed : model.getSpeedAt(k);
        y += RunRules::stepRing(speed, physics, model.getFrameTime());
        // k moves on only after the step, since getSpeedAt() needs the index the ring had before
        // it.
        k = tap ? 1 : m.clampIndex(k + 1);
        if (model.hits(model.pointsNearRing(s.wireX[static_cast<size_t>(t) + 1]), y))
            return format(
                "at width %g, the way the proof found hits the wire when played with the game's own "
                "frame step, at x = %.0f px of the piece",
                s.lineWidth, s.piecePixelAt(t + 1));
    }
    return {};
}

// A spot check by replay on a selection of good arrival states; the first fault found ends it and
// is returned.
std::string CourseChecker::replaySamples(const Stretch& s, const std::vector<HeightSet>& arrivals, int startFrame) {
    int taken = 0;
    for (size_t k = 1; k < arrivals.size(); ++k) {
        // taken goes up for non-empty sets only, because || stops at an empty one. Of 20 such sets
        // the 1st, 9th and 17th are played.
        if (arrivals[k].empty() || taken++ % 8 != 0) continue;
        const HeightSet good = arrivals[k].intersected(s.corridor->goodFrom(startFrame, static_cast<int>(k)));
        if (good.empty()) continue;
        const float lo = good.lowest(), hi = good.highest();
        // The middle can fall into a gap between two spans, so each height is tested against the
        // set before it is played.
        for (float y : {lo, (lo + hi) * 0.5f, hi}) {
            if (!good.contains(y)) continue;
            std::string fault = replay(s, startFrame, static_cast<int>(k), y);
            if (!fault.empty()) return fault;
        }
    }
    return {};
}

// Works at one width in three stages: the start piece from its single opening state, the gathering
// of arrival states over the level pieces, and the test that each piece's good heights cover those
// states. A start piece that cannot be passed ends it early, as there are then no exits to gather
// from.
void CourseChecker::checkPassable(CourseReport& report, int widthIndex, float lineWidth) {
    if (!(lineWidth > 0) || levelPieces.empty() || !startPiece.report->faults.empty()) return;
    const RingMotion& m = model.getMotion();
    const size_t kMax = static_cast<size_t>(m.getMaxIndex());
    auto resultOf = [&](PieceReport& p) -> WidthResult& { return widthIndex == 0 ? p.atDefault : p.atWidest; };

    // The run opens with a jump from the middle of the screen.
    Stretch start = buildStretch(startPiece.data->getPoints(), true, 0, lineWidth);
    std::vector<HeightSet> first(kMax + 1);
    // The opening jump has already been made in this state: it is frame 1 with k = 1, one rise
    // above the start height. That is why the start piece is handled from frame 1 and later pieces
    // from frame 0.
    const float y1 = model.getStartY() + m.rise(1);
    first[1] = HeightSet::of(y1, y1);
    WidthResult& startResult = resultOf(*startPiece.report);
    startResult.lineWidth = lineWidth;
    if (!start.corridor->goodAfterTap(1).contains(y1)) {
        startResult.failure = format("at width %g, the opening jump cannot be followed through the start piece; %s",
                                     lineWidth, describeFailure(start, first, 1, lineWidth).c_str());
        return;
    }
    // The corridor decides passable; a hit during replay goes into failure, from where allFaults()
    // reports it.
    startResult.passable = true;
    startResult.failure = replaySamples(start, first, 1);
    measurePaths(start, first, 1, startResult);

    // Pieces that break the joining rules would make the states at every joint meaningless:
    // they are left out until fixed.
    std::vector<size_t> usable;
    for (size_t i = 0; i < levelPieces.size(); ++i)
        if (levelPieces[i].report->faults.empty()) usable.push_back(i);

    // Every state a ring can leave a piece in, over and over, until no piece adds one.
    ArrivalStates arrivals;
    arrivals[phaseKey(start.exitPhase)] = exits(start, first, 1);
    // At a fixed width a stretch depends on the piece and the phase alone, so each pair is built
    // once. In a std::map the references handed out by stretchFor() stay valid while more
    // stretches are added.
    std::map<std::pair<size_t, long>, Stretch> stretches;
    std::map<long, float> phases;
    phases[phaseKey(start.exitPhase)] = start.exitPhase;
    // The key must already be in phases, since the layout uses the real phase and not the rounded
    // key. Each phase is stored before its key is searched from.
    auto stretchFor = [&](size_t piece, long key) -> Stretch& {
        auto it = stretches.find({piece, key});
        if (it == stretches.end())
            it = stretches
                     .emplace(std::make_pair(piece, key),
                              buildStretch(levelPieces[piece].data->getPoints(), false, phases[key], lineWidth))
                     .first;
        return it->second;
    };
    for (int round = 0; round < 40; ++round) {
        bool grew = false;
        // Iterates over a copy because the loop adds phases and heights to arrivals; what is added
        // now is taken up in the next round.
        const ArrivalStates snapshot = arrivals;
        for (const auto& [key, sets] : snapshot) {
            for (size_t i : usable) {
                Stretch& s = stretchFor(i, key);
                std::vector<HeightSet> out = exits(s, sets, 0);
                const long exitKey = phaseKey(s.exitPhase);
                // emplace keeps the phase first seen for a key, so later ones that round to the
                // same key use the stretch built for the first.
                phases.emplace(exitKey, s.exitPhase);
                std::vector<HeightSet>& target = arrivals[exitKey];
                target.resize(kMax + 1);
                for (size_t k = 1; k <= kMax; ++k) {
                    // Heights within 0.0001 of known ones do not count as growth; otherwise float
                    // noise alone could keep the rounds going.
                    if (out[k].empty() || target[k].covers(out[k], 1e-4f)) continue;
                    target[k].unite(out[k]);
                    grew = true;
                }
            }
        }
        if (!grew) break;
    }
    report.arrivalPhases = static_cast<int>(arrivals.size());
    float measure = 0;
    for (const auto& [key, sets] : arrivals)
        for (const HeightSet& h : sets) measure += h.measure();
    report.arrivalMeasure[widthIndex] = measure;

    for (size_t i : usable) {
        WidthResult& r = resultOf(*levelPieces[i].report);
        r.lineWidth = lineWidth;
        r.passable = true;
        // A piece has to hold for each phase in which it can be reached. The first phase that
        // fails is described and ends the loop.
        for (const auto& [key, sets] : arrivals) {
            Stretch& s = stretchFor(i, key);
            bool covered = true;
            // Stops at the first k whose arrivals are not covered. The tolerance here is larger
            // than the 0.0001 used while gathering, so differences ignored there do not fail a
            // piece here.
            for (size_t k = 1; k <= kMax && covered; ++k)
                if (!sets[k].empty())
                    covered = s.corridor->goodFrom(0, static_cast<int>(k)).covers(sets[k], kCoverTolerance);
            if (!covered) {
                r.passable = false;
                r.failure = describeFailure(s, sets, 0, lineWidth);
                break;
            }
        }
        if (!r.passable) continue;
        // Coverage has been tested for all phases by now; the replay and the difficulty figures
        // are taken from the lowest phase key alone.
        Stretch& s = stretchFor(i, arrivals.begin()->first);
        r.failure = replaySamples(s, arrivals.begin()->second, 0);
        measurePaths(s, arrivals.begin()->second, 0, r);
    }
}

void CourseChecker::scoreDifficulty(CourseReport& report) {
    std::map<std::string, std::pair<float, int>> sums;
    for (PieceReport& p : report.pieces) {
        // s and b are the shares of pulsing and blinking pieces. Limiting b to what s leaves keeps
        // the three weights from going negative and makes them add up to 1. Shares of 0.3 and 0.2
        // with miss chances 0.1 plain, 0.2 pulsing and 0.3 blinking give 100 * (0.05 + 0.06 +
        // 0.06) = 17.
        const float s = std::clamp(p.scaleChance, 0.0f, 1.0f);
        const float b = std::clamp(p.blinkChance, 0.0f, 1.0f - s);
        p.difficulty =
            100 * ((1 - s - b) * p.atDefault.missChance + s * p.atWidest.missChance + b * p.atDefault.blindMissChance);
        // Only pieces with a way through at both widths have a figure.
        if (p.group == "start" || !p.atDefault.passable || !p.atWidest.passable) continue;
        sums[p.group].first += p.difficulty;
        sums[p.group].second += 1;
    }
    for (const auto& [group, sum] : sums) report.groupDifficulty[group] = sum.first / static_cast<float>(sum.second);
    // The comparison needs a mean for each of the three groups; without this return, indexing a
    // missing one below would add it to the report as 0.
    if (sums.size() < 3) return;
    const float d1 = report.groupDifficulty["level1"], d2 = report.groupDifficulty["level2"],
                d3 = report.groupDifficulty["level3"];
    // Strictly rising: two groups with equal means are a fault too.
    if (!(d1 < d2 && d2 < d3))
        report.faults.push_back(
            format("the groups' difficulty must rise from level1 to level3 (%.1f, %.1f, %.1f)", d1, d2, d3));
}
