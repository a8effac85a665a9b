#pragma once
// Scene factories by name. A factory fills a fresh scene with its objects; game code registers
// "MainMenu", "Build" and "Game".

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace apo::engine {

class Scene;

class SceneRegistry {
  public:
    using Factory = std::function<void(Scene&)>;

    // A second registration under the same name replaces the first.
    void Register(std::string name, Factory factory);
    bool Has(std::string_view name) const;
    const Factory* Find(std::string_view name) const;
    std::vector<std::string> Names() const;

  private:
    std::map<std::string, Factory, std::less<>> factories_;
};

}  // namespace apo::engine
