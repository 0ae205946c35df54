#pragma once
// The resampler's filter weights and sample conversions, shared by its passes.
#include <cstdint>

// Which input pixels feed an output pixel (enlarged axis), or which output pixels an input pixel feeds
// (shrunk axis): the first and last index and their weights.
struct ResampleContributor
{
    int first;
    int last;
};

struct ResampleAxis
{
    int inputSize;
    int outputSize;
    float scale;
    float offset;
    int filter;
    int edge;

    bool Enlarged() const { return scale > 1.0f; }
    // Input pixels covered by the filter, and half of it (the decoded margin on each side).
    int FilterPixelWidth() const;
    int Margin() const { return FilterPixelWidth() / 2; }
    // Weights per contributor.
    int CoefficientWidth() const;
    // One per output pixel when enlarged, one per input pixel (margins included) when shrunk.
    int ContributorCount() const;
    // Fills contributors and coefficients (CoefficientWidth per contributor).
    void Compute(ResampleContributor* contributors, float* coefficients) const;
    // Enlarged axis: the centre of output pixel n in input space and the input pixels its filter covers.
    void EnlargedRange(int n, float* centerIn, int* first, int* last) const;
    // The lowest and highest input index an enlarged axis can ask for.
    void EnlargedInputBounds(int* lowest, int* highest) const;
};

// The input index that stands for n outside 0..size-1 under the edge rule (zero: any valid index, the
// caller writes zeros).
int ResampleEdgeIndex(int edge, int n, int size);

float SRGBToLinear(float value);
float LinearToSRGB(float value);
// 8-bit sRGB to linear by table.
float SRGB8ToLinear(uint8_t value);
uint8_t LinearToSRGB8(float value);
