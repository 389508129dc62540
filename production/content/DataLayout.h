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

// A drawn object's vertex array and index range, at offsets from the start of
// its class's vertex and index regions. Its indices are drawn as triangles,
// count from the array's first record and must lie below vertexCount. Arrays
// may be shared by several objects.
struct MeshObject {
    uint32_t vertexOffset;
    uint32_t recordSize; // 20, 36 or 44 bytes
    uint32_t vertexCount;
    uint32_t indexOffset;
    uint32_t indexCount;
    uint32_t indexBytes; // 2: unsigned 16-bit, 1: unsigned 8-bit
};

// The drawn objects of one class with the regions they lie in.
struct ClassMeshes {
    uint32_t vertexRegionOffset;
    uint32_t vertexRegionSize;
    uint32_t indexRegionOffset;
    uint32_t indexRegionSize;
    const MeshObject* objects;
    int objectCount;
};

// Each class's objects by draw-function number: row k is what the class's
// draw function k draws, and the draw reads its arrays and range from here.
inline constexpr MeshObject kMechaObjects[] = {
    {380116, 44, 11256, 98304, 61728, 2},    // mechaDrawObject00
    {953140, 44, 11256, 245520, 61728, 2},   // mechaDrawObject01
    {1494500, 44, 11256, 381102, 61728, 2},  // mechaDrawObject02
    {2211540, 44, 11256, 525084, 61728, 2},  // mechaDrawObject03
    {3415540, 44, 11256, 1393452, 61728, 2}, // mechaDrawObject04
    {3415540, 44, 11256, 1516908, 61728, 2}, // mechaDrawObject05
    {0, 44, 8639, 0, 49152, 2},              // mechaDrawObject06
    {875380, 36, 1080, 221760, 5940, 2},     // mechaDrawObject07
    {914260, 36, 1080, 233640, 5940, 2},     // mechaDrawObject08
    {1448404, 36, 1080, 368976, 5940, 2},    // mechaDrawObject09
    {1989764, 36, 1080, 504558, 5940, 2},    // mechaDrawObject10
    {2706804, 36, 1080, 648540, 5940, 2},    // mechaDrawObject11
    {2054020, 36, 4180, 660420, 23988, 2},   // mechaDrawObject12
    {1487460, 44, 160, 380862, 240, 1},      // mechaDrawObject13
    {2204500, 44, 160, 524844, 240, 1},      // mechaDrawObject14
    {2028644, 36, 350, 516438, 2100, 2},     // mechaDrawObject15
    {2041420, 36, 350, 520644, 2100, 2},     // mechaDrawObject16
    {1487284, 44, 4, 380856, 6, 1},          // mechaDrawObject17
    {2041244, 44, 4, 520638, 6, 1},          // mechaDrawObject18
    {2745684, 44, 15224, 708396, 85632, 2},  // mechaDrawObject19
    {2745684, 44, 15224, 879660, 85632, 2},  // mechaDrawObject20
    {2745684, 44, 15224, 1050924, 85632, 2}, // mechaDrawObject21
    {2745684, 44, 15224, 1222188, 85632, 2}, // mechaDrawObject22
};

inline constexpr MeshObject kOverlayObjects[] = {
    {80, 20, 4, 6, 6, 1}, // overlayDrawObject00
    {0, 20, 4, 0, 6, 1},  // overlayDrawObject01
};

inline constexpr MeshObject kRoadObjects[] = {
    {0, 36, 1412, 0, 4104, 2},     // roadDrawObject00
    {0, 36, 1412, 8208, 4104, 2},  // roadDrawObject01
    {0, 36, 1412, 16416, 4104, 2}, // roadDrawObject02
    {0, 36, 1412, 24624, 4104, 2}, // roadDrawObject03
    {50832, 20, 4, 32832, 6, 1},   // roadDrawObject04
    {50912, 44, 4, 32838, 6, 1},   // roadDrawObject05
};

inline constexpr MeshObject kTunnelObjects[] = {
    {0, 44, 6561, 0, 38400, 2},               // tunnelDrawObject00
    {1235484, 44, 663, 153600, 3600, 2},      // tunnelDrawObject01
    {288684, 36, 12800, 76800, 38400, 2},     // tunnelDrawObject02
    {749484, 36, 12800, 160800, 38400, 2},    // tunnelDrawObject03
    {1210284, 36, 350, 237600, 2100, 2},      // tunnelDrawObject04
    {1222884, 36, 350, 241800, 2100, 2},      // tunnelDrawObject05
    {1725456, 36, 350, 322800, 2100, 2},      // tunnelDrawObject06
    {1738056, 36, 1350, 327000, 3300, 2},     // tunnelDrawObject07
    {1264656, 36, 12800, 246000, 38400, 2},   // tunnelDrawObject08
    {1786656, 44, 22512, 333600, 123456, 2},  // tunnelDrawObject09
    {1786656, 44, 22512, 580512, 123456, 2},  // tunnelDrawObject10
    {1786656, 44, 22512, 827424, 123456, 2},  // tunnelDrawObject11
    {1786656, 44, 22512, 1074336, 123456, 2}, // tunnelDrawObject12
};

template <int N>
constexpr ClassMeshes classMeshes(uint32_t vertexOffset, uint32_t vertexSize, uint32_t indexOffset,
                                  uint32_t indexSize, const MeshObject (&objects)[N]) {
    return {vertexOffset, vertexSize, indexOffset, indexSize, objects, N};
}

inline constexpr ClassMeshes kMechaMeshes = classMeshes(
    kMechaVertexOffset, kMechaVertexSize, kMechaIndexOffset, kMechaIndexSize, kMechaObjects);
inline constexpr ClassMeshes kOverlayMeshes = classMeshes(
    kOverlayVertexOffset, kOverlayVertexSize, kOverlayIndexOffset, kOverlayIndexSize,
    kOverlayObjects);
inline constexpr ClassMeshes kRoadMeshes = classMeshes(
    kRoadVertexOffset, kRoadVertexSize, kRoadIndexOffset, kRoadIndexSize, kRoadObjects);
inline constexpr ClassMeshes kTunnelMeshes = classMeshes(
    kTunnelVertexOffset, kTunnelVertexSize, kTunnelIndexOffset, kTunnelIndexSize,
    kTunnelObjects);

// Every vertex array and index range lies inside its region, so that only the
// index values themselves are left to check at load.
constexpr bool meshesFitTheirRegions(const ClassMeshes& m) {
    for (int k = 0; k < m.objectCount; ++k) {
        const MeshObject& o = m.objects[k];
        if ((o.recordSize != 20 && o.recordSize != 36 && o.recordSize != 44) ||
            (o.indexBytes != 1 && o.indexBytes != 2) || o.vertexCount == 0 ||
            o.indexCount % 3 != 0)
            return false;
        if (uint64_t(o.vertexOffset) + uint64_t(o.vertexCount) * o.recordSize > m.vertexRegionSize)
            return false;
        if (uint64_t(o.indexOffset) + uint64_t(o.indexCount) * o.indexBytes > m.indexRegionSize)
            return false;
    }
    return true;
}

constexpr bool overlap(uint64_t a, uint64_t aSize, uint64_t b, uint64_t bSize) {
    return a < b + bSize && b < a + aSize;
}

// The index ranges, and the vertex arrays (an array shared by several objects
// counted once), do not overlap and fill their regions.
constexpr bool meshesFillTheirRegions(const ClassMeshes& m) {
    uint64_t vertexBytes = 0;
    uint64_t indexBytes = 0;
    for (int k = 0; k < m.objectCount; ++k) {
        const MeshObject& a = m.objects[k];
        const uint64_t aVertices = uint64_t(a.vertexCount) * a.recordSize;
        const uint64_t aIndices = uint64_t(a.indexCount) * a.indexBytes;
        bool shared = false;
        for (int j = 0; j < k; ++j) {
            const MeshObject& b = m.objects[j];
            if (b.vertexOffset == a.vertexOffset) {
                if (b.recordSize != a.recordSize || b.vertexCount != a.vertexCount)
                    return false;
                shared = true;
            } else if (overlap(a.vertexOffset, aVertices, b.vertexOffset,
                               uint64_t(b.vertexCount) * b.recordSize)) {
                return false;
            }
            if (overlap(a.indexOffset, aIndices, b.indexOffset,
                        uint64_t(b.indexCount) * b.indexBytes))
                return false;
        }
        vertexBytes += shared ? 0 : aVertices;
        indexBytes += aIndices;
    }
    return vertexBytes == m.vertexRegionSize && indexBytes == m.indexRegionSize;
}

static_assert(meshesFitTheirRegions(kMechaMeshes) && meshesFillTheirRegions(kMechaMeshes),
              "mecha objects fill their regions");
static_assert(meshesFitTheirRegions(kOverlayMeshes) && meshesFillTheirRegions(kOverlayMeshes),
              "overlay objects fill their regions");
static_assert(meshesFitTheirRegions(kRoadMeshes) && meshesFillTheirRegions(kRoadMeshes),
              "road objects fill their regions");
static_assert(meshesFitTheirRegions(kTunnelMeshes) && meshesFillTheirRegions(kTunnelMeshes),
              "tunnel objects fill their regions");

}  // namespace layout
