// Layout of the production's data file "torvelquinde.dat", as data.
//
// The file has no header and no directory: every region lies at a fixed
// offset that the generated content adds to the start of the file. These
// tables are the one place that records those offsets, the images inside the
// texel region, the vertex arrays and index ranges of every drawn object with
// its object-space box, and the animation curves with the constants the
// scene classes compare them with. The generator writes from them and the
// checker checks against them; neither keeps offsets of its own.
//
// Every value here is constant data; nothing allocates or fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace datagen {

// The content reads this many bytes; a longer file is fine, a shorter one is not.
constexpr uint32_t kContentSize = 29310264;

enum class RegionKind { Texels, Vertices, Indices, Curves };

struct Region {
    const char* name;
    uint32_t offset;
    uint32_t size;
    RegionKind kind;
};

// The regions in file order; they follow one another without gaps.
enum RegionId {
    RegionTexels,
    RegionMechaVertices,
    RegionMechaIndices,
    RegionMechaCurves,
    RegionOverlayVertices,
    RegionOverlayIndices,
    RegionOverlayCurves,
    RegionRoadVertices,
    RegionRoadIndices,
    RegionTunnelVertices,
    RegionTunnelIndices,
    RegionTunnelCurves,
    RegionCount
};

constexpr Region kRegions[RegionCount] = {
    {"texels", 0x0000000, 19574784, RegionKind::Texels},
    {"mecha vertex data", 0x12AB000, 3910804, RegionKind::Vertices},
    {"mecha index data", 0x1665C94, 1640364, RegionKind::Indices},
    {"mecha curves", 0x17F6440, 1152, RegionKind::Curves},
    {"overlay vertex data", 0x17F68C0, 160, RegionKind::Vertices},
    {"overlay index data", 0x17F6960, 12, RegionKind::Indices},
    {"overlay curves", 0x17F696C, 464, RegionKind::Curves},
    {"road vertex data", 0x17F6B3C, 51088, RegionKind::Vertices},
    {"road index data", 0x18032CC, 32844, RegionKind::Indices},
    {"tunnel vertex data", 0x180B318, 2777184, RegionKind::Vertices},
    {"tunnel index data", 0x1AB1378, 1321248, RegionKind::Indices},
    {"tunnel curves", 0x1BF3C98, 160, RegionKind::Curves},
};

// What a picture holds decides how it is drawn and what the checker asks of it.
enum class ImageKind {
    Credits,        // credits text, RGBA
    Greetings,      // eight bands of greetings text, luminance
    CircleAdditive, // glowing circles on black
    Environment,    // sphere environment map
    NormalMap,      // tangent-space normals around (128, 128, 255)
    Glow,           // dark colour with glowing details, added or used as colour
    Overlay,        // one of the three overlay pictures
    RingAdditive,   // rings, tileable along u
    TileColour,     // tunnel tile: colour
    TileSpecular,   // tunnel tile: specular colour
};

struct Image {
    const char* name;   // resource name; "overlay.#" images carry their number
    uint32_t offset;    // file offset of texel row 0
    int width;
    int height;
    int bytesPerTexel;  // 4 RGBA, 3 RGB, 1 luminance
    ImageKind kind;
    int variant;        // tells apart pictures of one kind
};

constexpr int kImageCount = 19;

// The 19 images of the 17 texture resources, in file order.
constexpr Image kImages[kImageCount] = {
    {"Credits", 0x0000000, 1024, 378, 4, ImageKind::Credits, 0},
    {"Greetings", 0x017A000, 512, 1024, 1, ImageKind::Greetings, 0},
    {"cricleAdditive_C_00", 0x01FA000, 1024, 1024, 3, ImageKind::CircleAdditive, 0},
    {"enviroment_C_00", 0x04FA000, 64, 64, 1, ImageKind::Environment, 0},
    {"enviroment_C_01", 0x04FB000, 512, 512, 3, ImageKind::Environment, 1},
    {"enviroment_C_02", 0x05BB000, 512, 512, 3, ImageKind::Environment, 2},
    {"enviroment_C_03", 0x067B000, 512, 512, 3, ImageKind::Environment, 3},
    {"mechObjectA_N_00", 0x073B000, 512, 512, 3, ImageKind::NormalMap, 0},
    {"mechObjectB_G_00", 0x07FB000, 256, 256, 3, ImageKind::Glow, 0},
    {"mechObjectB_N_00", 0x082B000, 512, 512, 3, ImageKind::NormalMap, 1},
    {"mechObjectC_G_00", 0x08EB000, 256, 256, 3, ImageKind::Glow, 1},
    {"mechObjectC_N_00", 0x091B000, 256, 256, 3, ImageKind::NormalMap, 2},
    {"overlay.# image 0", 0x094B000, 1024, 768, 3, ImageKind::Overlay, 0},
    {"overlay.# image 1", 0x0B8B000, 1024, 768, 3, ImageKind::Overlay, 1},
    {"overlay.# image 2", 0x0DCB000, 1024, 768, 3, ImageKind::Overlay, 2},
    {"ringAdditive_C_00", 0x100B000, 512, 256, 3, ImageKind::RingAdditive, 0},
    {"tunneltile_C_00", 0x106B000, 512, 512, 3, ImageKind::TileColour, 0},
    {"tunneltile_N_00", 0x112B000, 512, 512, 3, ImageKind::NormalMap, 3},
    {"tunneltile_S_00", 0x11EB000, 512, 512, 3, ImageKind::TileSpecular, 0},
};

constexpr uint32_t imageBytes(const Image& image) {
    return uint32_t(image.width) * uint32_t(image.height) * uint32_t(image.bytesPerTexel);
}

struct Vec3f {
    float x, y, z;
};

// An object-space box: centre and full extent, as the scene classes write it.
struct Box {
    Vec3f center;
    Vec3f size;
};

// What a mesh looks like; the generator picks its builder by this.
enum class Shape {
    Quad,         // one flat quad
    Picture,      // the overlay picture quad (XZ plane)
    Panel,        // the overlay credits panel (XY plane)
    Sign,         // the road's greetings sign
    Sphere,       // closed ellipsoid
    GearRing,     // toothed ring of revolution
    Dish,         // shallow dish of revolution
    Band,         // open band of revolution without seam (36-byte)
    Torus,        // closed torus without seam (36-byte)
    Rim,          // thin closed torus at the edge of its box (36-byte)
    Puck,         // flat disc with a separate outer rim (36-byte)
    Hall,         // large hall seen from inside (36-byte)
    PanelRing,    // ring of separate upright panels
    Dome,         // layered dome of revolution with a shaft through it
    TunnelWall,   // open cylinder grid
    LouverBarrel, // stacked slanted rings, widest in the middle (36-byte)
    LouverWaist,  // the same, narrowest in the middle
    LouverWave,   // the same, with a wavy outline
    Annulus,      // flat ring with texture coordinates
    Spinner,      // spinning top of revolution
    Road,         // road segment extruded along z
};

struct MeshObject {
    const char* name;        // draw function
    RegionId vertexRegion;
    uint32_t vertexOffset;   // bytes from the start of the vertex region
    int recordSize;          // 20, 36 or 44
    int vertexCount;
    RegionId indexRegion;
    uint32_t indexOffset;    // bytes from the start of the index region
    int indexCount;
    int indexWidth;          // bytes per index: 1 or 2
    Box box;
    Shape shape;
    int sharedWith;          // -1, or the row whose vertex array and indices this one repeats
};

constexpr Box kMechaBox0 = {{0, 1.91721f, -0.5f}, {13.9313f, 1.83185f, 14.9313f}};
constexpr Box kMechaBox1 = {{0, 0, -0.00133597f}, {2.18103f, 2.18905f, 2.18443f}};
constexpr Box kMechaBox2 = {{0.0020473f, 0, 0}, {13.7434f, 2.41482f, 13.7518f}};
constexpr Box kMechaBox3 = {{-1.19209e-07f, 0, -1.78813e-07f}, {2, 2, 2}};
constexpr Box kMechaBox4 = {{0, -1.91721f, 0.5f}, {13.9313f, 1.83185f, 14.9313f}};
constexpr Box kMechaBox7 = {{2.28881e-05f, 0, -2.28881e-05f}, {203.079f, 12.1548f, 203.079f}};
constexpr Box kMechaBox8 = {{0, 0.957999f, 0}, {7.90804f, 0.929334f, 7.90804f}};
constexpr Box kMechaBox10 = {{0, -0.957999f, 0}, {7.90804f, 0.929334f, 7.90804f}};
constexpr Box kMechaBox12 = {{-1.90734e-06f, 0, -1.66893e-06f}, {11.9594f, 0.115554f, 11.9358f}};
constexpr Box kMechaBox13 = {{0, 0, 0}, {13.5f, 2.9976e-15f, 13.5f}};
constexpr Box kMechaBox14 = {{-1.43051e-06f, 0, -1.19209e-06f}, {8.11969f, 0.0784543f, 8.10367f}};
constexpr Box kMechaBox15 = {{0, 0, 0}, {13.0061f, 2.04324e-15f, 13.0061f}};
constexpr Box kMechaBox16 = {{-1.90734e-06f, -3.8515f, -4.76837e-06f}, {47.0712f, 17.9696f, 47.0712f}};
constexpr Box kMechaBox17 = {{0, 4.5896f, 0}, {15.521f, 3.26983f, 15.521f}};
constexpr Box kMechaBox18 = {{0, 1.91721f, -0.5f}, {13.9313f, 1.83185f, 14.9313f}};

constexpr Box kTunnelBox0 = {{-1.78813e-07f, -7.45058e-08f, -3.57627e-07f}, {2.93905f, 0.984705f, 2.93905f}};
constexpr Box kTunnelBox1 = {{0, -9.53674e-07f, 0}, {20.5869f, 6.6f, 20.5869f}};
constexpr Box kTunnelBox2 = {{-2.98023e-07f, 0, -2.98023e-07f}, {2.06f, 0.06f, 2.05593f}};
constexpr Box kTunnelBox5 = {{-2.98023e-07f, 0, -2.98023e-07f}, {2.01802f, 0.0194985f, 2.01403f}};
constexpr Box kTunnelBox8 = {{-2.98023e-07f, -0.000376194f, -0.000145077f}, {2.09133f, 0.112178f, 2.0872f}};
constexpr Box kTunnelBox9 = {{0, 0, 0}, {11.208f, 6.03559f, 11.208f}};

constexpr Box kRoadBoxA = {{2.98023e-08f, 0.0204024f, 0}, {1.04073f, 0.34818f, 1}};
constexpr Box kRoadBoxB = {{0, 0, 0}, {4, 8.88178e-16f, 4}};
constexpr Box kRoadBoxC = {{0, 0, 0}, {0.5f, 4.44089e-16f, 2}};

constexpr Box kOverlayBox0 = {{0, 0, 0}, {1.024f, 1.7053e-16f, 0.768f}};
constexpr Box kOverlayBox1 = {{0, 0, 0}, {3.2f, 1.18f, 0}};

constexpr int kMeshObjectCount = 23 + 2 + 6 + 13;

// Every drawn object, scene by scene in the order of the vertex arrays.
// Shapes keep clear of the fixed camera points: the tunnel's eye (radius
// 9.19 at height 0) passes between the louvers, the rim and the bobbing
// disc's two parts, and the mecha camera's last position (above the centre)
// looks down the dome's shaft.
constexpr MeshObject kMeshObjects[kMeshObjectCount] = {
    // mecha (rows 0 to 22)
    {"mechaDrawObject06", RegionMechaVertices, 0, 44, 8639, RegionMechaIndices, 0, 49152, 2, kMechaBox1, Shape::Sphere, -1},
    {"mechaDrawObject00", RegionMechaVertices, 380116, 44, 11256, RegionMechaIndices, 98304, 61728, 2, kMechaBox4, Shape::GearRing, -1},
    {"mechaDrawObject07", RegionMechaVertices, 875380, 36, 1080, RegionMechaIndices, 221760, 5940, 2, kMechaBox2, Shape::Band, -1},
    {"mechaDrawObject08", RegionMechaVertices, 914260, 36, 1080, RegionMechaIndices, 233640, 5940, 2, kMechaBox2, Shape::Band, -1},
    {"mechaDrawObject01", RegionMechaVertices, 953140, 44, 11256, RegionMechaIndices, 245520, 61728, 2, kMechaBox0, Shape::GearRing, -1},
    {"mechaDrawObject09", RegionMechaVertices, 1448404, 36, 1080, RegionMechaIndices, 368976, 5940, 2, kMechaBox2, Shape::Band, -1},
    {"mechaDrawObject17", RegionMechaVertices, 1487284, 44, 4, RegionMechaIndices, 380856, 6, 1, kMechaBox15, Shape::Quad, -1},
    {"mechaDrawObject13", RegionMechaVertices, 1487460, 44, 160, RegionMechaIndices, 380862, 240, 1, kMechaBox3, Shape::PanelRing, -1},
    {"mechaDrawObject02", RegionMechaVertices, 1494500, 44, 11256, RegionMechaIndices, 381102, 61728, 2, kMechaBox10, Shape::Dish, -1},
    {"mechaDrawObject10", RegionMechaVertices, 1989764, 36, 1080, RegionMechaIndices, 504558, 5940, 2, kMechaBox2, Shape::Band, -1},
    {"mechaDrawObject15", RegionMechaVertices, 2028644, 36, 350, RegionMechaIndices, 516438, 2100, 2, kMechaBox12, Shape::Torus, -1},
    {"mechaDrawObject18", RegionMechaVertices, 2041244, 44, 4, RegionMechaIndices, 520638, 6, 1, kMechaBox13, Shape::Quad, -1},
    {"mechaDrawObject16", RegionMechaVertices, 2041420, 36, 350, RegionMechaIndices, 520644, 2100, 2, kMechaBox14, Shape::Torus, -1},
    {"mechaDrawObject12", RegionMechaVertices, 2054020, 36, 4180, RegionMechaIndices, 660420, 23988, 2, kMechaBox16, Shape::Hall, -1},
    {"mechaDrawObject14", RegionMechaVertices, 2204500, 44, 160, RegionMechaIndices, 524844, 240, 1, kMechaBox7, Shape::PanelRing, -1},
    {"mechaDrawObject03", RegionMechaVertices, 2211540, 44, 11256, RegionMechaIndices, 525084, 61728, 2, kMechaBox8, Shape::Dish, -1},
    {"mechaDrawObject11", RegionMechaVertices, 2706804, 36, 1080, RegionMechaIndices, 648540, 5940, 2, kMechaBox2, Shape::Band, -1},
    {"mechaDrawObject19", RegionMechaVertices, 2745684, 44, 15224, RegionMechaIndices, 708396, 85632, 2, kMechaBox17, Shape::Dome, -1},
    {"mechaDrawObject20", RegionMechaVertices, 2745684, 44, 15224, RegionMechaIndices, 879660, 85632, 2, kMechaBox17, Shape::Dome, 17},
    {"mechaDrawObject21", RegionMechaVertices, 2745684, 44, 15224, RegionMechaIndices, 1050924, 85632, 2, kMechaBox17, Shape::Dome, 17},
    {"mechaDrawObject22", RegionMechaVertices, 2745684, 44, 15224, RegionMechaIndices, 1222188, 85632, 2, kMechaBox17, Shape::Dome, 17},
    {"mechaDrawObject04", RegionMechaVertices, 3415540, 44, 11256, RegionMechaIndices, 1393452, 61728, 2, kMechaBox18, Shape::GearRing, -1},
    {"mechaDrawObject05", RegionMechaVertices, 3415540, 44, 11256, RegionMechaIndices, 1516908, 61728, 2, kMechaBox18, Shape::GearRing, 21},
    // overlay (rows 23, 24)
    {"overlayDrawObject01", RegionOverlayVertices, 0, 20, 4, RegionOverlayIndices, 0, 6, 1, kOverlayBox1, Shape::Panel, -1},
    {"overlayDrawObject00", RegionOverlayVertices, 80, 20, 4, RegionOverlayIndices, 6, 6, 1, kOverlayBox0, Shape::Picture, -1},
    // road (rows 25 to 30)
    {"roadDrawObject00", RegionRoadVertices, 0, 36, 1412, RegionRoadIndices, 0, 4104, 2, kRoadBoxA, Shape::Road, -1},
    {"roadDrawObject01", RegionRoadVertices, 0, 36, 1412, RegionRoadIndices, 8208, 4104, 2, kRoadBoxA, Shape::Road, 25},
    {"roadDrawObject02", RegionRoadVertices, 0, 36, 1412, RegionRoadIndices, 16416, 4104, 2, kRoadBoxA, Shape::Road, 25},
    {"roadDrawObject03", RegionRoadVertices, 0, 36, 1412, RegionRoadIndices, 24624, 4104, 2, kRoadBoxA, Shape::Road, 25},
    {"roadDrawObject04", RegionRoadVertices, 50832, 20, 4, RegionRoadIndices, 32832, 6, 1, kRoadBoxB, Shape::Quad, -1},
    {"roadDrawObject05", RegionRoadVertices, 50912, 44, 4, RegionRoadIndices, 32838, 6, 1, kRoadBoxC, Shape::Sign, -1},
    // tunnel (rows 31 to 43)
    {"tunnelDrawObject00", RegionTunnelVertices, 0, 44, 6561, RegionTunnelIndices, 0, 38400, 2, kTunnelBox0, Shape::TunnelWall, -1},
    {"tunnelDrawObject02", RegionTunnelVertices, 288684, 36, 12800, RegionTunnelIndices, 76800, 38400, 2, kTunnelBox1, Shape::LouverWave, -1},
    {"tunnelDrawObject03", RegionTunnelVertices, 749484, 36, 12800, RegionTunnelIndices, 160800, 38400, 2, kTunnelBox1, Shape::LouverWaist, -1},
    {"tunnelDrawObject04", RegionTunnelVertices, 1210284, 36, 350, RegionTunnelIndices, 237600, 2100, 2, kTunnelBox5, Shape::Torus, -1},
    {"tunnelDrawObject05", RegionTunnelVertices, 1222884, 36, 350, RegionTunnelIndices, 241800, 2100, 2, kTunnelBox5, Shape::Torus, -1},
    {"tunnelDrawObject01", RegionTunnelVertices, 1235484, 44, 663, RegionTunnelIndices, 153600, 3600, 2, kTunnelBox2, Shape::Annulus, -1},
    {"tunnelDrawObject08", RegionTunnelVertices, 1264656, 36, 12800, RegionTunnelIndices, 246000, 38400, 2, kTunnelBox1, Shape::LouverBarrel, -1},
    {"tunnelDrawObject06", RegionTunnelVertices, 1725456, 36, 350, RegionTunnelIndices, 322800, 2100, 2, kTunnelBox5, Shape::Rim, -1},
    {"tunnelDrawObject07", RegionTunnelVertices, 1738056, 36, 1350, RegionTunnelIndices, 327000, 3300, 2, kTunnelBox8, Shape::Puck, -1},
    {"tunnelDrawObject09", RegionTunnelVertices, 1786656, 44, 22512, RegionTunnelIndices, 333600, 123456, 2, kTunnelBox9, Shape::Spinner, -1},
    {"tunnelDrawObject10", RegionTunnelVertices, 1786656, 44, 22512, RegionTunnelIndices, 580512, 123456, 2, kTunnelBox9, Shape::Spinner, 40},
    {"tunnelDrawObject11", RegionTunnelVertices, 1786656, 44, 22512, RegionTunnelIndices, 827424, 123456, 2, kTunnelBox9, Shape::Spinner, 40},
    {"tunnelDrawObject12", RegionTunnelVertices, 1786656, 44, 22512, RegionTunnelIndices, 1074336, 123456, 2, kTunnelBox9, Shape::Spinner, 40},
};

// What a curve drives; the checker holds each kind to its range.
enum class CurveUse {
    Fade,          // a fade factor in [0, 1]
    OverlayCamera, // overlay camera translation (x, y, z)
    TunnelUp,      // tunnel camera up point (x, y, z)
    FocalLength,   // millimetres
    MechaCamera,   // mecha camera position (x, y, z)
    Scale,         // a node's scale
};

struct Curve {
    const char* name;
    RegionId region;
    int keyCount;
    uint32_t keyTimesOffset;  // file offsets
    uint32_t keysOffset;
    float firstTime;          // the bounds the scene compares the time with
    float lastTime;
    float before;             // the value before the first key
    float after;              // the value at and after the last key
    CurveUse use;
    int axis;                 // component for the three-curve uses
};

// Constants as the scene classes write them: these literals give the floats
// bit for bit (the tests hold the ones the classes give as bits).
constexpr float kFrame = 0.0416666f;  // bits 0x3D2AAA99
constexpr float k41 = 41.6666f;       // bits 0x4226AA99
constexpr float k83 = 83.3333f;       // bits 0x42A6AAA6

constexpr int kCurveCount = 9 + 6 + 4;

constexpr Curve kCurves[kCurveCount] = {
    {"mecha curve 0", RegionMechaCurves, 5, 0x17F6440, 0x17F6454, kFrame, k41, -20, -0.5f, CurveUse::MechaCamera, 0},
    {"mecha curve 1", RegionMechaCurves, 5, 0x17F6490, 0x17F64A4, kFrame, k41, -5, 5, CurveUse::MechaCamera, 1},
    {"mecha curve 2", RegionMechaCurves, 5, 0x17F64E0, 0x17F64F4, kFrame, k41, 0, 0.5f, CurveUse::MechaCamera, 2},
    {"mecha curve 3", RegionMechaCurves, 11, 0x17F6530, 0x17F655C, kFrame, k83, 1, 1, CurveUse::Scale, 0},
    {"mecha curve 4", RegionMechaCurves, 11, 0x17F65E0, 0x17F660C, kFrame, k83, 1, 1, CurveUse::Scale, 1},
    {"mecha curve 5", RegionMechaCurves, 11, 0x17F6690, 0x17F66BC, kFrame, k83, 1, 1, CurveUse::Scale, 2},
    {"mecha curve 6", RegionMechaCurves, 8, 0x17F6740, 0x17F6760, kFrame, k83, 1, 1, CurveUse::Scale, 0},
    {"mecha curve 7", RegionMechaCurves, 8, 0x17F67C0, 0x17F67E0, kFrame, k83, 1, 1, CurveUse::Scale, 1},
    {"mecha curve 8", RegionMechaCurves, 8, 0x17F6840, 0x17F6860, kFrame, k83, 1, 1, CurveUse::Scale, 2},
    {"overlay curve 0", RegionOverlayCurves, 2, 0x17F696C, 0x17F6974, 150, 152, 0, 1, CurveUse::Fade, 0},
    {"overlay curve 1", RegionOverlayCurves, 2, 0x17F698C, 0x17F6994, 150, 160, 1, 0, CurveUse::Fade, 0},
    {"overlay curve 2", RegionOverlayCurves, 5, 0x17F69AC, 0x17F69C0, 0, 106, 0, 0, CurveUse::OverlayCamera, 0},
    {"overlay curve 3", RegionOverlayCurves, 5, 0x17F69FC, 0x17F6A10, 0, 106, 0, 0.01f, CurveUse::OverlayCamera, 1},
    {"overlay curve 4", RegionOverlayCurves, 5, 0x17F6A4C, 0x17F6A60, 0, 106, 1.83556f /* bits 0x3FEAF3A1 */, 1.8f, CurveUse::OverlayCamera, 2},
    {"overlay curve 5", RegionOverlayCurves, 10, 0x17F6A9C, 0x17F6AC4, 10, 106, 0, 1, CurveUse::Fade, 0},
    {"tunnel curve 0", RegionTunnelCurves, 3, 0x1BF3C98, 0x1BF3CA4, kFrame, k41, 3.28044f, -5.19031f, CurveUse::TunnelUp, 0},
    {"tunnel curve 1", RegionTunnelCurves, 3, 0x1BF3CC8, 0x1BF3CD4, kFrame, k41, 1.17066f, -2.90012f, CurveUse::TunnelUp, 1},
    {"tunnel curve 2", RegionTunnelCurves, 2, 0x1BF3CF8, 0x1BF3D00, kFrame, k41, -8.16507f, -8.15336f, CurveUse::TunnelUp, 2},
    {"tunnel curve 3", RegionTunnelCurves, 2, 0x1BF3D18, 0x1BF3D20, kFrame, k41, 13, 13, CurveUse::FocalLength, 0},
};

inline float floatFromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

inline uint32_t bitsFromFloat(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Fixed points of the cameras that the curves steer.
constexpr Vec3f kTunnelEye = {3.19677f, 0, -8.61411f};
constexpr Vec3f kTunnelAim = {-6.04474f, -0.167266f, -1.86674f};

// Byte offset of a row's vertex array / index range in the file.
inline uint32_t vertexFileOffset(const MeshObject& object) {
    return kRegions[object.vertexRegion].offset + object.vertexOffset;
}
inline uint32_t indexFileOffset(const MeshObject& object) {
    return kRegions[object.indexRegion].offset + object.indexOffset;
}

} // namespace datagen
