// apoapsis-sim: runs game code without a window and prints JSON.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iostream>
#include <sstream>

#include "sim_command.h"

namespace apo::sim {

// The list is a function-local static built on first use, so command files that register during
// static initialisation find it ready in whatever order they are initialised.
std::vector<Command>& MutableCommands() {
    static std::vector<Command> commands;
    return commands;
}

// Returns true so that APO_SIM_COMMAND can initialise a static bool with the call, which registers
// the command during start-up. The entry is copied, but its name and usage pointers must stay
// valid, as string literals do.
bool Register(const Command& command) {
    MutableCommands().push_back(command);
    return true;
}

const std::vector<Command>& Commands() {
    return MutableCommands();
}

std::optional<std::string> ArgReader::Value(const std::string& name) const {
    // Comparing i + 1 with the size avoids underflow on an empty list and gives nullopt for a name
    // in the last place. The first match wins.
    for (std::size_t i = 0; i + 1 < args_.size(); ++i)
        if (args_[i] == name) return args_[i + 1];
    return std::nullopt;
}

bool ArgReader::Flag(const std::string& name) const {
    return std::find(args_.begin(), args_.end(), name) != args_.end();
}

std::vector<std::string> ArgReader::Positional(const std::vector<std::string>& valueOptions) const {
    std::vector<std::string> words;
    for (std::size_t i = 0; i < args_.size(); ++i) {
        const std::string& a = args_[i];
        if (a.rfind("--", 0) == 0) {
            // With --at listed, "--at 1,2 x" yields only x. An unlisted option drops just itself,
            // so the word after it counts as positional.
            if (std::find(valueOptions.begin(), valueOptions.end(), a) != valueOptions.end()) ++i;
            continue;
        }
        words.push_back(a);
    }
    return words;
}

std::optional<double> ArgReader::Number(const std::string& text) {
    if (text.empty()) return std::nullopt;
    double value = 0;
    const char* begin = text.data();
    // std::from_chars does not accept a leading plus sign, so it is stepped over.
    if (*begin == '+') ++begin;
    auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
    // The end check refuses trailing text such as "12m"; isfinite refuses "inf" and "nan", which
    // from_chars can parse.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<std::vector<double>> ArgReader::NumberList(const std::string& text) {
    std::vector<double> values;
    std::stringstream stream(text);
    std::string piece;
    while (std::getline(stream, piece, ',')) {
        auto v = Number(piece);
        // In "1,,2" the middle piece is empty, which Number refuses, so the whole list fails.
        if (!v) return std::nullopt;
        values.push_back(*v);
    }
    if (values.empty()) return std::nullopt;
    return values;
}

}  // namespace apo::sim

namespace {

void PrintHelp(std::ostream& out) {
    out << "usage: apoapsis-sim COMMAND [ARGS]\n\nRuns game code headless and prints JSON.\n\n"
           "commands:\n";
    // Sorts a copy, leaving the registry in its registration order.
    auto commands = apo::sim::Commands();
    std::sort(commands.begin(), commands.end(),
              [](const auto& a, const auto& b) { return std::strcmp(a.name, b.name) < 0; });
    for (const auto& c : commands) out << "  " << c.name << "  " << c.usage << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    // argc is tested first because argv[1] is null when no command was given.
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
        std::strcmp(argv[1], "help") == 0) {
        PrintHelp(argc < 2 ? std::cerr : std::cout);
        return argc < 2 ? 2 : 0;
    }
    apo::sim::Args args(argv + 2, argv + argc);
    for (const auto& c : apo::sim::Commands()) {
        if (std::strcmp(c.name, argv[1]) == 0) {
            try {
                // The command's own status becomes the exit status; a std::exception escaping from
                // it is reported and becomes 1.
                return c.run(args, std::cout, std::cerr);
            } catch (const std::exception& e) {
                std::cerr << "apoapsis-sim " << c.name << ": " << e.what() << "\n";
                return 1;
            }
        }
    }
    std::cerr << "apoapsis-sim: unknown command '" << argv[1] << "' (see --help)\n";
    return 2;
}
