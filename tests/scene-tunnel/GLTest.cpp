// The tunnel under real GL (Mesa under the test's own Xvfb), loaded from the
// data file generator's output through vrex::Engine: the class data that
// initClass builds, an instance made by class name, frames drawn through the
// show's scene handle, the render queue over a small arena, and the draw
// objects' binds, arrays, culling and draw calls.
#include "GLTestSupport.h"
#include "SceneSupport.h"
#include "TestSupport.h"

#include "Show.h"
#include "content/DataLayout.h"
#include "content/ProductionContent.h"
#include "content/SceneCommon.h"
#include "content/Shaders.h"
#include "scenes/tunnel/Tunnel.h"

#include <vrex/Display.h>
#include <vrex/Engine.h>
#include <vrex/InlineFile.h>
#include <vrex/Log.h>

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

// The window is 160 by 120, so every projection here uses aspect 160/120 ≈ 1.333, and litFraction
// counts over 19200 pixels.
constexpr int kWidth = 160;
constexpr int kHeight = 120;

// The elements of a vec4 array uniform, one query each.
void getVec4Array(GLuint program, const char* name, int count, float* out) {
    // Queries "name[0]" up to "name[count-1]" one location at a time and writes four floats per
    // element, so out must hold 4 * count floats; "_e" with count 4 fills the 16 floats of a
    // matrix.
    for (int i = 0; i < count; ++i) {
        std::string element = std::string(name) + "[" + std::to_string(i) + "]";
        getUniformfv(program, glGetUniformLocation(program, element.c_str()), out + 4 * i);
    }
}

uintptr_t vertexAttribOffset(GLuint index) {
    // Looked up once and kept in the static. While an array buffer is bound, the returned pointer
    // is a byte offset into that buffer, which is why it is compared against vertex offsets.
    static auto f = glxFunction<PFNGLGETVERTEXATTRIBPOINTERVPROC>("glGetVertexAttribPointerv");
    void* pointer = nullptr;
    f(index, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    return reinterpret_cast<uintptr_t>(pointer);
}

// Primitives the vertex stage emits while `draw` runs.
template <class Draw>
GLuint primitivesOf(Draw draw) {
    // Each entry point is resolved once per instantiation of the template and cached in its
    // static.
    static auto gen = glxFunction<PFNGLGENQUERIESPROC>("glGenQueries");
    static auto begin = glxFunction<PFNGLBEGINQUERYPROC>("glBeginQuery");
    static auto end = glxFunction<PFNGLENDQUERYPROC>("glEndQuery");
    static auto result = glxFunction<PFNGLGETQUERYOBJECTUIVPROC>("glGetQueryObjectuiv");
    static auto destroy = glxFunction<PFNGLDELETEQUERIESPROC>("glDeleteQueries");
    // A fresh query object is made per call and deleted before returning, so no two calls share a
    // count.
    GLuint query = 0, count = 0;
    gen(1, &query);
    begin(GL_PRIMITIVES_GENERATED, query);
    draw();
    end(GL_PRIMITIVES_GENERATED);
    // GL_QUERY_RESULT waits until the count is ready. For GL_TRIANGLES the count is the index
    // count divided by three: 38400 indices give 12800.
    result(query, GL_QUERY_RESULT, &count);
    destroy(1, &query);
    return count;
}

// One window, one engine and the generated data file for the whole program.
struct Shared {
    // Read once so that buffer contents can be compared byte for byte against the file.
    std::string dataPath;
    std::vector<unsigned char> fileBytes;
    // Owns every file, group and instance made here; instances from makeInstance pile up in it
    // across tests.
    std::unique_ptr<vrex::Engine> engine;
    // Index into engine->files returned by loadFile; it stays -1 until SetUp loads the file, and
    // the loading test requires it to be non-negative.
    int file = -1;
};
// Set by the environment's SetUp and cleared in its TearDown; every helper below reads through it.
Shared* shared = nullptr;

class TunnelEnvironment : public SceneEnvironment {
public:
    TunnelEnvironment() : SceneEnvironment("tunnel", kWidth, kHeight) {}
    void SetUp() override {
        SceneEnvironment::SetUp();
        // If the base environment failed fatally, nothing is loaded and shared stays null.
        if (::testing::Test::HasFatalFailure())
            return;
        shared = new Shared;
        shared->dataPath = dataFile();
        shared->fileBytes = readFileBytes(shared->dataPath);
        shared->engine.reset(new vrex::Engine);
        // Loading with productionContent is what makes the tunnel's class data reachable through
        // classData() below.
        shared->file = shared->engine->loadFile(shared->dataPath, &productionContent);
    }
    void TearDown() override {
        if (shared) {
            // The engine is released before shared is deleted and before the base environment's
            // own teardown runs.
            shared->engine.reset();
            delete shared;
            shared = nullptr;
        }
        SceneEnvironment::TearDown();
    }
};

::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new TunnelEnvironment);

int tunnelClassIndex() {
    // 6 is the length of "tunnel" without its terminator; the loading test requires a non-negative
    // index.
    return findClass(productionContent.classes, productionContent.classCount,
                     vrex::StringRef("tunnel", 6));
}

vrex::InlineFile& inlineFile() {
    // A dynamic_cast to a reference throws std::bad_cast if the loaded file is not an InlineFile;
    // shared->file must already be a valid index.
    return dynamic_cast<vrex::InlineFile&>(*shared->engine->files[size_t(shared->file)]);
}

const TunnelClassData& classData() {
    return *static_cast<const TunnelClassData*>(inlineFile().getClassData(tunnelClassIndex()));
}

TunnelInstanceData& instanceData(int instance) {
    // The instance's data block is read with the tunnel's layout; the index must come from
    // createInstance.
    return *static_cast<TunnelInstanceData*>(
        shared->engine->instances[size_t(instance)]->data.data);
}

// An instance of "tunnel" in a group of its own, made by class name.
int makeInstance() {
    vrex::Engine& engine = *shared->engine;
    // Each instance gets a group of its own, which evaluateAt later passes to evaluate.
    int group = engine.createGroup();
    return engine.createInstance(shared->file, vrex::StringRef("tunnel", 6), group);
}

void evaluateAt(int instance, float t) {
    // The time is set first, then the instance's own group is evaluated.
    instanceData(instance).head.time = t;
    shared->engine->evaluate(shared->engine->instances[size_t(instance)]->group);
}

// The view and projection a scene handle builds from the camera.
void cameraMatrices(int instance, Matrix4& view, Matrix4& projection) {
    const CameraBlock& camera = instanceData(instance).head.camera;
    // Both matrices read the camera as last evaluated, so evaluateAt must run before this.
    view = inverseMatrix(camera.worldMatrix);
    projection = cameraProjectionMatrix(camera.projection, float(kWidth) / float(kHeight));
}

// ---- loading ----------------------------------------------------------------

TEST(TunnelGL, InitClassBuildsBuffersCurvesAndPrograms) {
    // Later checks dereference class data and file pointers, so a failed load or a missing class
    // stops the test here.
    ASSERT_GE(shared->file, 0);
    ASSERT_GE(tunnelClassIndex(), 0);
    const TunnelClassData& c = classData();
    // Curve pointers are compared against this base: the curves point straight into the loaded
    // data rather than into copies.
    const unsigned char* fileData = static_cast<const unsigned char*>(inlineFile().fileData.data);

    const uint32_t curveOffsets[4][2] = {
        {29310104, 29310116}, {29310152, 29310164}, {29310200, 29310208}, {29310232, 29310240}};
    // Each of the four curves is checked for its key-time pointer and its key pointer, with
    // offsets taken from the table above.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(reinterpret_cast<const unsigned char*>(c.curves[k].keyTimes),
                  fileData + curveOffsets[k][0]) << "curve " << k;
        EXPECT_EQ(reinterpret_cast<const unsigned char*>(c.curves[k].keys),
                  fileData + curveOffsets[k][1]) << "curve " << k;
    }

    // The two buffers hold their regions of the file.
    struct Region {
        GLenum target;
        GLuint buffer;
        uint32_t offset, size;
    } regions[2] = {{GL_ARRAY_BUFFER, c.vertexBuffer, 0x180B318, 2777184},
                    {GL_ELEMENT_ARRAY_BUFFER, c.indexBuffer, 0x1AB1378, 1321248}};
    // Each buffer must have exactly the region's size and the same bytes as the file at that
    // offset; the offsets index the raw bytes read from disk.
    for (const Region& r : regions) {
        ASSERT_NE(r.buffer, 0u);
        EXPECT_EQ(bufferSize(r.target, r.buffer), GLint(r.size));
        const void* mapped = glMapBuffer(r.target, GL_READ_ONLY);
        ASSERT_NE(mapped, nullptr);
        EXPECT_EQ(std::memcmp(mapped, shared->fileBytes.data() + r.offset, r.size), 0);
        glUnmapBuffer(r.target);
        // Unbinding leaves no buffer on the target for later tests.
        glBindBuffer(r.target, 0);
    }

    // Each program is linked with its attribute locations, keeps its uniform
    // locations and has its samplers on their units.
    for (int m = 0; m < 4; ++m) {
        const ProgramDesc& desc = tunnelPrograms[m];
        const MaterialProgram& p = c.programs[m];
        SCOPED_TRACE(desc.name);
        ASSERT_TRUE(isProgram(p.program));
        GLint linked = 0;
        glGetProgramiv(p.program, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        // Attribute i must sit at location i, in the order of the program's attribute list.
        for (int i = 0; i < desc.attributeCount; ++i)
            EXPECT_EQ(glGetAttribLocation(p.program, desc.attributes[i]), i);
        EXPECT_EQ(p.projectionLocation, glGetUniformLocation(p.program, "_e"));
        EXPECT_EQ(p.materialLocation, glGetUniformLocation(p.program, "_f"));
        EXPECT_EQ(p.objectLocation, glGetUniformLocation(p.program, desc.objectRows));
        EXPECT_NE(p.projectionLocation, -1);
        EXPECT_NE(p.materialLocation, -1);
        EXPECT_NE(p.objectLocation, -1);
        // Sampler uniform k must be set to texture unit k, which is why the bind later puts
        // texture 0 on unit 0.
        for (int unit = 0; unit < desc.samplerCount; ++unit) {
            GLint value = -1;
            getUniformiv(p.program, glGetUniformLocation(p.program, desc.samplers[unit]), &value);
            EXPECT_EQ(value, unit) << desc.samplers[unit];
        }
    }
    // The draw objects' rows follow the programs' row layouts.
    EXPECT_STREQ(tunnelPrograms[0].rowColumns, "XYZXYZXYZT");
    EXPECT_STREQ(tunnelPrograms[1].rowColumns, "XYZTXYZXYZ");
    EXPECT_STREQ(tunnelPrograms[2].rowColumns, "XYZTXYZXYZ");
    EXPECT_STREQ(tunnelPrograms[3].rowColumns, "XYZXYZYZXT");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(TunnelGL, InstanceByNameGetsItsTexturesAndCameraDefaults) {
    int instance = makeInstance();
    ASSERT_GE(instance, 0);
    const TunnelInstanceData& d = instanceData(instance);
    // The instance's head points at the class data the file built, not at a copy.
    EXPECT_EQ(d.head.classData, static_cast<const void*>(&classData()));
    auto texture = [](int resource) {
        return *static_cast<const GLuint*>(inlineFile().getResource(resource));
    };
    // tunneltile C, N, S; enviroment 03, 01; mechObjectA N; then enviroment 02.
    const int resources[6] = {14, 15, 16, 6, 4, 7};
    // Each slot must hold the GL name stored as the listed resource, and that name must be a live
    // texture.
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(d.head.textureSlots[k], texture(resources[k])) << "slot " << k;
        EXPECT_TRUE(glIsTexture(d.head.textureSlots[k]));
    }
    EXPECT_EQ(d.head.lastTextureSlot, texture(5));
    EXPECT_EQ(d.head.camera.visibility, 1);
    EXPECT_EQ(d.head.camera.farClipPlane, 10000.0f);
    EXPECT_EQ(d.head.camera.horizontalFilmAperture, 1.41732f);
    EXPECT_EQ(d.head.camera.verticalFilmAperture, 0.94488f);
    EXPECT_EQ(d.head.camera.nearClipPlane, 0.1f);
    EXPECT_EQ(d.head.camera.focalLength, 0.0f);
    // No evaluation has run yet on a fresh instance, so the count is still zero.
    EXPECT_EQ(d.evaluationCount, 0u);
}

// ---- frames -------------------------------------------------------------------

double litFraction() { return testsupport::litFraction(kWidth, kHeight); }

// Frames through the show's scene handle: the camera sits inside the tunnel,
// so the scene covers much of the picture.
TEST(TunnelGL, DrawsFramesThroughTheSceneHandle) {
    // The handle creates its own "tunnel" instance by name, and all three of its binding indices
    // must resolve.
    vrex::Engine& engine = *shared->engine;
    SceneHandle handle(engine, shared->file, vrex::StringRef("tunnel", 6));
    ASSERT_GE(handle.instance, 0);
    ASSERT_GE(handle.timeBinding, 0);
    ASSERT_GE(handle.projectionBinding, 0);
    ASSERT_GE(handle.worldMatrixBinding, 0);
    // The shared aspect ratio is set to the window's before any frame is drawn.
    aspectRatio = float(kWidth) / float(kHeight);
    const TunnelInstanceData& d = instanceData(handle.instance);
    uint32_t evaluations = 0;
    for (float t : {0.02f, 0.5f, 10.0f, 25.0f, 41.9f}) {
        SCOPED_TRACE("t = " + std::to_string(t));
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        handle.update(t);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(d.head.time, t);
        // Each update evaluates the instance exactly once, so the count grows by one per frame.
        EXPECT_EQ(d.evaluationCount, ++evaluations);
        double lit = litFraction();
        // More than a fifth of the 19200 pixels must be lit, that is, over 3840.
        EXPECT_GT(lit, 0.2) << "lit fraction " << lit;
        // The engine's render leaves its reset state behind.
        EXPECT_EQ(integer(GL_CURRENT_PROGRAM), 0);
        EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
        EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
    }
    // Clearing afterwards must bring the fraction to zero, which shows that litFraction reads the
    // current framebuffer.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    EXPECT_EQ(litFraction(), 0.0);
}

// getBounds through the class row, against the corners of every object's box
// under its world matrix.
TEST(TunnelGL, BoundsOfTheLoadedInstance) {
    int instance = makeInstance();
    evaluateAt(instance, 20.0f);
    const TunnelInstanceData& d = instanceData(instance);
    BoundingBox out;
    // These are sentinel w components: getBounds must fill the xyz of center and size and leave
    // these as set.
    out.centerW = 5.0f;
    out.sizeW = 6.0f;
    shared->engine->instances[size_t(instance)]->classDesc->getBounds(&d, &out);
    // Starting at plus and minus 1e300 lets the first corner set both ends.
    glm::dvec3 lo(1e300), hi(-1e300);
    for (int k = 0; k < 13; ++k) {
        // Objects 9 to 12 share box 9, as they share one vertex range.
        const ObjectBox& box = d.boxes[k <= 8 ? k : 9];
        const Matrix4& w = d.objects[k].world;
        for (int corner = 0; corner < 8; ++corner) {
            // Bits 0, 1 and 2 of corner choose the high or low side along x, y and z; corner 5 is
            // (+x, -y, +z).
            double p[3] = {box.center.x + ((corner & 1) ? 0.5 : -0.5) * box.size.x,
                           box.center.y + ((corner & 2) ? 0.5 : -0.5) * box.size.y,
                           box.center.z + ((corner & 4) ? 0.5 : -0.5) * box.size.z};
            for (int r = 0; r < 3; ++r) {
                // The matrix is column-major: m[r], m[4+r] and m[8+r] are the r-th entries of the
                // basis columns, and m[12+r] is the translation.
                double q = w.m[r] * p[0] + w.m[4 + r] * p[1] + w.m[8 + r] * p[2] + w.m[12 + r];
                lo[r] = std::min(lo[r], q);
                hi[r] = std::max(hi[r], q);
            }
        }
    }
    for (int r = 0; r < 3; ++r) {
        // The instance bounds must be the center and extent of the union of all 13 transformed
        // boxes, within 1e-4.
        EXPECT_NEAR((&out.center.x)[r], (lo[r] + hi[r]) / 2, 1e-4);
        EXPECT_NEAR((&out.size.x)[r], hi[r] - lo[r], 1e-4);
    }
    EXPECT_EQ(out.centerW, 5.0f);
    EXPECT_EQ(out.sizeW, 6.0f);
}

// ---- the render queue ---------------------------------------------------------------

// With n free node slots the first n objects in record order are queued;
// the lists are drawn before render returns, the transparent node stays.
TEST(TunnelGL, QueuesTheFirstObjectsThatFit) {
    int instance = makeInstance();
    evaluateAt(instance, 12.0f);
    TunnelInstanceData& d = instanceData(instance);
    Matrix4 view, projection;
    cameraMatrices(instance, view, projection);

    // Record order: draw function and list (0, 1, 3; -1 for the transparent one).
    const DrawFunc recordDraw[13] = {
        tunnelDrawObject00, tunnelDrawObject02, tunnelDrawObject01, tunnelDrawObject08,
        tunnelDrawObject03, tunnelDrawObject04, tunnelDrawObject05, tunnelDrawObject06,
        tunnelDrawObject07, tunnelDrawObject09, tunnelDrawObject10, tunnelDrawObject11,
        tunnelDrawObject12};
    // The value -1 marks record position 3, object 08, which goes to the transparent chain instead
    // of an opaque list.
    const int recordList[13] = {0, 1, 0, -1, 1, 1, 1, 1, 1, 3, 3, 3, 3};
    // No list uses material 2's unbind, so its entry is null.
    const UnbindFunc listUnbind[4] = {tunnelUnbindMaterial0, tunnelUnbindMaterial1, nullptr,
                                      tunnelUnbindMaterial3};

    // n runs to 14, one past the 13 objects, to cover more free slots than are needed.
    for (int n = 0; n <= 14; ++n) {
        SCOPED_TRACE("free slots " + std::to_string(n));
        // One extra node is allocated so that arena[n] exists even when n is 0.
        std::vector<DrawNode> arena(size_t(n) + 1);
        unsigned char* base = reinterpret_cast<unsigned char*>(arena.data());
        DrawNode* previous = &arena[size_t(n)]; // a node some other class queued
        // The free slots span from base to base plus n nodes; the last arena node lies outside
        // them.
        RenderContext context{base, base + n * sizeof(DrawNode), unbind1Textures2Arrays,
                              previous};
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Render starts from texture unit 0.
        glActiveTexture(GL_TEXTURE0);
        tunnelRender(&d, &view, &projection, 0.0f, &context);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

        std::vector<DrawFunc> want[4];
        UnbindFunc lastUnbind = unbind1Textures2Arrays;
        // Each opaque list gets the first min(n, 13) record entries, each inserted at the front,
        // so every list is in reverse record order. With n = 3, list 0 holds 01 then 00, and list
        // 1 holds 02.
        for (int k = 0; k < std::min(n, 13); ++k)
            if (recordList[k] >= 0)
                want[recordList[k]].insert(want[recordList[k]].begin(), recordDraw[k]);
        // Lists are drawn in the order 0, 1, 3, so the context's unbind ends as that of the last
        // non-empty list; if nothing was queued it stays the one passed in.
        for (int list : {0, 1, 3})
            if (!want[list].empty())
                lastUnbind = listUnbind[list];
        EXPECT_EQ(listOf(d.opaqueList0), want[0]);
        EXPECT_EQ(listOf(d.opaqueList1), want[1]);
        EXPECT_EQ(listOf(d.opaqueList3), want[3]);
        EXPECT_EQ(context.unbind, lastUnbind);
        // The end of the free slots never moves.
        EXPECT_EQ(context.back, base + n * sizeof(DrawNode));
        // From n = 4 the transparent object, at record position 3, takes the first free node:
        // front moves by one node and the node is pushed ahead of the earlier chain.
        if (n >= 4) {
            EXPECT_EQ(context.front, base + sizeof(DrawNode));
            ASSERT_EQ(context.transparent, &arena[0]);
            EXPECT_EQ(arena[0].next, previous);
            EXPECT_EQ(arena[0].draw, tunnelDrawObject08);
        } else {
            // Below four slots the transparent object is never reached, so front and the chain are
            // untouched.
            EXPECT_EQ(context.front, base);
            EXPECT_EQ(context.transparent, previous);
        }
        if (n >= 3) {
            EXPECT_GT(litFraction(), 0.0);
        }
        // The last material's unbind and the program reset return GL to its reset state before the
        // next n.
        context.unbind();
        glUseProgram(0);
    }
}

// ---- draw objects -----------------------------------------------------------------------

struct DrawCase {
    DrawFunc draw;
    // This index selects into c.programs, tunnelPrograms, kMaterialUnbind and the uniform blocks.
    int material;
    // Bytes per vertex: 44 for four arrays, 36 for three.
    int stride;
    // Byte offset of the object's first vertex in the vertex buffer; objects 09 to 12 share one
    // offset.
    uint32_t vertexOffset;
    // Expected primitives are the index count divided by three: 38400 / 3 = 12800 and 123456 / 3 =
    // 41152.
    GLuint triangles;
    // Whether back-face culling must be on during the draw; only object 08 sets it.
    bool culled;
};

const DrawCase kDrawCases[13] = {
    {tunnelDrawObject00, 0, 44, 0, 38400 / 3, false},
    {tunnelDrawObject01, 0, 44, 1235484, 3600 / 3, false},
    {tunnelDrawObject02, 1, 36, 288684, 38400 / 3, false},
    {tunnelDrawObject03, 1, 36, 749484, 38400 / 3, false},
    {tunnelDrawObject04, 1, 36, 1210284, 2100 / 3, false},
    {tunnelDrawObject05, 1, 36, 1222884, 2100 / 3, false},
    {tunnelDrawObject06, 1, 36, 1725456, 2100 / 3, false},
    {tunnelDrawObject07, 1, 36, 1738056, 3300 / 3, false},
    {tunnelDrawObject08, 2, 36, 1264656, 38400 / 3, true},
    {tunnelDrawObject09, 3, 44, 1786656, 123456 / 3, false},
    {tunnelDrawObject10, 3, 44, 1786656, 123456 / 3, false},
    {tunnelDrawObject11, 3, 44, 1786656, 123456 / 3, false},
    {tunnelDrawObject12, 3, 44, 1786656, 123456 / 3, false},
};

// Indexed by material, this table gives both the unbind a draw must return and the other
// material's unbind it is entered with.
const UnbindFunc kMaterialUnbind[4] = {tunnelUnbindMaterial0, tunnelUnbindMaterial1,
                                       tunnelUnbindMaterial2, tunnelUnbindMaterial3};

// Each material's block is a separate member, so a small pointer table picks among them; material
// must be 0 to 3.
const Matrix4& blockView(const TunnelInstanceData& d, int material) {
    const Matrix4* views[4] = {&d.uniforms0.view, &d.uniforms1.view, &d.uniforms2.view,
                               &d.uniforms3.view};
    return *views[material];
}

const Matrix4& blockProjection(const TunnelInstanceData& d, int material) {
    const Matrix4* projections[4] = {&d.uniforms0.projection, &d.uniforms1.projection,
                                     &d.uniforms2.projection, &d.uniforms3.projection};
    return *projections[material];
}

GLuint blockTexture0(const TunnelInstanceData& d, int material) {
    const GLuint textures[4] = {d.uniforms0.textures[0], d.uniforms1.textures[0],
                                d.uniforms2.textures[0], d.uniforms3.textures[0]};
    return textures[material];
}

// A render with no free node: it writes the uniform blocks and queues nothing.
void renderBlocksOnly(TunnelInstanceData& d, const Matrix4& view, const Matrix4& projection) {
    // One node of storage, aligned for a DrawNode.
    alignas(16) unsigned char arena[sizeof(DrawNode)];
    // Front equals back, so there is no free slot: render writes the four uniform blocks but
    // cannot queue any object.
    RenderContext full{arena, arena, unbind1Textures2Arrays, nullptr};
    tunnelRender(&d, &view, &projection, 0.0f, &full);
}

// Every draw object, entered with another material bound: it unbinds that,
// binds its own, uploads its rows, points the arrays at its vertices, culls as
// its object wants and draws its index range.
TEST(TunnelGL, DrawObjectsBindUploadAndDraw) {
    int instance = makeInstance();
    evaluateAt(instance, 30.0f);
    TunnelInstanceData& d = instanceData(instance);
    const TunnelClassData& c = classData();
    Matrix4 view, projection;
    cameraMatrices(instance, view, projection);
    renderBlocksOnly(d, view, projection);

    // Object 9's world is combined with an extra offset and rotation, so the rows cannot match any
    // object's own matrix by chance.
    const Matrix4 world = multiplyMatrices(d.objects[9].world,
                                           matrixFromTranslationRotation(
                                               {0.5f, -0.25f, 1.0f},
                                               quaternionFromEuler({0.3f, 0.2f, 0.1f})));
    for (const DrawCase& k : kDrawCases) {
        const MaterialProgram& p = c.programs[k.material];
        const ProgramDesc& desc = tunnelPrograms[k.material];
        SCOPED_TRACE(std::string("material ") + std::to_string(k.material) + " vertices at " +
                     std::to_string(k.vertexOffset));
        // The node carries the instance and this world, and the draw reads both.
        DrawNode node{nullptr, 0.0f, k.draw, &d, world};
        // Entered with another tunnel material current; material 1 and 2 share
        // an unbind body and still each bind their own.
        glUseProgram(0);
        // This takes the next material round the four, so material 3 is entered with material 0's
        // unbind.
        UnbindFunc other = kMaterialUnbind[(k.material + 1) % 4];
        UnbindFunc result = nullptr;
        // The draw runs inside the primitives query, so the count covers only its own draw call.
        GLuint triangles = primitivesOf([&] { result = k.draw(&node, other); });
        EXPECT_EQ(result, kMaterialUnbind[k.material]);
        EXPECT_EQ(triangles, k.triangles);
        EXPECT_EQ(integer(GL_CURRENT_PROGRAM), GLint(p.program));
        EXPECT_EQ(integer(GL_ARRAY_BUFFER_BINDING), GLint(c.vertexBuffer));
        EXPECT_EQ(integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), GLint(c.indexBuffer));
        EXPECT_EQ(bool(glIsEnabled(GL_CULL_FACE)), k.culled);
        if (k.culled) {
            EXPECT_EQ(integer(GL_CULL_FACE_MODE), GL_BACK);
        }

        // The arrays: position at 1, vector A at 0, vector B at 2, uv at 3.
        const int arrays = k.stride == 44 ? 4 : 3;
        // Offsets are listed by attribute index: 0 at +12, 1 at +0, 2 at +24 and 3 at +36. For
        // object 01 at 1235484, attribute 0 is at 1235496.
        const uint32_t offsets[4] = {k.vertexOffset + 12, k.vertexOffset, k.vertexOffset + 24,
                                     k.vertexOffset + 36};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE("array " + std::to_string(i));
            // Arrays past the object's count must be disabled, so a three-array object drawn after
            // a four-array one must turn array 3 off.
            EXPECT_EQ(vertexAttrib(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_ENABLED), GLint(i < arrays));
            if (i >= arrays)
                continue;
            EXPECT_EQ(vertexAttrib(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_STRIDE), k.stride);
            EXPECT_EQ(vertexAttrib(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_SIZE), i == 3 ? 2 : 3);
            EXPECT_EQ(vertexAttrib(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_TYPE), GL_FLOAT);
            EXPECT_EQ(vertexAttribOffset(GLuint(i)), offsets[i]);
        }

        // Projection from the block; texture 0 on unit 0.
        float e[16];
        getVec4Array(p.program, "_e", 4, e);
        // The uploaded projection must match the block's projection exactly, compared as bytes.
        EXPECT_EQ(std::memcmp(e, blockProjection(d, k.material).m, sizeof(e)), 0);
        glActiveTexture(GL_TEXTURE0);
        EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), GLint(blockTexture0(d, k.material)));
        // The unbind expects the bind's last unit active.
        const int textureCount[4] = {3, 1, 1, 2};
        glActiveTexture(GLenum(GL_TEXTURE0 + textureCount[k.material] - 1));

        // Rows: the columns of view x world the program asks for.
        Matrix4 mv = multiplyMatrices(blockView(d, k.material), world);
        for (int row = 0; desc.rowColumns[row]; ++row) {
            char column = desc.rowColumns[row];
            // 'X' gives column 0, and so on; any other letter, here 'T', gives column 3.
            int col = column == 'X' ? 0 : column == 'Y' ? 1 : column == 'Z' ? 2 : 3;
            std::string name = std::string(desc.objectRows) + "[" + std::to_string(row) + "]";
            float v[4];
            getUniformfv(p.program, glGetUniformLocation(p.program, name.c_str()), v);
            // Only the xyz of each row are compared, against m[4*col+i] of the column-major
            // product.
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(v[i], mv.m[4 * col + i]) << name << " holds column " << column;
        }
        // The returned unbind releases this material before the next case begins.
        result();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    glUseProgram(0);
    // Culling is left off after the loop.
    glDisable(GL_CULL_FACE);
}

// Entered with its own material current, a draw object makes no bind (its
// block's new projection is not uploaded) and still uploads its rows.
TEST(TunnelGL, DrawObjectSkipsTheBindOfItsOwnMaterial) {
    int instance = makeInstance();
    evaluateAt(instance, 5.0f);
    TunnelInstanceData& d = instanceData(instance);
    const TunnelClassData& c = classData();
    Matrix4 view, projection;
    cameraMatrices(instance, view, projection);
    renderBlocksOnly(d, view, projection);

    // Material 3 is made current by hand, as if an earlier draw had bound it.
    tunnelBindMaterial3(&d);
    const Matrix4 bound = d.uniforms3.projection;
    // The block is overwritten after the bind, so if the draw binds again, _e will read 2.0.
    for (float& e : d.uniforms3.projection.m)
        e = 2.0f;
    DrawNode node{nullptr, 0.0f, tunnelDrawObject10, &d, d.objects[10].world};
    // Given material 3's own unbind, the draw skips the bind and returns that same function.
    EXPECT_EQ(tunnelDrawObject10(&node, tunnelUnbindMaterial3), tunnelUnbindMaterial3);
    const MaterialProgram& p = c.programs[3];
    float e[16];
    getVec4Array(p.program, "_e", 4, e);
    // _e still holds the projection uploaded by the bind made by hand.
    EXPECT_EQ(std::memcmp(e, bound.m, sizeof(e)), 0);
    Matrix4 mv = multiplyMatrices(d.uniforms3.view, d.objects[10].world);
    float row9[4];
    // Row 9 of "XYZXYZYZXT" is 'T', so it holds the translation column, m[12] to m[14] of view
    // times world.
    getUniformfv(p.program, glGetUniformLocation(p.program, "_i[9]"), row9);
    EXPECT_EQ(row9[0], mv.m[12]);
    EXPECT_EQ(row9[1], mv.m[13]);
    EXPECT_EQ(row9[2], mv.m[14]);

    // Another material's function in hand: the bind comes back.
    EXPECT_EQ(tunnelDrawObject10(&node, tunnelUnbindMaterial0), tunnelUnbindMaterial3);
    getVec4Array(p.program, "_e", 4, e);
    EXPECT_EQ(e[0], 2.0f);
    // Material 3's unbind is left to the caller; afterwards unit 0 is active again.
    tunnelUnbindMaterial3();
    glUseProgram(0);
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
