/*
 * Walks a record and its schema side by side and collects every difference it meets as a line of
 * text, so a failing test can show them together. A checker is built from a schema root, which
 * ReadJson can load, and Check starts the recursive Walk at "$" with an emptied fault list that
 * all levels add to. The root is kept whole because references at any depth are looked up in its
 * "$defs". Joined turns the list into a failure message.
 */
#pragma once
// Checks a record against the JSON Schemas written from the record tables (schema/): every
// member present, of its type, nothing else, and in the order the schema's "properties" list
// them. The checker knows the few keywords the schemas use.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/json/json.h"

namespace apo::saving::test {

// An unreadable file gives empty text, which fails to parse. The check is EXPECT because ASSERT
// cannot be used in a function that returns a value; the caller then goes on with a null value.
inline json::Json ReadJson(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    auto value = json::Parse(text.str());
    EXPECT_TRUE(value) << path;
    return value ? *value : json::Json{};
}

class SchemaChecker {
  public:
    explicit SchemaChecker(json::Json root) : root_(std::move(root)) {}

    // The faults found, each with its path in the record.
    std::vector<std::string> Check(const json::Json& value) {
        faults_.clear();
        Walk(value, root_, "$");
        return faults_;
    }

  private:
    const json::Json& Resolve(const json::Json& schema) const {
        if (!schema.contains("$ref")) return schema;
        const std::string ref = schema["$ref"].get<std::string>();  // "#/$defs/name"
        // Only the part after the last slash is used, so each reference must name an entry
        // directly under the root's "$defs".
        return root_["$defs"][ref.substr(ref.rfind('/') + 1)];
    }

    static bool HasType(const json::Json& v, const std::string& type) {
        if (type == "object") return v.is_object();
        if (type == "array") return v.is_array();
        if (type == "string") return v.is_string();
        // A number written as 1.0 is parsed as floating point and is no integer here, while
        // "number" below takes both kinds.
        if (type == "integer") return v.is_number_integer();
        if (type == "number") return v.is_number();
        if (type == "boolean") return v.is_boolean();
        return false;
    }

    void Walk(const json::Json& v, const json::Json& s, const std::string& path) {
        const json::Json& schema = Resolve(s);
        const std::string type = schema["type"].get<std::string>();
        // A value of the wrong type is not walked further, so it gives one fault and not one for
        // each member it lacks.
        if (!HasType(v, type)) return faults_.push_back(path + " is not " + type);
        if (type == "array" && schema.contains("items"))
            for (std::size_t i = 0; i < v.size(); ++i)
                Walk(v[i], schema["items"], path + "[" + std::to_string(i) + "]");
        if (type != "object") return;
        const json::Json& props = schema["properties"];
        for (const auto& name : schema["required"])
            if (!v.contains(name.get<std::string>()))
                faults_.push_back(path + "." + name.get<std::string>() + " is missing");
        // Unknown members stay out of this list and absent ones out of the expected list, so
        // neither also counts as misplaced. With properties a, b, c, a record holding c, a gives
        // {c, a} against {a, c} and is out of order. This relies on json::Json keeping members in
        // the order of the text.
        std::vector<std::string> order;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!props.contains(it.key())) {
                faults_.push_back(path + "." + it.key() + " is not a member of the record");
                continue;
            }
            order.push_back(it.key());
            Walk(it.value(), props[it.key()], path + "." + it.key());
        }
        std::vector<std::string> expected;
        for (auto it = props.begin(); it != props.end(); ++it)
            if (v.contains(it.key())) expected.push_back(it.key());
        if (order != expected) faults_.push_back(path + ": members out of order");
    }

    json::Json root_;
    std::vector<std::string> faults_;
};

inline std::string Joined(const std::vector<std::string>& faults) {
    std::string all;
    for (const auto& f : faults) all += f + "\n";
    return all;
}

}  // namespace apo::saving::test
