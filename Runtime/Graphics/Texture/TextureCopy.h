#pragma once
// Copies between GPU textures (whole textures, an element with all its mips, one mip of one element), each
// keeping the CPU copies of the two textures in step where both have one, and the checks of converting a
// texture into another format by rendering.
class Texture;

bool CopyTextureFull(Texture* src, Texture* dst);
bool CopyTextureSliceAllMips(Texture* src, int srcElement, Texture* dst, int dstElement);
bool CopyTextureSlice(Texture* src, int srcElement, int srcMip, Texture* dst, int dstElement, int dstMip);
// Conversion renders the source into a temporary render texture of the destination's format; sources that
// are neither 2D nor cube maps (arrays, volumes) are refused, since nothing would be rendered for them.
bool ConvertTextureFull(Texture* src, Texture* dst);
bool ConvertTextureSlice(Texture* src, int srcElement, Texture* dst, int dstElement);
// Elements of a texture: 1 for 2D, the slices of arrays and volumes, 6 per cube.
int GetTextureElementCount(const Texture& texture);
