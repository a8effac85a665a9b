#pragma once
// How the program was started, for scene code that needs it (where the content is, whether the
// run is headless). Published as a service by the game binary.

#include <string>

namespace apo::app {

struct RunOptions {
    bool headless = false;
    std::string dataDir;
    std::string contentDir;
};

}  // namespace apo::app
