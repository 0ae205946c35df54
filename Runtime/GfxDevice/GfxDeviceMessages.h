#pragma once
// Texts the device layer logs.
inline constexpr char kSetRenderTargetsDepthAsColor[] =
    "SetRenderTargets: Cannot set a depth surface as a color render target";
inline constexpr char kSetRenderTargetsColorAsDepth[] =
    "SetRenderTargets: Cannot set a color surface as a depth render target";
inline constexpr char kBeginRenderPassNoAttachments[] = "BeginRenderPass: No attachments specified";
inline constexpr char kBeginRenderPassNoSubpasses[] = "BeginRenderPass: No subpasses specified";
inline constexpr char kBeginRenderPassNullSurface[] = "BeginRenderPass: Attachment surface == NULL";
inline constexpr char kBeginRenderPassResolutionsMustMatch[] =
    "BeginRenderPass: Attachment resolutions must match: (%dx%d) vs (%dx%d) in attachment %d";
inline constexpr char kBeginRenderPassSampleCountsMustMatch[] =
    "BeginRenderPass: Attachment AA sample counts must match";
inline constexpr char kBeginRenderPassColorAsDepth[] =
    "BeginRenderPass: Cannot use color surface as depth attachment";
inline constexpr char kBeginRenderPassDepthAsColor[] =
    "BeginRenderPass: Cannot use depth surface as color attachment";
// An attachment index outside the pass's attachments (the pass cannot be emulated).
inline constexpr char kBeginRenderPassInvalidIndex[] = "BeginRenderPass: Attachment index out of range";
inline constexpr char kNextSubPassNotInPass[] = "NextSubPass: Not inside a renderpass";
inline constexpr char kNextSubPassAtLast[] = "NextSubPass: Already at the last subpass";
inline constexpr char kEndRenderPassNotInPass[] = "EndRenderPass: Not inside a renderpass";
inline constexpr char kResolveWithoutTarget[] =
    "Error: Attempting to resolve render surface with no resolve target specified.";
inline constexpr char kResolveNotAntialiased[] =
    "Error: Attempting to resolve a render surface that isn't antialiased.";
inline constexpr char kCPUFenceInvalid[] = "CPU fence is invalid or very old!";
