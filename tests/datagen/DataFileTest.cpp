// The data file generator and checker, run as the programs they are: the
// generator writes into a temporary folder, the checker reads what it wrote
// and mutated copies of it.
#include "DataFile.h"
#include "Layout.h"
#include "Pictures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace datagen;

namespace {

struct ProgramRun {
    int status;
    std::string output;
};

ProgramRun runProgram(const std::string& command) {
    ProgramRun result{-1, {}};
    // Appending 2>&1 sends stderr into the same pipe, so output holds both streams in the order
    // the program wrote them.
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, n);
    // pclose waits for the child and returns its raw wait status. A command killed by a signal, or
    // a failed popen, leaves status at -1, so such a run never matches an expected exit code of 0
    // or 1.
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Single quotes keep spaces and other shell characters in the temporary path from splitting it
// into several arguments.
std::string shellQuoted(const std::string& path) { return "'" + path + "'"; }

// Reads the whole file as raw bytes; a missing or unreadable file yields an empty vector.
std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Reads four bytes as a float in the host's byte order. The caller must keep offset + 4 within the
// file.
float getFloat(const std::vector<uint8_t>& file, uint32_t offset) {
    float f;
    std::memcpy(&f, file.data() + offset, 4);
    return f;
}
void putFloat(std::vector<uint8_t>& file, uint32_t offset, float f) { std::memcpy(file.data() + offset, &f, 4); }

// Linear lookup by exact name in kMeshObjects; an unknown name throws std::runtime_error carrying
// the name, which fails the running test.
const MeshObject& object(const char* name) {
    for (const MeshObject& row : kMeshObjects)
        if (std::strcmp(row.name, name) == 0)
            return row;
    throw std::runtime_error(name);
}

// Same lookup over kCurves.
const Curve& curve(const char* name) {
    for (const Curve& row : kCurves)
        if (std::strcmp(row.name, name) == 0)
            return row;
    throw std::runtime_error(name);
}

// The generator runs once for the whole suite. Every test reads the shared generated bytes and
// writes its own files into the one temporary folder.
class DataFileTest : public ::testing::Test {
protected:
    static std::unique_ptr<testsupport::TempFolder> temp;
    static std::string folder;
    static std::vector<uint8_t> generated;

    // An empty folder path or a failing generator stops setup, and generated is then left empty. A
    // successful generator prints nothing, so any output is reported as well.
    static void SetUpTestSuite() {
        temp.reset(new testsupport::TempFolder("datagen-test"));
        ASSERT_FALSE(temp->path().empty());
        folder = temp->path();
        ProgramRun generate = runProgram(shellQuoted(DATAGEN_PROGRAM) + " " + shellQuoted(folder + "/torvelquinde.dat"));
        ASSERT_EQ(generate.status, 0) << generate.output;
        EXPECT_EQ(generate.output, "");
        generated = readBytes(folder + "/torvelquinde.dat");
    }

    // Drops the TempFolder once every test of the suite has run.
    static void TearDownTestSuite() {
        temp.reset();
    }

    // Writes bytes as name.dat, runs the checker on that path and removes the file whatever the
    // verdict. A name therefore needs to be unique only while its check runs.
    static ProgramRun check(const std::vector<uint8_t>& bytes, const std::string& name) {
        std::string path = folder + "/" + name + ".dat";
        writeBytes(path, bytes);
        ProgramRun result = runProgram(shellQuoted(DATACHECK_PROGRAM) + " " + shellQuoted(path));
        std::remove(path.c_str());
        return result;
    }
};

std::unique_ptr<testsupport::TempFolder> DataFileTest::temp;
std::string DataFileTest::folder;
std::vector<uint8_t> DataFileTest::generated;

// The file must be exactly kContentSize bytes long, and a clean check exits 0 without printing.
TEST_F(DataFileTest, GeneratedFileHasTheContentSizeAndPassesTheChecker) {
    ASSERT_EQ(generated.size(), size_t(kContentSize));
    ProgramRun result = runProgram(shellQuoted(DATACHECK_PROGRAM) + " " + shellQuoted(folder + "/torvelquinde.dat"));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "");
}

// Two runs into different paths must give byte-identical files.
TEST_F(DataFileTest, GeneratorWritesTheSameBytesEveryRun) {
    std::string second = folder + "/second.dat";
    ProgramRun generate = runProgram(shellQuoted(DATAGEN_PROGRAM) + " " + shellQuoted(second));
    ASSERT_EQ(generate.status, 0) << generate.output;
    EXPECT_TRUE(readBytes(second) == generated);
    std::remove(second.c_str());
}

// The parent folders do not exist, so the output cannot be opened; the generator must exit 1 and
// print a reason.
TEST_F(DataFileTest, GeneratorFailsOnAnUnwritablePath) {
    ProgramRun generate = runProgram(shellQuoted(DATAGEN_PROGRAM) + " " + shellQuoted(folder + "/missing/folder/out.dat"));
    EXPECT_EQ(generate.status, 1);
    EXPECT_NE(generate.output, "");
}

// The checker ignores bytes past the content: 1000 trailing 0xAB bytes still pass. A path that
// does not exist exits 1.
TEST_F(DataFileTest, CheckerAcceptsLongerFileAndRefusesMissingFile) {
    std::vector<uint8_t> longer = generated;
    longer.resize(longer.size() + 1000, 0xAB);
    ProgramRun result = check(longer, "longer");
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, "");

    ProgramRun missing = runProgram(shellQuoted(DATACHECK_PROGRAM) + " " + shellQuoted(folder + "/no-such-file.dat"));
    EXPECT_EQ(missing.status, 1);
}

// One fault per row; the checker must name it and fail.
struct Mutation {
    // name also names the temporary file. apply edits a private copy. expected is searched for as
    // a substring, not compared with the whole output.
    const char* name;
    std::function<void(std::vector<uint8_t>&)> apply;
    const char* expected;
};

TEST_F(DataFileTest, CheckerRefusesEachMutation) {
    // Rows edit the file through the layout tables. Key times are four-byte floats from
    // keyTimesOffset, and keys are 12-byte records from keysOffset whose middle float is the key's
    // value. Vertex records are 20, 36 or 44 bytes, depending on the object. In normal-map, image
    // 17 has three bytes per texel: byte 2 of texel 1000 drops below 128, and the message's (488,
    // 1) fits a width of 512.
    const Mutation mutations[] = {
        {"short", [](std::vector<uint8_t>& f) { f.resize(kContentSize - 1); }, "holds 29310263 bytes"},
        {"empty", [](std::vector<uint8_t>& f) { f.clear(); }, "holds 0 bytes"},
        {"index16", [](std::vector<uint8_t>& f) {
             // This object's indices are two bytes wide, low byte first. Writing vertexCount into
             // index 100 makes it one past the last valid vertex: 8639, where the vertices run
             // from 0 to 8638.
             const MeshObject& o = object("mechaDrawObject06");
             uint32_t at = indexFileOffset(o) + 2 * 100;
             f[at] = uint8_t(o.vertexCount & 0xFF);
             f[at + 1] = uint8_t(o.vertexCount >> 8);
         }, "mechaDrawObject06: 1 indices reach beyond its 8639 vertices, the first is index 100 (8639)"},
        {"index8", [](std::vector<uint8_t>& f) { f[indexFileOffset(object("overlayDrawObject00")) + 5] = 4; },
         "overlayDrawObject00: 1 indices reach beyond its 4 vertices"},
        {"shared-range", [](std::vector<uint8_t>& f) { f[indexFileOffset(object("tunnelDrawObject12")) + 1] = 0xFF; },
         "tunnelDrawObject12: 1 indices reach beyond"},
        {"keys-out-of-order", [](std::vector<uint8_t>& f) {
             const Curve& c = curve("mecha curve 3");
             // Copying key 4's time into key 5 makes the two equal, so the checker must refuse
             // equal times as well as falling ones.
             putFloat(f, c.keyTimesOffset + 4 * 5, getFloat(f, c.keyTimesOffset + 4 * 4));
         }, "mecha curve 3: key times do not rise at key 5"},
        {"keys-swapped", [](std::vector<uint8_t>& f) {
             const Curve& c = curve("overlay curve 5");
             // After swapping keys 3 and 4, the fault is reported at key 4, the first key whose
             // time is not above the one before it.
             float a = getFloat(f, c.keyTimesOffset + 4 * 3), b = getFloat(f, c.keyTimesOffset + 4 * 4);
             putFloat(f, c.keyTimesOffset + 4 * 3, b);
             putFloat(f, c.keyTimesOffset + 4 * 4, a);
         }, "overlay curve 5: key times do not rise at key 4"},
        {"last-value", [](std::vector<uint8_t>& f) {
             const Curve& c = curve("mecha curve 0");
             // + 4 is the value float of the last key record. nextafter moves it one float step
             // toward zero, -0.5 to -0.49999997, so the checker must compare this value exactly.
             uint32_t at = c.keysOffset + 12 * uint32_t(c.keyCount - 1) + 4;
             putFloat(f, at, std::nextafter(getFloat(f, at), 0.0f));
         }, "mecha curve 0: last key value is -0.49999997"},
        {"first-value", [](std::vector<uint8_t>& f) { putFloat(f, curve("tunnel curve 3").keysOffset + 4, 13.5f); },
         "tunnel curve 3: first key value is 13.5, the scene's value before it is 13"},
        {"first-time", [](std::vector<uint8_t>& f) { putFloat(f, curve("tunnel curve 0").keyTimesOffset, 1.0f / 24); },
         "tunnel curve 0: first key time is 0.0416666679, the scene expects 0.0416666009"},
        {"last-time", [](std::vector<uint8_t>& f) {
             const Curve& c = curve("overlay curve 1");
             // keyTimesOffset + 4 is key 1's time, and the message calls it the last key, so this
             // curve has two keys. 159 falls one short of the expected 160.
             putFloat(f, c.keyTimesOffset + 4, 159.0f);
         }, "overlay curve 1: last key time is 159, the scene expects 160"},
        {"nan-time", [](std::vector<uint8_t>& f) { putFloat(f, curve("overlay curve 2").keyTimesOffset + 8, NAN); },
         "overlay curve 2: key 2 holds a value that is not finite"},
        {"outside-box", [](std::vector<uint8_t>& f) { putFloat(f, vertexFileOffset(object("tunnelDrawObject00")) + 44 * 7, 1.5f); },
         "tunnelDrawObject00: 1 vertices lie outside the object's box, the first is vertex 7"},
        {"nan-vertex", [](std::vector<uint8_t>& f) { putFloat(f, vertexFileOffset(object("roadDrawObject04")) + 20 * 2 + 12, NAN); },
         "roadDrawObject04: 1 vertices hold a value that is not finite, the first is vertex 2"},
        {"parallel-frame", [](std::vector<uint8_t>& f) {
             uint32_t at = vertexFileOffset(object("mechaDrawObject12")) + 36 * 9;
             // The three floats at offset 24 of vertex 9 (36-byte records) take the three at
             // offset 12. The two direction vectors become equal, hence parallel, and no normal
             // follows from them.
             std::memcpy(f.data() + at + 24, f.data() + at + 12, 12); // B := A
         }, "mechaDrawObject12: 1 vertices have direction vectors that give no normal, the first is vertex 9"},
        {"flipped-normals", [](std::vector<uint8_t>& f) {
             // Negating the three floats at offset 12 of the first four 44-byte records turns
             // their normals round. The checker counts 2 triangles whose winding now disagrees
             // with them.
             uint32_t at = vertexFileOffset(object("roadDrawObject05"));
             for (int k = 0; k < 4; ++k)
                 for (int c = 0; c < 3; ++c)
                     putFloat(f, at + 44 * k + 12 + 4 * c, -getFloat(f, at + 44 * k + 12 + 4 * c));
         }, "roadDrawObject05: 2 triangles wind against the normals of their vertices"},
        {"inward-normals", [](std::vector<uint8_t>& f) {
             const MeshObject& o = object("mechaDrawObject15");
             for (int k = 0; k < o.vertexCount; ++k)
                 for (int c = 0; c < 3; ++c) {
                     // Every vertex of mechaDrawObject15 (36-byte records) has its three floats at
                     // offset 12 negated.
                     uint32_t at = vertexFileOffset(o) + 36 * uint32_t(k) + 12 + 4 * uint32_t(c);
                     putFloat(f, at, -getFloat(f, at));
                 }
             // Reverse the winding too, so that only the direction is wrong.
             uint32_t at = indexFileOffset(o);
             // Each triangle is three two-byte indices, six bytes in all; swapping the second and
             // third index reverses its winding.
             for (int t = 0; t < o.indexCount / 3; ++t)
                 for (int b = 0; b < 2; ++b)
                     std::swap(f[at + 6 * t + 2 + b], f[at + 6 * t + 4 + b]);
         }, "mechaDrawObject15: its normals point into the object"},
        {"normal-map", [](std::vector<uint8_t>& f) { f[kImages[17].offset + 3 * 1000 + 2] = 100; },
         "tunneltile_N_00: 1 normals point away from the surface (blue below 128), the first at texel (488, 1)"},
        {"blank-image", [](std::vector<uint8_t>& f) {
             // Every byte of image 3 is set to 0x40, the 64 the message names.
             std::memset(f.data() + kImages[3].offset, 0x40, imageBytes(kImages[3]));
         }, "enviroment_C_00: every texel byte is 64"},
        {"same-overlays", [](std::vector<uint8_t>& f) {
             // Copying image 12 over image 14 makes two overlay pictures identical; the message
             // numbers them 0 and 2 within the overlay set.
             std::memcpy(f.data() + kImages[14].offset, f.data() + kImages[12].offset, imageBytes(kImages[12]));
         }, "overlay.# image 0 and overlay.# image 2 are the same picture"},
        {"mecha-aim", [](std::vector<uint8_t>& f) {
             // Zeroing all three floats of every key except the first and last, on mecha curves 0
             // and 2, bends the camera path. The expected text is only the opening of the
             // checker's camera message, so the reported time is not pinned.
             for (const char* name : {"mecha curve 0", "mecha curve 2"}) {
                 const Curve& c = curve(name);
                 for (int k = 1; k < c.keyCount - 1; ++k)
                     for (int e = 0; e < 3; ++e)
                         putFloat(f, c.keysOffset + 12 * uint32_t(k) + 4 * uint32_t(e), 0.0f);
             }
         }, "mecha camera: at t ="},
        {"tunnel-aim", [](std::vector<uint8_t>& f) {
             // Move the up point's middle key onto the line from the eye to the aim point.
             const Curve& x = curve("tunnel curve 0");
             const Curve& y = curve("tunnel curve 1");
             // k is the fraction along the line from kTunnelEye to kTunnelAim at which z reaches
             // -8.16. values holds that point's x and y.
             float k = (-8.16f - kTunnelEye.z) / (kTunnelAim.z - kTunnelEye.z);
             float values[2] = {kTunnelEye.x + k * (kTunnelAim.x - kTunnelEye.x), kTunnelEye.y + k * (kTunnelAim.y - kTunnelEye.y)};
             const Curve* curves[2] = {&x, &y};
             for (int axis = 0; axis < 2; ++axis) {
                 // keysOffset + 12 is key 1's record: its middle float takes the line's
                 // coordinate, and the floats on either side are zeroed.
                 putFloat(f, curves[axis]->keysOffset + 12, 0.0f);
                 putFloat(f, curves[axis]->keysOffset + 16, values[axis]);
                 putFloat(f, curves[axis]->keysOffset + 20, 0.0f);
             }
         }, "tunnel camera: at t ="},
        {"fade-range", [](std::vector<uint8_t>& f) { putFloat(f, curve("overlay curve 5").keysOffset + 12 * 2 + 4, 2.0f); },
         "overlay curve 5: the fade leaves [-0.0001, 1.0001]"},
        {"zeros", [](std::vector<uint8_t>& f) { std::fill(f.begin(), f.end(), 0); }, "Credits: every texel byte is 0"},
        {"noise", [](std::vector<uint8_t>& f) {
             // A fixed seed makes the noise identical on every run. Each step is a 32-bit linear
             // congruential update, and the byte kept is its top eight bits. The output need only
             // contain an index complaint.
             uint32_t state = 12345;
             for (uint8_t& byte : f) {
                 state = state * 1664525u + 1013904223u;
                 byte = uint8_t(state >> 24);
             }
         }, "indices reach beyond"},
        {"zero-scale", [](std::vector<uint8_t>& f) { putFloat(f, curve("mecha curve 7").keysOffset + 12 * 3 + 4, 0.0f); },
         "mecha curve 7: the scale leaves"},
    };
    // Each mutation starts from a fresh copy of the generated file, so faults never pile up. A row
    // passes only if the checker exits 1 and prints its expected text.
    for (const Mutation& mutation : mutations) {
        std::vector<uint8_t> bytes = generated;
        mutation.apply(bytes);
        ProgramRun result = check(bytes, mutation.name);
        EXPECT_EQ(result.status, 1) << mutation.name << "\n" << result.output;
        EXPECT_NE(result.output.find(mutation.expected), std::string::npos)
            << mutation.name << ": expected \"" << mutation.expected << "\" in:\n" << result.output;
    }
}

// For every object, the first three floats of each vertex record, stepped by recordSize, must span
// exactly the object's box. On each axis, extent and midpoint must match size and center within
// 1e-5 of the box's largest side; a box 10 long gets 1e-4.
TEST_F(DataFileTest, MeshesFillTheirBoxes) {
    for (const MeshObject& o : kMeshObjects) {
        float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
        for (int k = 0; k < o.vertexCount; ++k)
            for (int c = 0; c < 3; ++c) {
                float v = getFloat(generated, vertexFileOffset(o) + uint32_t(o.recordSize * k + 4 * c));
                lo[c] = std::min(lo[c], v);
                hi[c] = std::max(hi[c], v);
            }
        const float size[3] = {o.box.size.x, o.box.size.y, o.box.size.z};
        const float centre[3] = {o.box.center.x, o.box.center.y, o.box.center.z};
        for (int c = 0; c < 3; ++c) {
            float tolerance = 1e-5f * std::max(size[0], std::max(size[1], size[2]));
            EXPECT_NEAR(hi[c] - lo[c], size[c], tolerance) << o.name << " axis " << c;
            EXPECT_NEAR((hi[c] + lo[c]) / 2, centre[c], tolerance) << o.name << " axis " << c;
        }
    }
}

TEST_F(DataFileTest, GreetingBandsAndCreditsHoldText) {
    // Every band of the greetings holds dark letters on white, and nothing
    // crosses into the next band (the sign shows one band at a time).
    const Image& greetings = kImages[1];
    // The greetings image is read one byte per texel, row by row. band is the whole-number eighth
    // of its height, so any rows past 8 * band are never examined.
    int band = greetings.height / 8;
    for (int b = 0; b < 8; ++b) {
        int dark = 0, edgeDark = 0;
        for (int y = b * band; y < (b + 1) * band; ++y)
            for (int x = 0; x < greetings.width; ++x) {
                bool isDark = generated[greetings.offset + uint32_t(y * greetings.width + x)] < 128;
                dark += isDark;
                edgeDark += isDark && (y == b * band || y == (b + 1) * band - 1);
            }
        // A band needs more than 2000 dark texels (below 128) and none on its first or last row.
        EXPECT_GT(dark, 2000) << "band " << b;
        EXPECT_EQ(edgeDark, 0) << "band " << b;
    }
    // Every character of every credit line and greeting name must have a glyph. There must be
    // exactly 8 names, one per band.
    int count = 0;
    const char* const* lines = creditLines(&count);
    for (int k = 0; k < count; ++k)
        for (const char* c = lines[k]; *c; ++c)
            EXPECT_NE(glyphRows(*c), nullptr) << "no glyph for '" << *c << "'";
    const char* const* names = greetingNames(&count);
    EXPECT_EQ(count, 8);
    for (int k = 0; k < count; ++k)
        for (const char* c = names[k]; *c; ++c)
            EXPECT_NE(glyphRows(*c), nullptr) << "no glyph for '" << *c << "'";
}

// The tunnel's eye stands still at radius 9.19 and height 0 while every
// tunnel object turns about the Y axis: in (radius, height) the objects'
// vertices must keep clear of it for every scale and lift their nodes take.
TEST_F(DataFileTest, TunnelEyeStaysClearOfTheMeshes) {
    struct Placement {
        const char* name;
        float radialLo, radialHi;   // world scale of the object's radius
        float heightScale;
        float liftLo, liftHi;       // world translation along Y
    };
    // a is the common factor in the first five rows' scales; the other rows give their values
    // directly.
    const float a = 7.18617f;
    const Placement placements[] = {
        {"tunnelDrawObject00", a, a, a, 0, 0},
        {"tunnelDrawObject02", a * 0.139156f, a * 0.139156f, a * 0.139156f, 0, 0},
        {"tunnelDrawObject01", a * 0.596786f, a * 0.596786f, a * 0.596786f, 0, 0},
        {"tunnelDrawObject08", a * 0.0767717f, a * 0.0767717f, a * 0.0767717f, 0, 0},
        {"tunnelDrawObject03", a * 0.128393f, a * 0.128393f, a * 0.0994027f, 0, 0},
        {"tunnelDrawObject04", 7.96902f, 7.96902f, 7.96902f, 3.23996f, 3.23996f},
        {"tunnelDrawObject05", 7.96902f, 7.96902f, 7.96902f, -3.2559f, -3.2559f},
        {"tunnelDrawObject06", 10.0351f, 10.0351f, 10.0351f, 0, 0},
        {"tunnelDrawObject07", 9.5f, 9.5f, 10, -1, 1},
        {"tunnelDrawObject09", 0.9f, 1.5f, 0.3f, 0, 0},
        {"tunnelDrawObject11", 0.9f, 1.5f, 1.068f, 0, 0},
    };
    // The eye's distance from the Y axis. Its height is taken as 0, the level dy measures against.
    const float eye = std::hypot(kTunnelEye.x, kTunnelEye.z);
    for (const Placement& placement : placements) {
        const MeshObject& o = object(placement.name);
        float nearest = INFINITY;
        for (int k = 0; k < o.vertexCount; ++k) {
            uint32_t at = vertexFileOffset(o) + uint32_t(o.recordSize * k);
            // r is the vertex's distance from the Y axis (x and z at offsets 0 and 8). y is its
            // height at offset 4, times heightScale.
            float r = std::hypot(getFloat(generated, at), getFloat(generated, at + 8));
            float y = getFloat(generated, at + 4) * placement.heightScale;
            // dr is how far the eye radius lies outside [r * radialLo, r * radialHi], and dy is
            // how far height 0 lies outside [y + liftLo, y + liftHi]; each is 0 inside. For
            // tunnelDrawObject07, a vertex at height 0.05 scales to 0.5, and lifts of -1 and 1
            // give [-0.5, 1.5]. dy is then 0, and only dr can keep it clear.
            float dr = std::max({0.0f, r * placement.radialLo - eye, eye - r * placement.radialHi});
            float dy = std::max({0.0f, y + placement.liftLo, -(y + placement.liftHi)});
            nearest = std::min(nearest, std::hypot(dr, dy));
        }
        // The nearest vertex must stay more than 0.3 from the eye in this plane.
        EXPECT_GT(nearest, 0.3f) << placement.name;
    }
}

// The mecha camera ends above the machine's centre, inside the box of the
// dome at the identity: it looks down the dome's shaft.
TEST_F(DataFileTest, MechaCameraEndsInTheDomesShaft) {
    const MeshObject& o = object("mechaDrawObject19");
    // The after values of mecha curves 0, 1 and 2 are the camera's x, y and z once its keys end.
    const Curve* path[3] = {&curve("mecha curve 0"), &curve("mecha curve 1"), &curve("mecha curve 2")};
    float nearest = INFINITY;
    for (int k = 0; k < o.vertexCount; ++k) {
        uint32_t at = vertexFileOffset(o) + uint32_t(o.recordSize * k);
        float d[3];
        for (int c = 0; c < 3; ++c)
            d[c] = getFloat(generated, at + 4 * uint32_t(c)) - path[c]->after;
        nearest = std::min(nearest, std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
    }
    // Every vertex of mechaDrawObject19, untransformed, must lie more than 0.15 from that point.
    EXPECT_GT(nearest, 0.15f);
}

// The tables against the file layout: regions back to back, and the images,
// vertex arrays, index ranges and curves tiling their regions exactly.
TEST(DataFileLayout, TablesTileTheirRegions) {
    // Regions must follow one another from offset 0, with no gap or overlap, and end at
    // kContentSize.
    uint32_t at = 0;
    for (const Region& region : kRegions) {
        EXPECT_EQ(region.offset, at) << region.name;
        at = region.offset + region.size;
    }
    EXPECT_EQ(at, kContentSize);

    // Images lie back to back through the texel region in table order, each taking imageBytes.
    at = kRegions[RegionTexels].offset;
    for (const Image& image : kImages) {
        EXPECT_EQ(image.offset, at) << image.name;
        at += imageBytes(image);
    }
    EXPECT_EQ(at, kRegions[RegionTexels].offset + kRegions[RegionTexels].size);

    struct Span {
        uint32_t begin, end;
        const char* name;
    };
    // One list of byte spans per region, filled from vertex arrays, index ranges and curves.
    std::vector<std::vector<Span>> spans(RegionCount);
    for (const MeshObject& o : kMeshObjects) {
        // An object that shares another's vertices must point at the same array and adds no span,
        // so shared bytes are not counted twice.
        if (o.sharedWith < 0)
            spans[o.vertexRegion].push_back({vertexFileOffset(o), vertexFileOffset(o) + uint32_t(o.vertexCount * o.recordSize), o.name});
        else
            EXPECT_EQ(vertexFileOffset(o), vertexFileOffset(kMeshObjects[o.sharedWith])) << o.name;
        spans[o.indexRegion].push_back({indexFileOffset(o), indexFileOffset(o) + uint32_t(o.indexCount * o.indexWidth), o.name});
        // One-byte indices can address 256 vertices; two-byte ones can address 65536.
        EXPECT_LE(o.vertexCount, o.indexWidth == 1 ? 256 : 65536) << o.name;
    }
    for (const Curve& c : kCurves) {
        // A curve's key times, four bytes per key, are followed directly by its 12-byte key
        // records, and its span covers both.
        EXPECT_EQ(c.keysOffset, c.keyTimesOffset + 4 * uint32_t(c.keyCount)) << c.name;
        spans[c.region].push_back({c.keyTimesOffset, c.keysOffset + 12 * uint32_t(c.keyCount), c.name});
    }
    // Only regions from RegionMechaVertices onward are walked. Sorted by start, each span must
    // begin where the last one ended, and the last must end at the region's end.
    for (int r = RegionMechaVertices; r < RegionCount; ++r) {
        std::vector<Span>& list = spans[size_t(r)];
        std::sort(list.begin(), list.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
        uint32_t next = kRegions[r].offset;
        for (const Span& span : list) {
            EXPECT_EQ(span.begin, next) << kRegions[r].name << ": " << span.name;
            next = span.end;
        }
        EXPECT_EQ(next, kRegions[r].offset + kRegions[r].size) << kRegions[r].name;
    }
}

TEST(DataFileLayout, CurveConstantsAreTheScenesFloats) {
    // The constants are compared as bit patterns, so a literal that rounds to a neighbouring float
    // fails even if it prints the same.
    EXPECT_EQ(bitsFromFloat(kFrame), 0x3D2AAA99u);
    EXPECT_EQ(bitsFromFloat(k41), 0x4226AA99u);
    EXPECT_EQ(bitsFromFloat(k83), 0x42A6AAA6u);
    EXPECT_EQ(bitsFromFloat(curve("overlay curve 4").before), 0x3FEAF3A1u);
    EXPECT_EQ(curve("tunnel curve 1").after, -2.90012f);
    EXPECT_EQ(bitsFromFloat(kOverlayBox0.size.y), 0x25449B93u);
}

// In-process: the checker's verdicts do not depend on the program around it.
TEST(DataFileInProcess, GenerateThenCheck) {
    std::string error;
    // error receives the generator's reason when it fails, and it is shown if the size is wrong.
    std::vector<uint8_t> file = generateDataFile(&error);
    ASSERT_EQ(file.size(), size_t(kContentSize)) << error;
    EXPECT_TRUE(checkDataFile(file.data(), file.size()).empty());
    // Passing only 1000 bytes yields exactly one problem, so a short file is reported alone. The
    // message puts the content at 29310264 bytes, one above the 29310263 the short mutation
    // leaves.
    std::vector<std::string> problems = checkDataFile(file.data(), 1000);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], "the file holds 1000 bytes; the content reads 29310264 (up to 0x1BF3D38)");
}

} // namespace
