#pragma once
// The game's sounds by name. A WAV file "<content>/sounds/<name>.wav" takes the place of the
// built-in sound of that name, so sounds can be replaced without rebuilding.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace apo::audio {

class ClipLibrary {
  public:
    // contentDir empty: the content folder the game was built with.
    explicit ClipLibrary(std::string contentDir = {});

    // The clip, or nullptr (logged once) when neither a file nor a built-in sound has the name.
    // Names are letters, digits, '-' and '_' only, so a name cannot reach outside the folder.
    ClipPtr Get(std::string_view name);

    // The names of the built-in sounds.
    static const std::vector<std::string>& BuiltInNames();
    static bool IsValidName(std::string_view name);

  private:
    std::string soundsDir_;
    std::map<std::string, ClipPtr, std::less<>> cache_;
};

}  // namespace apo::audio
