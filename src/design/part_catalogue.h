#pragma once
// The part catalogue: every PartData, loaded from the authored files in content/parts/ (each
// "*.json" file there holds {"parts": [definition, ...]}, read in file-name order). The loader
// checks everything it reads and refuses a catalogue with any bad definition, naming the file,
// the part and the fault. The file format is described in content/parts/README.md.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/part_data.h"
#include "platform/json/json.h"

namespace apo::design {

class PartCatalogue {
  public:
    // The catalogue folder under a content directory; the built-in one when contentDir is empty.
    static std::string FolderPath(std::string_view contentDir = {});

    // nullptr and a reason in *error when a file cannot be read or a definition is bad.
    static std::unique_ptr<PartCatalogue> LoadFolder(const std::string& folder, std::string* error);
    // The catalogue of the built-in (or given) content directory.
    static std::unique_ptr<PartCatalogue> LoadContent(std::string_view contentDir,
                                                      std::string* error);
    // Definitions from one parsed file; `source` names it in messages.
    static std::unique_ptr<PartCatalogue> FromJson(const json::Json& file, std::string_view source,
                                                   std::string* error);

    // The definition with that asset name, or nullptr (logged "Could not find: <name>").
    const PartData* GetPartByName(std::string_view partName) const;
    // The same without the log line, for checks that expect misses.
    const PartData* Find(std::string_view partName) const;

    // Every definition in load order (hidden pieces included).
    const std::vector<std::unique_ptr<PartData>>& parts() const { return parts_; }

  private:
    bool Add(const json::Json& file, std::string_view source, std::string* error);
    bool CheckCrossReferences(std::string* error) const;

    std::vector<std::unique_ptr<PartData>> parts_;
};

// Reads one definition; nullopt with a reason on any fault (no partial definitions).
std::optional<PartData> ReadPartDefinition(const json::Json& record, std::string* error);

}  // namespace apo::design
