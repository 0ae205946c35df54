#pragma once
// Copies the vertices of a set of channels from one vertex layout into another, converting each
// channel's component format and number of components. Writes only the converted channels' bytes and
// never allocates. A pair of formats without a conversion rule logs an error and leaves that channel
// of the destination as it was; the other channels are still converted.
#include <cstdint>
#include "Runtime/Graphics/Mesh/VertexLayout.h"

void ConvertVertexChannels(uint32_t vertexCount, ShaderChannelMask channelMask,
                           const VertexStreamDesc sourceStreams[kMaxVertexStreams],
                           const ChannelInfo sourceChannels[kShaderChannelCount], const uint8_t* sourceData,
                           const VertexStreamDesc destinationStreams[kMaxVertexStreams],
                           const ChannelInfo destinationChannels[kShaderChannelCount], uint8_t* destinationData);
