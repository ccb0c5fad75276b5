#pragma once
#include <functional>
#include <string>
#include <vector>

// The art of the screens after the title (a run, the help, the result) may come after the
// title's first frame: the web page fetches it then, so that the title is drawn sooner. A screen
// that needs it opens through whenReady: at once when the art is there, otherwise when it comes
// (the last one asked for), with the host's indicator shown while it waits.
class ArtArrival {
public:
    // The sprite sheets that start-up loads for the screens after the title.
    static const std::vector<std::string>& sheets();
    // Loads sprite sheets; "" when all of them loaded, else the ones that did not, quoted.
    static std::string loadSheets(const std::vector<std::string>& plists);

    // Said before start-up: true where the art comes later (the web page). Forgets what waits.
    static void setComesLater(bool later);
    static bool getComesLater();
    static bool getIsReady();

    static void whenReady(std::function<void()> open);
    // The art is now in the resources: loads the sheets and opens what waits. False, with one
    // line logged, when a sheet is missing or damaged: nothing opens, the title stays usable.
    static bool arrived();
};
