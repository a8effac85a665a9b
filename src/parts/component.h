#pragma once
// Something on a part object that shared values can call: the Part itself and every Module.
// Subscribers are bound by method name from template data, so each component lists the
// one-float methods it offers.

#include <functional>
#include <string_view>
#include <vector>

namespace apo::parts {

using FloatCallback = std::function<void(float)>;

class Component {
  public:
    virtual ~Component() = default;
    virtual std::string_view ClassName() const = 0;
    // Names of the methods that take one float, for binding subscribers.
    virtual std::vector<std::string_view> FloatMethodNames() const { return {}; }
    // The method of that exact name bound to this object, or an empty function.
    virtual FloatCallback FloatMethod(std::string_view /*name*/) { return {}; }
};

}  // namespace apo::parts
