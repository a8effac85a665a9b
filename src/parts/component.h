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
    // A method called by an authored event, with the event's optional argument; by default the
    // one-float method of that name, given the argument (0 when it has none).
    virtual std::function<void()> EventMethod(std::string_view name, float argument) {
        FloatCallback f = FloatMethod(name);
        if (!f) return {};
        return [f, argument] { f(argument); };
    }
    // A stand-in for a class this build does not have: names nothing, says nothing.
    virtual bool IsPlaceholder() const { return false; }
};

}  // namespace apo::parts
