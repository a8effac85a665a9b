/*
 * Turns packets into separator-joined lines and lines back into packets. PacketText and
 * JoinPackets keep "<" out of each text, which lets SplitLine cut at the separator without parsing
 * JSON. ReadPackets checks size and count first, then parses each piece and builds its packet
 * through the registry.
 */
#include "sharing/sockets/framing.h"

#include "sharing/sockets/logger_context.h"

namespace apo::sockets {

namespace {

std::string EscapeAngles(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '<') {
            out += "\\u003c";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Limits what a bad piece can add to the log: over 120 bytes, only the first 120 and "..." are
// kept.
std::string Start(std::string_view piece) {
    constexpr size_t kShown = 120;
    return piece.size() <= kShown ? std::string(piece)
                                  : std::string(piece.substr(0, kShown)) + "...";
}

}  // namespace

std::string PacketText(const json::Json& value) {
    return EscapeAngles(json::Dump(value));
}

std::string JoinPackets(const std::vector<std::string>& texts) {
    std::string line;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i) line += kSeparator;
        // Texts from PacketText pass unchanged; other JSON is escaped here, so that no text can
        // hold the separator.
        line += texts[i].find('<') == std::string::npos ? texts[i] : EscapeAngles(texts[i]);
    }
    return line;
}

std::vector<std::string_view> SplitLine(std::string_view line) {
    std::vector<std::string_view> pieces;
    while (!line.empty()) {
        size_t at = line.find(kSeparator);
        std::string_view piece = line.substr(0, at);
        // Empty pieces, as from two separators in a row, are dropped and do not count towards
        // maxPackets.
        if (!piece.empty()) pieces.push_back(piece);
        if (at == std::string_view::npos) break;
        line.remove_prefix(at + kSeparator.size());
    }
    return pieces;
}

ReadResult ReadPackets(std::string_view line, const PacketRegistry& registry,
                       const ReadLimits& limits) {
    ReadResult result;
    auto& logger = LoggerContext::getMainLogger();
    if (line.size() > limits.maxLineBytes) {
        logger.Generic("Could not parse: a line of " + std::to_string(line.size()) + " bytes");
        // The line is not split, so it counts as one refusal; a line with too many pieces counts
        // each of them.
        result.refused = 1;
        return result;
    }
    auto pieces = SplitLine(line);
    if (pieces.size() > limits.maxPackets) {
        logger.Generic("Could not parse: a line of " + std::to_string(pieces.size()) + " packets");
        result.refused = pieces.size();
        return result;
    }
    for (std::string_view piece : pieces) {
        std::string why;
        auto value = json::Parse(piece, &why, limits.maxLineBytes, limits.maxDepth);
        std::unique_ptr<DefaultPacket> packet;
        if (value) packet = FromSendable(*value, registry);
        // Covers both text that does not parse and valid JSON that is not an object, such as
        // "[1]".
        if (!packet) {
            logger.Generic("Could not parse: " + Start(piece));
            ++result.refused;
            continue;
        }
        result.packets.push_back(std::move(packet));
    }
    return result;
}

}  // namespace apo::sockets
