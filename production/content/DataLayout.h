// Byte offsets and sizes of the regions of "torvelquinde.dat". The file has
// no header: every region sits at a fixed offset, back to back, little-endian.
// The content reads the first kDataFileSize bytes; bytes beyond are unused.
#pragma once

#include <cstdint>

namespace layout {

constexpr uint32_t kTexelsOffset = 0x0000000;
constexpr uint32_t kTexelsSize = 19574784;

constexpr uint32_t kMechaVertexOffset = 0x12AB000;
constexpr uint32_t kMechaVertexSize = 3910804;
constexpr uint32_t kMechaIndexOffset = 0x1665C94;
constexpr uint32_t kMechaIndexSize = 1640364;
constexpr uint32_t kMechaCurvesOffset = 0x17F6440;
constexpr uint32_t kMechaCurvesSize = 1152;

constexpr uint32_t kOverlayVertexOffset = 0x17F68C0;
constexpr uint32_t kOverlayVertexSize = 160;
constexpr uint32_t kOverlayIndexOffset = 0x17F6960;
constexpr uint32_t kOverlayIndexSize = 12;
constexpr uint32_t kOverlayCurvesOffset = 0x17F696C;
constexpr uint32_t kOverlayCurvesSize = 464;

constexpr uint32_t kRoadVertexOffset = 0x17F6B3C;
constexpr uint32_t kRoadVertexSize = 51088;
constexpr uint32_t kRoadIndexOffset = 0x18032CC;
constexpr uint32_t kRoadIndexSize = 32844;

constexpr uint32_t kTunnelVertexOffset = 0x180B318;
constexpr uint32_t kTunnelVertexSize = 2777184;
constexpr uint32_t kTunnelIndexOffset = 0x1AB1378;
constexpr uint32_t kTunnelIndexSize = 1321248;
constexpr uint32_t kTunnelCurvesOffset = 0x1BF3C98;
constexpr uint32_t kTunnelCurvesSize = 160;

// End of the data the content reads: the smallest data file it accepts.
constexpr uint32_t kDataFileSize = 29310264;

static_assert(kTexelsOffset + kTexelsSize == kMechaVertexOffset, "regions are back to back");
static_assert(kMechaVertexOffset + kMechaVertexSize == kMechaIndexOffset, "");
static_assert(kMechaIndexOffset + kMechaIndexSize == kMechaCurvesOffset, "");
static_assert(kMechaCurvesOffset + kMechaCurvesSize == kOverlayVertexOffset, "");
static_assert(kOverlayVertexOffset + kOverlayVertexSize == kOverlayIndexOffset, "");
static_assert(kOverlayIndexOffset + kOverlayIndexSize == kOverlayCurvesOffset, "");
static_assert(kOverlayCurvesOffset + kOverlayCurvesSize == kRoadVertexOffset, "");
static_assert(kRoadVertexOffset + kRoadVertexSize == kRoadIndexOffset, "");
static_assert(kRoadIndexOffset + kRoadIndexSize == kTunnelVertexOffset, "");
static_assert(kTunnelVertexOffset + kTunnelVertexSize == kTunnelIndexOffset, "");
static_assert(kTunnelIndexOffset + kTunnelIndexSize == kTunnelCurvesOffset, "");
static_assert(kTunnelCurvesOffset + kTunnelCurvesSize == kDataFileSize, "");

}  // namespace layout
