// The shipped designs assemble to the mass and centre of mass that the catalogue's own numbers
// give, summed here without the flight code.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "design/build_save.h"
#include "design/part_grid.h"
#include "parts/assembly_report.h"
#include "parts/part_database.h"

namespace apo::parts {
namespace {

namespace fs = std::filesystem;

// (x·sx, y·sy) turned counter-clockwise by z degrees, z a multiple of 90.
std::pair<double, double> Oriented(double x, double y, const design::Orientation& o) {
    // The signs come before the turn, and the order matters: (1, 2) with x = -1 and z = 90 becomes
    // (-1, 2) and then (-2, -1), while turning first would give (2, 1).
    x *= o.x;
    y *= o.y;
    // The double remainder makes negative angles count forward: -90 gives -1, then 3 quarter
    // turns. make_pair copies both values before tie overwrites them.
    for (int q = ((o.z / 90) % 4 + 4) % 4; q > 0; --q) std::tie(x, y) = std::make_pair(-y, x);
    return {x, y};
}

std::vector<fs::path> DesignFiles() {
    std::vector<fs::path> files;
    const fs::path dir = fs::path(APOAPSIS_CONTENT_DIR) / "designs";
    // With an error code a missing folder gives an empty list instead of an exception, and the
    // test is then skipped.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == ".json") files.push_back(e.path());
    // Directory order is unspecified; sorting keeps the runs in the same order.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(StockDesigns, MassAndCentreOfMassMatchTheCatalogueSums) {
    const auto files = DesignFiles();
    if (files.empty()) GTEST_SKIP() << "no designs in " << APOAPSIS_CONTENT_DIR << "/designs";
    std::string error;
    auto database = PartDatabase::LoadContent("", &error);
    ASSERT_TRUE(database) << error;
    EXPECT_TRUE(database->Refusals().empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        auto design = design::BuildSave::Parse(text.str(), &error);
        ASSERT_TRUE(design) << error;

        // The reference: every placed part's template mass at its launch position.
        auto placed = design->parts;
        // Moves the copied parts only. AssembleDesign starts again from the raw text, so neither
        // side sees the other's positions.
        design::PartGrid::PositionForLaunch(placed, *database->Catalogue(), 0);
        double mass = 0, mx = 0, my = 0;
        for (const auto& p : placed) {
            const design::PartData* d = database->Catalogue()->Find(p.partName);
            ASSERT_TRUE(d && d->partTemplate) << p.partName;
            const auto [cx, cy] = Oriented(d->partTemplate->centerOfMass.x,
                                           d->partTemplate->centerOfMass.y, p.orientation);
            const double m = d->partTemplate->mass;
            mass += m;
            // Sums mass times position; dividing by the total mass below gives the centre.
            mx += m * (p.position.x + cx);
            my += m * (p.position.y + cy);
        }
        ASSERT_GT(mass, 0);

        auto report = AssembleDesign(text.str(), *database, &error);
        ASSERT_TRUE(report) << error;
        double gotMass = 0, gx = 0, gy = 0;
        std::size_t parts = 0;
        // A design may come apart into several vessels, so their centres are weighted by mass
        // before they are compared with the single reference centre.
        for (const auto& v : (*report)["vessels"]) {
            const double m = v["mass"].get<double>();
            gotMass += m;
            gx += m * v["centerOfMass"][0].get<double>();
            gy += m * v["centerOfMass"][1].get<double>();
            parts += v["parts"].get<std::size_t>();
        }
        EXPECT_EQ(parts, placed.size());
        EXPECT_NEAR(gotMass, mass, 1e-5 * mass);
        // The tolerance grows with the distance from the origin but never drops below 1e-5, so a
        // centre close to zero does not demand an impossible match.
        const double scale = std::max(1.0, std::abs(mx / mass) + std::abs(my / mass));
        EXPECT_NEAR(gx / gotMass, mx / mass, 1e-5 * scale);
        EXPECT_NEAR(gy / gotMass, my / mass, 1e-5 * scale);
        const auto& vessels = (*report)["vessels"];
        // At least one vessel of each design must be controllable.
        EXPECT_TRUE(std::any_of(vessels.begin(), vessels.end(), [](const json::Json& v) {
            return v["controlAuthority"].get<bool>();
        }));
    }
}

}  // namespace
}  // namespace apo::parts
