#pragma once
// The definitions flight parts can be made of: the build catalogue, less the definitions whose
// templates cannot make a sound part (each refused with its reason in the log).

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "design/part_catalogue.h"
#include "parts/part.h"

namespace apo::parts {

class PartDatabase {
  public:
    explicit PartDatabase(std::unique_ptr<design::PartCatalogue> catalogue);
    // Definitions made in code (tools and tests); there is no build catalogue behind them.
    explicit PartDatabase(std::vector<std::unique_ptr<PartData>> definitions);
    // The catalogue of a content directory (the built-in one when empty); nullptr with a reason.
    static std::unique_ptr<PartDatabase> LoadContent(std::string_view contentDir,
                                                     std::string* error);

    // The build catalogue behind the definitions, or nullptr.
    const design::PartCatalogue* Catalogue() const { return catalogue_.get(); }
    // The usable definition with that asset name; nullptr and "Could not find: <name>" logged.
    const PartData* GetPartByName(std::string_view partName) const;
    bool Usable(const PartData* definition) const;
    // Why definitions were refused, one line each.
    const std::vector<std::string>& Refusals() const { return refusals_; }
    std::vector<const PartData*> Parts() const;

    std::unique_ptr<Part> CreatePart(const PartData& definition) const;

  private:
    void Check();
    std::unique_ptr<design::PartCatalogue> catalogue_;
    std::vector<std::unique_ptr<PartData>> owned_;
    std::vector<const PartData*> all_;
    std::set<const PartData*> refused_;
    std::vector<std::string> refusals_;
};

}  // namespace apo::parts
