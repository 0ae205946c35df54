#pragma once
// Two-dimensional gradient noise: improved Perlin noise in the plane z = 0, on the absolute values
// of the coordinates. The raw value, roughly in [-1, 1]; 0 at integer coordinates.
float PerlinNoise(float x, float y);
