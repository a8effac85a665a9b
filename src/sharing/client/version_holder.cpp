/*
 * Splits two version texts at their dots and compares the parts as numbers from left to right; the
 * first difference decides.
 */
#include "sharing/client/version_holder.h"

#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "platform/log/log.h"

namespace apo::sharing {
namespace {

std::vector<std::string_view> Split(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t dot = text.find('.', start);
        // The last part has no dot after it, so npos makes substr take the rest; an empty text
        // yields one empty part.
        parts.push_back(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts;
}

std::optional<long long> Number(std::string_view text) {
    long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that does not fit, so the end check refuses "5b"
    // instead of reading 5.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

int VersionHolder::CompareVersion(std::string_view subject, std::string_view toCompareTo) {
    const auto a = Split(subject), b = Split(toCompareTo);
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const auto x = Number(a[i]), y = Number(b[i]);
        if (!x || !y) {
            if (a[i] == b[i]) continue;
            log::Warning("version ", subject, " cannot be compared with ", toCompareTo);
            return -1;
        }
        // Compared as numbers, "1.35" is newer than "1.4", because 35 > 4.
        if (*x != *y) {
            log::Info(*x, *x > *y ? ">" : "<", *y, " on ", subject, " with ", toCompareTo);
            return *x > *y ? 1 : -1;
        }
    }
    return 0;
}

}  // namespace apo::sharing
