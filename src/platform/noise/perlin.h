#pragma once
// Two-dimensional gradient (Perlin) noise, deterministic across runs and machines.
//
// Output is about 0 .. 1 (0.5 on every lattice point). A positive periodX makes the noise repeat
// exactly every periodX units along x, so a surface sampled once around a planet closes without
// a step where the turn starts again.

namespace apo::noise {

// variant picks one of many unrelated noise fields (any integer; 0 is the default field).
double Perlin(double x, double y, int periodX = 0, int variant = 0);

// Sum of `octaves` layers, each of twice the frequency and `persistence` times the amplitude of
// the one before, rescaled to about 0 .. 1. periodX applies to the first octave and stays exact
// for the finer ones.
double FractalPerlin(double x, double y, int octaves, double persistence, int periodX = 0,
                     int variant = 0);

}  // namespace apo::noise
