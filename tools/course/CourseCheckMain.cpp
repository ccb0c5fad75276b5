/*
 * Turns the command line into options, silences the engine's log, runs one course check and prints
 * its report on standard output. The exit status is taken from the report, so a script can tell a
 * course with faults (1) from a call that was wrong (2). Arguments apply in the order given: a
 * repeated --course or --levels keeps its last value, and --help ends the run where it stands.
 */
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "CommandLine.h"
#include "course/CourseChecker.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"

namespace {
const char* kUsage =
    "usage: course_check [--course FILE] [--levels FILE] [--resources DIR]\n"
    "  Checks a course (default data/ring_levels.tmx) and its level table (default data/ring_levels.csv):\n"
    "  the authoring rules, and that every piece can be threaded from every state in which the ring can\n"
    "  arrive at it, at the default width and at the widest pulse. Prints a report per piece.\n"
    "  Exit status: 0 when the course passes, 1 when it has faults, 2 for bad arguments.\n";
}

int main(int argc, char** argv) {
    CheckOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Steps i past the option's value. With no argument left it gives null, which fails the
        // branch's condition, so the option ends up in the bad-argument branch.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--course" && (v = value())) {
            options.courseFile = fileFromCommandLine(v);
        } else if (arg == "--levels" && (v = value())) {
            options.levelsFile = fileFromCommandLine(v);
        } else if (arg == "--resources" && (v = value())) {
            engine::FileUtils::getInstance()->setResourceRoot(v);
        } else {
            std::cerr << "course_check: bad argument \"" << arg << "\"\n" << kUsage;
            return 2;
        }
    }
    engine::setLogQuiet(true);
    CourseChecker checker(options);
    CourseReport report = checker.run();
    report.print(std::cout);
    return report.ok() ? 0 : 1;
}
