#pragma once
// The line framing on the stream: packets are JSON texts joined by "<JSON_SPLIT_INDICATOR>",
// one line ("\n") per flush.
//
// A packet's text never holds the separator: every "<" (which compact JSON can only have inside
// a string) is written as the escape \u003c, which any JSON reader turns back into "<". So text
// that contains the separator travels unchanged, where replacing it would corrupt it.
//
// Reading is bounded before anything is parsed: a line over maxLineBytes, more than maxPackets
// pieces, a piece nested deeper than maxDepth or that is not JSON is refused (logged as
// "Could not parse: " with the start of the piece), and the rest of the line still counts.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/json.h"
#include "sharing/sockets/default_packet.h"

namespace apo::sockets {

inline constexpr std::string_view kSeparator = "<JSON_SPLIT_INDICATOR>";

struct ReadLimits {
    size_t maxLineBytes = 1 << 20;
    size_t maxPackets = 256;
    int maxDepth = 32;
};

// Compact JSON text of a packet object, without a "<".
std::string PacketText(const json::Json& value);
// Texts (each from PacketText, or any compact JSON) joined into one line without its "\n".
std::string JoinPackets(const std::vector<std::string>& texts);
// The non-empty pieces of a line, in order.
std::vector<std::string_view> SplitLine(std::string_view line);

struct ReadResult {
    std::vector<std::unique_ptr<DefaultPacket>> packets;
    size_t refused = 0;
};
ReadResult ReadPackets(std::string_view line, const PacketRegistry& registry,
                       const ReadLimits& limits = {});

}  // namespace apo::sockets
