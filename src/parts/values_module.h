#pragma once
// The shared value slots of one part, and the arithmetic links between them.

#include <string>
#include <vector>

#include "parts/module.h"

namespace apo::parts {

class ValuesModule : public Module {
  public:
    struct Holder {
        struct MethodRefHolder {
            Component* component = nullptr;
            std::string methodName;
            MethodRefHolder(Component* c, std::string m) : component(c), methodName(std::move(m)) {}
        };
        std::string name;
        float floatValue = 0;
        bool hasValidDelegate = false;
        std::vector<FloatCallback> updateDelegate;
        std::vector<MethodRefHolder> methodsHolder;
    };

    struct Link {
        enum class Type { Add = 0, Multiply = 1 };
        FloatValueHolder a;
        FloatValueHolder b;
        Type operation = Type::Add;
        FloatValueHolder output;
        void Recalculate();
    };

    std::vector<Holder> values;
    std::vector<Link> links;

    std::string_view ClassName() const override { return "ValuesModule"; }
    std::vector<std::string_view> FloatMethodNames() const override { return {"Recalculate"}; }
    FloatCallback FloatMethod(std::string_view name) override;

    std::vector<const FloatValueHolder*> HoldersWrittenBy(std::string_view method) override;

    void Recalculate(float ignored);
    // Stores a slot's value and calls its subscribers when they are bound.
    void Write(int index, float value);
    // Binds every slot's subscribers by method name, then hands each slot's value to them.
    void BindSubscribers();

    bool ReadTemplate(const json::Json& record, TemplateReader& reader,
                      std::string& error) override;
};

class LinkModule : public Module {
  public:
    enum class Type { Multiply = 0, Add = 1 };

    float In = 0;
    std::vector<FloatValueHolder> modifiers;
    std::vector<Type> types;
    FloatValueHolder Out;

    std::string_view ClassName() const override { return "LinkModule"; }
    std::vector<std::string_view> FloatMethodNames() const override { return {"Calculate"}; }
    FloatCallback FloatMethod(std::string_view name) override;
    SaveVariables GetSaveVariables() override {
        return {SaveVariable::Of(modifiers), SaveVariable::Of(Out)};
    }

    std::vector<const FloatValueHolder*> HoldersWrittenBy(std::string_view method) override {
        if (method == "Calculate") return {&Out};
        return {};
    }

    // Strictly left to right: (In op0 m0) op1 m1 ...
    void Calculate(float ignored);

    bool ReadTemplate(const json::Json& record, TemplateReader& reader,
                      std::string& error) override;
};

// Marks a part that gives its vessel control (command pod, probe core).
class ControlModule : public Module {
  public:
    std::string_view ClassName() const override { return "ControlModule"; }
    bool IsSorted() const override { return true; }
    SortKind GetSortKind() const override { return SortKind::Control; }
};

}  // namespace apo::parts
