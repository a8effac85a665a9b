#pragma once
// The surface description of one body: repeating height-map profiles plus layers of shaped
// one-dimensional noise, and the levels of detail its chunks are built at.
//
// Positions along the surface are height-map units: the first profile's length N is one full
// turn. Heights are metres above the body's radius.

#include <array>
#include <string>
#include <vector>

#include "platform/noise/curve.h"

namespace apo::terrain {

using Rgba = std::array<float, 4>;

struct TerrainData {
    struct DetailLevel {
        double loadDistance = 0;  // chunks of this level are wanted within this distance, m
        double LOD = 1;           // samples per height-map unit
        double chunckSize = 1;    // chunk length, height-map units
        float angularSize = 0;    // chunk length, degrees of arc
    };

    // One profile: values 0 .. 1, one per column, repeating along the surface.
    struct HeightMap {
        std::vector<float> HeightDataArray;
    };

    struct HeightMapData {
        std::string name;
        bool apply = true;
        double height = 0;  // metres for a profile value of 1
        double repeat = 1;  // the profile is sampled at x * repeat
        HeightMap heightMap;
    };

    struct PerlinaLayer {
        struct Layer {
            enum class ApplyType {
                AddToGlobal = 0,
                AddToLocal = 1,
                MultiplyLocal = 2,
                MultiplyByLocalAddToGlobal = 3
            };
            float height = 0;   // metres, or a factor for the multiplying kinds
            float repeatX = 1;  // noise is sampled at x * repeatX
            noise::Curve perlinCurve = noise::Curve::Identity();
            ApplyType applyType = ApplyType::AddToGlobal;
            int variant = 0;  // which noise field this component reads
        };

        std::string layerName;
        bool apply = true;
        std::vector<Layer> layerComponents;

        // True when some component is not simply added to the surface.
        bool NeedLocalValue() const;
    };

    // Authoring tool entry; carried, never used in play.
    struct TexPipeline {
        std::string texIN;
        Rgba color{1, 1, 1, 1};
        std::string name;
    };

    Rgba terrainColor{1, 1, 1, 1};
    std::string terrainMaterial;
    Rgba mapColor{1, 1, 1, 1};
    std::string mapMaterial;
    int baseChunckSize = 1;
    int mapDetailLevelId = 0;
    double maxTerrainHeight = 0;
    double unitToAngle = 1;  // degrees of arc per metre of chunk width at the top
    std::vector<DetailLevel> detailLevels;
    std::vector<HeightMapData> heightMaps;
    std::vector<PerlinaLayer> perlinLayers;
    PerlinaLayer::Layer texLayer;
    std::vector<TexPipeline> texPipelines;

    // N: the first profile's length (0 when there is none).
    int Length() const {
        return heightMaps.empty()
                   ? 0
                   : static_cast<int>(heightMaps[0].heightMap.HeightDataArray.size());
    }
};

const char* ApplyTypeName(TerrainData::PerlinaLayer::Layer::ApplyType type);

}  // namespace apo::terrain
