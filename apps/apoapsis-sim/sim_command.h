#pragma once
// The subcommands of apoapsis-sim. Each *_command.cpp registers itself with APO_SIM_COMMAND.
// Exit status: 0 success, 1 the input could not be used, 2 a bad argument.

#include <cstdlib>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace apo::sim {

using Args = std::vector<std::string>;
using CommandFn = int (*)(const Args& args, std::ostream& out, std::ostream& err);

struct Command {
    const char* name;
    const char* usage;  // one line: arguments and what it prints
    CommandFn run;
};

bool Register(const Command& command);
const std::vector<Command>& Commands();

// Small argument reader for "--name value" pairs and bare words.
class ArgReader {
  public:
    explicit ArgReader(const Args& args) : args_(args) {}
    // Value after --name, or nullopt when absent.
    std::optional<std::string> Value(const std::string& name) const;
    bool Flag(const std::string& name) const;
    // Words that are neither --options nor their values, given which options take a value.
    std::vector<std::string> Positional(const std::vector<std::string>& valueOptions) const;
    // Parses a finite double; nullopt on anything else.
    static std::optional<double> Number(const std::string& text);
    // Parses "a,b,c" into finite doubles; nullopt if any piece is not a finite number.
    static std::optional<std::vector<double>> NumberList(const std::string& text);

  private:
    const Args& args_;
};

}  // namespace apo::sim

#define APO_SIM_CONCAT_INNER(a, b) a##b
#define APO_SIM_CONCAT(a, b) APO_SIM_CONCAT_INNER(a, b)
#define APO_SIM_COMMAND(name, usage, fn)                      \
    static const bool APO_SIM_CONCAT(registered_, __LINE__) = \
        ::apo::sim::Register({name, usage, fn})
