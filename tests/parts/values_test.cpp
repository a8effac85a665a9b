// Shared values, their subscribers, and module saves.

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cstring>
#include <limits>

#include "part_fixtures.h"
#include "parts/module_registry.h"
#include "parts/part.h"
#include "parts/part_template.h"
#include "parts/resource_module.h"
#include "parts/values_module.h"

namespace apo::parts {
namespace {

// Records every call it gets, in order, into a shared log.
class Recorder : public Module {
  public:
    // The log is borrowed and must outlive the recorder. Several recorders may share one, and the
    // tag tells their entries apart.
    Recorder(std::string tag, std::vector<std::string>* log) : tag_(std::move(tag)), log_(log) {}
    std::string_view ClassName() const override { return "Recorder"; }
    std::vector<std::string_view> FloatMethodNames() const override { return {"Hit"}; }
    // An unknown name gives an empty callback, which the caller has to check for. The returned one
    // captures this, so it must not be called after the recorder is gone.
    FloatCallback FloatMethod(std::string_view name) override {
        if (name != "Hit") return {};
        return [this](float v) { log_->push_back(tag_ + "=" + FloatToSaveText(v)); };
    }
    // The order here is the order of the strings in a save: flag first, then value.
    SaveVariables GetSaveVariables() override {
        return {SaveVariable::Of(flag), SaveVariable::Of(value)};
    }
    BoolValueHolder flag;
    FloatValueHolder value;

  private:
    std::string tag_;
    std::vector<std::string>* log_;
};

TEST(SaveText, FloatsRoundTripExactlyWithADotInAnyLocale) {
    // 16777217 is one above 2^24 and has no float of its own, so the literal already rounds to
    // 16777216. The largest and the smallest positive float test the ends of the range.
    const float cases[] = {0.1f,
                           1.0f / 3.0f,
                           123456.789f,
                           -2.5e-8f,
                           std::numeric_limits<float>::max(),
                           std::numeric_limits<float>::denorm_min(),
                           16777217.0f,
                           -0.0f};
    // A decimal-comma locale, when the system has one, must not change the text.
    const char* const commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"};
    // Called with null, setlocale only reports the current locale. The result is copied because
    // later calls may overwrite the library's string.
    std::string previous = std::setlocale(LC_ALL, nullptr);
    // Stops at the first locale that is installed; with none of them the loop below runs in the
    // current one.
    for (const char* name : commaLocales)
        if (std::setlocale(LC_ALL, name)) break;
    for (float f : cases) {
        const std::string text = FloatToSaveText(f);
        EXPECT_EQ(text.find(','), std::string::npos) << text;
        float back = 0;
        ASSERT_TRUE(ParseSaveFloat(text, back)) << text;
        // Compares bits, because == would accept 0.0 for -0.0.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(f)) << text;
    }
    // The locale belongs to the whole process, so the former one is put back for the tests that
    // follow.
    std::setlocale(LC_ALL, previous.c_str());
}

TEST(SaveText, ReadsOldCommaTextAndRefusesJunk) {
    struct Case {
        const char* text;
        bool ok;
        float value;
    };
    // One comma may stand for the decimal point, but not beside a dot or a second comma. Text that
    // reads as no finite number is refused too, including 1e999, which overflows.
    const Case cases[] = {{"1.5", true, 1.5f}, {"1,5", true, 1.5f}, {" -3 ", true, -3},
                          {"+2", true, 2},     {"1e3", true, 1000}, {"", false, 0},
                          {"abc", false, 0},   {"1.5x", false, 0},  {"nan", false, 0},
                          {"inf", false, 0},   {"1e999", false, 0}, {"1,2,3", false, 0},
                          {"1.2,3", false, 0}};
    for (const Case& c : cases) {
        // 42 appears in no row, so finding it afterwards shows that a refused text left the output
        // alone.
        float v = 42;
        EXPECT_EQ(ParseSaveFloat(c.text, v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : 42.0f) << c.text;
    }
}

// A save holds bare strings without names, so each string goes to whichever variable stands at its
// position now.
TEST(ModuleSave, RestoresByPositionFromTheCurrentArrayLengths) {
    LinkModule saved;
    saved.modifiers = {FloatValueHolder(1.25f), FloatValueHolder(2.5f), FloatValueHolder(-4)};
    saved.Out = FloatValueHolder(9.75f);
    const Module::Save record("LinkModule", saved.GetSaveVariables());
    // The modifiers come first and Out last, which decides what happens when the array length
    // changes.
    EXPECT_EQ(record.valuesList, (std::vector<std::string>{"1.25", "2.5", "-4", "9.75"}));

    LinkModule bigger;
    // Four modifiers and Out need five strings, but the record has four, so everything after the
    // third modifier shifts by one.
    bigger.modifiers.assign(4, FloatValueHolder(7));
    bigger.Out = FloatValueHolder(8);
    // Goes through JSON text and back, so the written form is tested along with the loading.
    bigger.Load(Module::Save::FromJson(json::Json::parse(json::Dump(record.ToJson()))));
    EXPECT_EQ(bigger.modifiers[0].FloatValue(), 1.25f);
    EXPECT_EQ(bigger.modifiers[2].FloatValue(), -4);
    EXPECT_EQ(bigger.modifiers[3].FloatValue(), 9.75f);  // took the string saved for Out
    EXPECT_EQ(bigger.Out.FloatValue(), 8);               // untouched: the list ran out
}

TEST(ModuleSave, BoolsAreCaseSensitiveAndBadFloatsKeepTheTemplateValue) {
    std::vector<std::string> log;
    Recorder r("r", &log);
    r.value = FloatValueHolder(3);
    struct Case {
        std::vector<std::string> list;
        bool flag;
        float value;
    };
    // Only the exact text True sets the flag; true in lower case reads as false. An unreadable
    // float or a list that ends early leaves the value at 3.
    const Case cases[] = {{{"True", "1.5"}, true, 1.5f},
                          {{"true", "2"}, false, 2},
                          {{"False", "x"}, false, 3},
                          {{"True"}, true, 3},
                          {{}, false, 3}};
    for (const Case& c : cases) {
        // Both fields are reset for each row, or a value kept from the row before could pass for a
        // loaded one.
        r.flag.boolValue = false;
        r.value = FloatValueHolder(3);
        Module::Save s;
        s.valuesList = c.list;
        r.Load(s);
        EXPECT_EQ(r.flag.boolValue, c.flag);
        EXPECT_EQ(r.value.FloatValue(), c.value);
    }
}

TEST(PartSave, OneModuleSaveEachAndJsonRoundTrip) {
    auto def = testing::Block("tank", 1, 2, 1.5f, {testing::Control(), testing::Tank(4, 2.25f)});
    std::string error;
    auto part = InstantiatePart(*def, &error);
    ASSERT_TRUE(part) << error;
    part->orientation = design::Orientation(-1, 1, -90);
    const Part::Save save(*part, part->orientation, {part.get()});
    const json::Json j = save.ToJson();
    // Compared as text, so the order of the keys and the form of the numbers are checked as well.
    // The control module has nothing to save but still gets a record, which keeps the tank's
    // record in second place.
    EXPECT_EQ(
        json::Dump(j),
        R"({"partName":"tank","orientation":{"x":-1,"y":1,"z":-90},"moduleSaves":[)"
        R"({"moduleName":"ControlModule","valuesList":[]},{"moduleName":"ResourceModule","valuesList":["2.25"]}]})");
    const Part::Save back = Part::Save::FromJson(j);
    EXPECT_EQ(back.partName, "tank");
    EXPECT_EQ(back.orientation, part->orientation);
    ASSERT_EQ(back.moduleSaves.size(), 2u);
    // The amount of 2.25 is saved, while the space of 4 is not and has to come from the
    // definition.
    EXPECT_EQ(back.moduleSaves[1].valuesList, std::vector<std::string>{"2.25"});
}

TEST(LinkModule, EvaluatesStrictlyLeftToRight) {
    struct Case {
        float in;
        std::vector<float> mods;
        std::vector<LinkModule::Type> types;
        float out;
    };
    using T = LinkModule::Type;
    // The first row gives (1 + 2) * 3 = 9, where the usual precedence would give 7. The second
    // gives 1 * 2 + 3 = 5. Without modifiers the input passes through unchanged.
    const Case cases[] = {{1, {2, 3}, {T::Add, T::Multiply}, 9},
                          {1, {2, 3}, {T::Multiply, T::Add}, 5},
                          {4, {}, {}, 4},
                          {2, {5}, {}, 10}};  // a missing type multiplies
    for (const Case& c : cases) {
        LinkModule l;
        l.In = c.in;
        for (float m : c.mods) l.modifiers.emplace_back(m);
        l.types = c.types;
        l.Calculate(0);
        EXPECT_EQ(l.Out.FloatValue(), c.out);
    }
}

TEST(SharedValues, SubscribersRunInListedOrderAndOnlyOnChange) {
    std::vector<std::string> log;
    Part part;
    auto values = std::make_unique<ValuesModule>();
    auto a = std::make_unique<Recorder>("a", &log);
    auto b = std::make_unique<Recorder>("b", &log);
    values->values.resize(2);
    values->values[0].floatValue = 1;
    // b is listed before a, the reverse of their creation, so the log shows that the listed order
    // counts.
    values->values[0].methodsHolder = {{b.get(), "Hit"}, {a.get(), "Hit"}};
    values->values[1].floatValue = 2;
    // The second entry names a method the recorder does not have; it is passed over without
    // stopping the binding.
    values->values[1].methodsHolder = {{a.get(), "Hit"}, {a.get(), "NoSuchMethod"}};
    FloatValueHolder shared;
    // From here the holder reads and writes slot 0 of the values module instead of its own number.
    shared.useExternalReference = true;
    shared.valuesHolder = values.get();
    shared.index = 0;

    shared.SetFloatValue(5);  // before binding: stored, nobody told
    EXPECT_TRUE(log.empty());
    values->BindSubscribers();  // the start-up push, slot by slot
    EXPECT_EQ(log, (std::vector<std::string>{"b=5", "a=5", "a=2"}));
    log.clear();
    // The slot already holds 5, so writing it again must call nobody.
    shared.SetFloatValue(5);
    EXPECT_TRUE(log.empty());
    shared.SetFloatValue(6);
    EXPECT_EQ(log, (std::vector<std::string>{"b=6", "a=6"}));
    // A reference to a slot that does not exist falls back to the local value.
    shared.index = 7;
    shared.SetFloatValue(3);
    EXPECT_EQ(shared.FloatValue(), 3);
    // The write of 3 went to the local value, so slot 0 still holds the 6 from before.
    EXPECT_EQ(values->values[0].floatValue, 6);
}

// Builds the JSON by which a template refers to a slot of the part's ValuesModule, in place of a
// plain number.
json::Json Slot(int i) {
    return {{"slot", i}};
}

TEST(SharedValues, TemplateLinksCascadeThroughSlots) {
    // slot2 = slot0 * slot1; LinkModule: Out(slot3) = (10 + slot2).
    const json::Json modules = {
        {{"type", "ValuesModule"},
         {"values",
          {{{"name", "throttle"}, {"floatValue", 0.5}},
           {{"name", "max"}, {"floatValue", 4}},
           {{"name", "flow"}},
           {{"name", "shown"}}}},
         {"links",
          {{{"a", Slot(0)}, {"b", Slot(1)}, {"operation", "Multiply"}, {"output", Slot(2)}}}}},
        {{"type", "LinkModule"},
         {"In", 10},
         {"modifiers", {Slot(2)}},
         {"types", {"Add"}},
         {"Out", Slot(3)}},
        {{"type", "MoveModule"}, {"targetTime", Slot(3)}, {"animationTime", 1}}};
    auto def = testing::Block("engine", 1, 1, 1, modules);
    std::string error;
    auto part = InstantiatePart(*def, &error);
    ASSERT_TRUE(part) << error;
    auto* values = dynamic_cast<ValuesModule*>(part->modules[0].get());
    ASSERT_TRUE(values);
    // Start pushes the initial values through the links: 0.5 * 4 = 2 in slot 2, then 10 + 2 = 12
    // in slot 3. Neither slot has a number in the template.
    part->Start();
    EXPECT_FLOAT_EQ(values->values[2].floatValue, 2);
    EXPECT_FLOAT_EQ(values->values[3].floatValue, 12);
    FloatValueHolder throttle;
    throttle.useExternalReference = true;
    throttle.valuesHolder = values;
    throttle.index = 0;
    // This single write runs through both links before it returns: 1 * 4 = 4, then 10 + 4 = 14.
    throttle.SetFloatValue(1);
    EXPECT_FLOAT_EQ(values->values[3].floatValue, 14);
    // The animator subscribed to its target by name and woke up.
    EXPECT_TRUE(part->modules[2]->enabled);
}

// A change is passed on at once from slot to slot, so a loop could keep calling itself. It is
// therefore refused while the part is being built. The first case loops within one link, the
// second through two modules: slot 0 to slot 1 and back.
TEST(SharedValues, LoopsAreRefusedWithTheirPath) {
    struct Case {
        const char* name;
        json::Json modules;
    };
    const Case cases[] = {
        {"link feeds its own input",
         {{{"type", "ValuesModule"},
           {"values", {{{"name", "a"}}, {{"name", "b"}}}},
           {"links",
            {{{"a", Slot(0)}, {"b", Slot(1)}, {"operation", "Add"}, {"output", Slot(0)}}}}}}},
        {"two link modules in a ring",
         {{{"type", "ValuesModule"}, {"values", {{{"name", "x"}}, {{"name", "y"}}}}},
          {{"type", "LinkModule"}, {"modifiers", {Slot(0)}}, {"Out", Slot(1)}},
          {{"type", "LinkModule"},
           {"modifiers", {Slot(1)}},
           {"types", {"Add"}},
           {"Out", Slot(0)}}}},
    };
    for (const Case& c : cases) {
        auto def = testing::Block("looped", 1, 1, 1, c.modules);
        std::string error;
        EXPECT_FALSE(InstantiatePart(*def, &error)) << c.name;
        // Checks for a phrase of the message, so that a refusal for some other reason does not
        // pass.
        EXPECT_NE(error.find("feed back"), std::string::npos) << c.name << ": " << error;
    }
}

TEST(Templates, BadRecordsAreRefusedWithAReason) {
    // The rows hold, in order, an unknown resource type, a negative space, an unknown flow
    // direction, a slot reference without a ValuesModule, an unknown element type and a curve key
    // whose value is text.
    const json::Json bad[] = {
        {{"type", "ResourceModule"}, {"resourceType", "Plasma"}},
        {{"type", "ResourceModule"}, {"resourceSpace", -1}},
        {{"type", "FlowModule"}, {"flowType", "Sideways"}},
        {{"type", "LinkModule"}, {"modifiers", {Slot(0)}}},  // no ValuesModule
        {{"type", "MoveModule"}, {"animationElements", {{{"type", "Spin"}}}}},
        {{"type", "MoveModule"}, {"animationElements", {{{"type", "Scale"}, {"X", {{0, "x"}}}}}}},
    };
    for (const auto& m : bad) {
        auto def = testing::Block("bad", 1, 1, 1, json::Json::array({m}));
        // Empty for each row, so any text found afterwards was written by this refusal.
        std::string error;
        EXPECT_FALSE(InstantiatePart(*def, &error)) << m.dump();
        EXPECT_FALSE(error.empty());
    }
    // A class nobody registered keeps its place and does nothing.
    auto def =
        testing::Block("future", 1, 1, 1, {{{"type", "WarpDriveModule"}}, testing::Control()});
    std::string error;
    auto part = InstantiatePart(*def, &error);
    ASSERT_TRUE(part) << error;
    // The unknown module keeps its name and its index, so the modules after it can still be found
    // by position.
    EXPECT_EQ(part->modules[0]->ClassName(), "WarpDriveModule");
}

TEST(Templates, EventsCallTheNamedMethodWithTheirArgument) {
    // Static because the registered factory outlives this test and goes on pointing at the log.
    static std::vector<std::string> log;
    log.clear();
    // Registered before the part is built; otherwise Recorder would be an unknown class and have
    // no Hit method to call.
    RegisterModuleClass("Recorder", [] { return std::make_unique<Recorder>("r", &log); });
    const json::Json modules = {
        {{"type", "FlowModule"},
         {"onStateChange", {{{"component", 1}, {"method", "Hit"}, {"argument", 7}}}}},
        {{"type", "Recorder"}}};
    auto def = testing::Block("evented", 1, 1, 1, modules);
    std::string error;
    auto part = InstantiatePart(*def, &error);
    ASSERT_TRUE(part) << error;
    auto* flow = dynamic_cast<FlowModule*>(part->modules[0].get());
    ASSERT_TRUE(flow);
    // The first update changes the module's state, which raises the event. Component 1 is the
    // second module in the list, the recorder, and Hit receives the 7 from the template.
    flow->UpdateState();
    EXPECT_EQ(log, std::vector<std::string>{"r=7"});

    // The part has a single module, so component 9 points at nothing and the whole part is
    // refused.
    auto broken = testing::Block(
        "broken", 1, 1, 1, {{{"type", "FlowModule"}, {"onStateChange", {{{"component", 9}}}}}});
    EXPECT_FALSE(InstantiatePart(*broken, &error));
}

}  // namespace
}  // namespace apo::parts
