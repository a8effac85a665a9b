// No player-facing Chinese text outside the message table: every source line holding a CJK
// glyph is a comment or a log line (diagnostics, not shown to the player). The whole src/ tree
// is scanned; the allow-list below stays empty and is printed when the test runs.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Folders allowed to keep texts in their code: none.
const std::vector<std::string> kAllowedInCode = {};

bool HasCjk(const std::string& line) {
    for (std::size_t i = 0; i + 2 < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c < 0xE2 || c > 0xEF) continue;
        const char32_t cp = (char32_t(c & 0x0F) << 12) |
                            (char32_t(static_cast<unsigned char>(line[i + 1]) & 0x3F) << 6) |
                            char32_t(static_cast<unsigned char>(line[i + 2]) & 0x3F);
        if ((cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xFF00 && cp <= 0xFFEF)) return true;
    }
    return false;
}

TEST(SourceScan, NoChineseTextOutsideTheMessageTable) {
    const fs::path root = APOAPSIS_SOURCE_DIR;
    std::cout << "allowed to keep texts outside the table:";
    for (const std::string& f : kAllowedInCode) std::cout << " " << f;
    std::cout << (kAllowedInCode.empty() ? " (none)\n" : "\n");
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root / "src")) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        const std::string rel = fs::relative(entry.path(), root).generic_string();
        if (rel.rfind("src/texts/", 0) == 0) continue;
        bool allowed = false;
        for (const std::string& f : kAllowedInCode) allowed = allowed || rel.rfind(f, 0) == 0;
        if (allowed) continue;
        std::ifstream in(entry.path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            if (!HasCjk(line)) continue;
            const std::size_t code = line.find_first_not_of(" \t");
            if (line.compare(code, 2, "//") == 0) continue;
            const std::size_t comment = line.find("//");
            const std::size_t log = line.find("log::");
            if (log != std::string::npos && (comment == std::string::npos || log < comment))
                continue;
            if (comment != std::string::npos && !HasCjk(line.substr(0, comment))) continue;
            found.push_back(rel + ":" + std::to_string(n) + ": " + line);
        }
    }
    for (const std::string& f : found) ADD_FAILURE() << f;
}

}  // namespace
