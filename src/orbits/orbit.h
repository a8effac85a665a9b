#pragma once
// One conic of a craft's trajectory around one body, built from a state vector and evaluated
// at any later global time (s). Positions (m) and velocities (m/s) are relative to the centre
// of `planet`; angles are radians; the sign of meanMotion gives the direction of motion
// (positive counterclockwise). A craft on rails owns a chain of at most maxPatchConics conics,
// joined where it crosses a sphere of influence.

#include <limits>
#include <vector>

#include "orbits/celestial_body_data.h"
#include "orbits/double3.h"

namespace apo::orbits {

class Orbit {
  public:
    enum class Type { Eternal = 0, Encounter = 1, Escape = 2 };

    // An interval in which the craft's distance from the body lies within a satellite's band
    // (satellite orbit radius +- its SOI), so an encounter is possible.
    struct Pass {
        double startTime = 0;
        double endTime = 0;
        const CelestialBodyData* passPlanet = nullptr;
        Pass(double start, double end, const CelestialBodyData* planet)
            : startTime(start), endTime(end), passPlanet(planet) {}
    };

    // Outcome of searching one pass: the encounter time, or where an unfinished search stopped.
    struct PassResult {
        enum class Kind { None, Encounter, Unfinished };
        Kind kind = Kind::None;
        double time = 0;
    };

    using Chain = std::vector<Orbit>;
    static constexpr int maxPatchConics = 3;
    static constexpr double kInfinity = std::numeric_limits<double>::infinity();

    const CelestialBodyData* planet = nullptr;
    const CelestialBodyData* nextPlanet = nullptr;
    Type orbitType = Type::Eternal;
    double timeIn = 0;
    double orbitEndTime = kInfinity;
    double endTrueAnomaly = 0;
    double stopTimeWarpTime = kInfinity;
    double calculatePassesTime = kInfinity;
    double semiMajorAxis = 0;
    double semiLatusRectum = 0;
    double argumentOfPeriapsis = 0;
    double meanMotion = 0;
    double periapsis = 0;
    double apoapsis = 0;
    double eccentricity = 0;
    double _period = 0;
    double periapsisPassageTime = 0;
    double trueAnomalyOut = 0;
    double eccentricAnomnalyOut = 0;
    Double3 posOut;
    Double3 velOut;
    double lastCalculationTime = -1;

    // Full orbit from a state at global time timeIn; classifies it and searches encounters.
    // lastPlanet is the body just left, or nullptr.
    Orbit(const Double3& posIn, const Double3& velIn, double timeIn,
          const CelestialBodyData* planet, const CelestialBodyData* lastPlanet);
    // Light orbit: shape and type only, for read-outs; meanMotion holds the signed angular
    // momentum. Must not be evaluated at a time.
    Orbit(const Double3& posIn, const Double3& velIn, const CelestialBodyData* planet);

    // False for a state without angular momentum (radial fall): such an orbit stays at the
    // state it was built from.
    bool CanEvaluate() const { return evaluable_; }

    Double3 GetPosOut(double newTime);
    Double3 GetVelOut(double newTime);
    double GetTrueAnomalyOut(double newTime);
    double GetEccentricAnomalyOut(double newTime);
    void UpdateDynamicVariables(double newTime);

    double GetLastTrueAnomalyPassageTime(double referenceTime, double trueAnomaly) const;
    double GetNextTrueAnomalyPassageTime(double referenceTime, double trueAnomaly) const;
    // resolution + 1 points from one true anomaly to the other, for drawing.
    std::vector<Vector3f> GenerateOrbitLinePoints(double fromTrueAnomaly, double toTrueAnomaly,
                                                  int resolution) const;

    // Patched conics.
    void GetOrbitType(double timeIn, const CelestialBodyData* lastPlanet);
    // Continues the encounter search of an Eternal orbit up to about one period after `now`
    // (global time); true if an encounter was found.
    bool UpdatePass(double now);
    double GetStopTimeWarpTime() const;
    std::vector<Pass> CreatePasses(bool isEscape, double cutStartTime, double cutEndTime,
                                   const CelestialBodyData* satellite) const;
    void CreatePass(std::vector<Pass>& passes, double passStartTime, double passEndTime,
                    double cutStartTime, double cutEndTime, bool isEscape,
                    const CelestialBodyData* satellite) const;
    static void SortPasses(std::vector<Pass>& passes);
    bool ProcessPasses(const std::vector<Pass>& passes);
    PassResult ProcessPasss(const Pass& pass);
    double GetPassAnomaly(double height) const;
    bool CanPasSOI(double orbitHeight, double SOI) const;

    // A new chain from a state relative to initialPlanet at global time `globalTime`; empty
    // for a non-finite or radial state.
    static Chain CalculateOrbits(const Double3& posIn, const Double3& velIn,
                                 const CelestialBodyData* initialPlanet, double globalTime);
    // Extends a chain in place up to maxPatchConics conics.
    static Chain& CalculateOrbits(Chain& orbitsIn);

    static const char* TypeName(Type type);

  private:
    void ComputeShape(const Double3& posIn, const Double3& velIn);
    double PlanetSOI() const;

    void CacheEvaluationTerms();

    bool evaluable_ = true;
    // Constant factors of every evaluation, worked out once.
    double sqrtEPlus1_ = 0, sqrtEMinus1_ = 0, sqrtShape_ = 0, cosArg_ = 1, sinArg_ = 0;
};

}  // namespace apo::orbits
