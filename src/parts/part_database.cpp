/*
 * Gathers part definitions from a catalogue or a ready-made list and tries to build each one that
 * has a template. Those that fail are remembered as refused, and lookups, listings and part
 * creation then leave them out. The raw pointers in the lookup list stay valid because this object
 * owns the catalogue or the definitions behind them.
 */
#include "parts/part_database.h"

#include "parts/part_template.h"
#include "platform/log/log.h"

namespace apo::parts {

PartDatabase::PartDatabase(std::unique_ptr<design::PartCatalogue> catalogue)
    : catalogue_(std::move(catalogue)) {
    if (catalogue_)
        for (const auto& d : catalogue_->parts()) all_.push_back(d.get());
    Check();
}

PartDatabase::PartDatabase(std::vector<std::unique_ptr<PartData>> definitions)
    : owned_(std::move(definitions)) {
    for (const auto& d : owned_)
        if (d) all_.push_back(d.get());
    Check();
}

// Runs once, at the end of each constructor, when the list is complete. The trial part is thrown
// away; only its failure reason is kept.
void PartDatabase::Check() {
    for (const PartData* d : all_) {
        if (!d->partTemplate) continue;  // such parts are skipped at launch anyway
        std::string why;
        if (!InstantiatePart(*d, &why)) {
            log::Error("part database: refused ", why);
            refused_.insert(d);
            refusals_.push_back(why);
        }
    }
}

std::unique_ptr<PartDatabase> PartDatabase::LoadContent(std::string_view contentDir,
                                                        std::string* error) {
    auto catalogue = design::PartCatalogue::LoadContent(contentDir, error);
    if (!catalogue) return nullptr;
    return std::make_unique<PartDatabase>(std::move(catalogue));
}

const PartData* PartDatabase::GetPartByName(std::string_view partName) const {
    const PartData* d = nullptr;
    // The first definition with the name decides. If it was refused the lookup fails, even when a
    // later one shares the name.
    for (const PartData* p : all_)
        if (p->name == partName) {
            d = p;
            break;
        }
    if (!d || refused_.count(d)) {
        log::Warning("Could not find: ", partName);
        return nullptr;
    }
    return d;
}

bool PartDatabase::Usable(const PartData* definition) const {
    return definition && definition->partTemplate && !refused_.count(definition);
}

std::vector<const PartData*> PartDatabase::Parts() const {
    std::vector<const PartData*> out;
    for (const PartData* d : all_)
        if (!refused_.count(d)) out.push_back(d);
    return out;
}

std::unique_ptr<Part> PartDatabase::CreatePart(const PartData& definition) const {
    // Covers both refused definitions and those without a template, which Parts still lists.
    if (!Usable(&definition)) return nullptr;
    std::string why;
    auto part = InstantiatePart(definition, &why);
    if (!part) log::Error("part database: ", why);
    return part;
}

}  // namespace apo::parts
