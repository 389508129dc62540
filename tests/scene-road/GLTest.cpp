// The road under real GL (Mesa under the test's own Xvfb), from a data file
// written by the project's generator: the class data that loading builds, the
// scene evaluated and rendered through vrex::Engine as the show does it, the
// draw functions' binds, rows and bind skipping, the opaque lists of a full
// and a one-node arena, the sign on the transparent list, the bounds, and the
// release of the class's GL objects.
#include "RoadReference.h"

#include "GLTestSupport.h"
#include "SceneSupport.h"
#include "TestSupport.h"

#include "content/DataLayout.h"
#include "content/ProductionContent.h"
#include "content/Shaders.h"
#include "scenes/road/Road.h"

#include <vrex/Display.h>
#include <vrex/Engine.h>
#include <vrex/InlineFile.h>
#include <vrex/Log.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

// The surface is 168 by 120 pixels, so every projection below is built for an aspect of 1.4 and
// each read frame holds 168 * 120 * 4 = 80640 RGBA bytes.
constexpr int kWidth = 168;
constexpr int kHeight = 120;

// Reads the first count elements of the uniform array name, four floats each, so element i lands
// at offset 4i; for "_h" with 10 rows that is 40 floats, and row 1's z sits at index 6.
std::vector<float> uniformFloats(GLuint program, const char* name, int count) {
    std::vector<float> values(size_t(4 * count));
    // Array elements have their own locations.
    for (int i = 0; i < count; ++i) {
        std::string element = std::string(name) + "[" + std::to_string(i) + "]";
        getUniformfv(program, glGetUniformLocation(program, element.c_str()), &values[size_t(4 * i)]);
    }
    return values;
}

// Tells whether generic vertex attribute index has its array enabled; the tests check indices 0 to
// 3 after each draw or render.
GLint arrayEnabled(GLuint index) { return vertexAttrib(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED); }

// Log lines captured during loading; SetUp clears them so each test sees only the messages of its
// own load.
std::vector<std::string>& logged = capturedLog();

// Registered with gtest as "road" at this size, so its set-up runs before any test in this file.
SceneEnvironment* const environment = static_cast<SceneEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new SceneEnvironment("road", kWidth, kHeight)));
const std::string& dataFile = environment->dataFile();

double litFraction() { return testsupport::litFraction(kWidth, kHeight); }

std::vector<unsigned char> frame() { return readPixelsRGBA(kWidth, kHeight); }

// The engine with the data file loaded and one road instance in its group,
// bound as the show binds its scenes.
class RoadGL : public ::testing::Test, protected SceneFixture {
protected:
    // The class data is slot 2 of the loaded file, the same class that
    // productionContent.classes[2] describes in the bounds test.
    void SetUp() override {
        logged.clear();
        ASSERT_TRUE(loadScene(dataFile, &productionContent, "road"));
        classData = static_cast<RoadClassData*>(file->getClassData(2));
        d = static_cast<RoadInstanceData*>(instanceData());
        // Drains every queued GL error so each later glGetError check sees only what the test
        // itself caused.
        while (glGetError() != GL_NO_ERROR) {
        }
    }

    // One scene update as the show makes it, into a cleared frame.
    void update(float t) {
        // view and projection are kept in the fixture so the direct draw calls and re-renders that
        // follow use the matrices of this update's time.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        *static_cast<float*>(engine.attributeBindings[size_t(timeBinding)].value) = t;
        engine.evaluate(group);
        projection = engine.getProjectionMatrix(projectionBinding,
                                                float(kWidth) / float(kHeight));
        view = inverseMatrix(engine.getMatrix(worldBinding));
        engine.render(group, view, projection, 0.0f);
    }

    // Maps road object k through kRoadObjectRecord to its record in the instance's records.
    const ObjectState& object(int k) const { return d->records[kRoadObjectRecord[k]]; }

    // Builds a node the way the render queues one, with the instance and the object's world
    // matrix; draw and next stay zero because tests call draw functions directly.
    DrawNode nodeFor(int k) const {
        DrawNode node{};
        node.instanceData = d;
        node.world = object(k).world;
        return node;
    }

    RoadClassData* classData = nullptr;
    RoadInstanceData* d = nullptr;
    Matrix4 view{}, projection{};
};

// Streaming logged.front() runs only on failure, that is only when the log is not empty.
TEST_F(RoadGL, LoadingBuildsBuffersAndProgramsFromTheFile) {
    EXPECT_TRUE(logged.empty()) << "a road program failed to compile: " << logged.front();
    std::vector<unsigned char> bytes = readFileBytes(dataFile);
    ASSERT_GE(bytes.size(), size_t(layout::kDataFileSize));
    std::vector<unsigned char> vertices = bufferBytes(GL_ARRAY_BUFFER, classData->vertexBuffer);
    std::vector<unsigned char> indices =
        bufferBytes(GL_ELEMENT_ARRAY_BUFFER, classData->indexBuffer);
    // 32844 index bytes are four segments of 4104 shorts (4 * 8208 = 32832) plus six byte indices
    // each for the quad and the sign; the index data starts right after the vertices, at 25127740
    // + 51088 = 25178828.
    ASSERT_EQ(vertices.size(), 51088u);
    ASSERT_EQ(indices.size(), 32844u);
    EXPECT_TRUE(std::equal(vertices.begin(), vertices.end(), bytes.begin() + 25127740));
    EXPECT_TRUE(std::equal(indices.begin(), indices.end(), bytes.begin() + 25178828));

    // For each of the three materials: the program linked, its three cached locations match "_e",
    // "_f" and "_h" and exist, sampler "_g" reads unit 0, and each attribute sits at the index of
    // its place in the list.
    for (int m = 0; m < 3; ++m) {
        SCOPED_TRACE(roadPrograms[m].name);
        const MaterialProgram& p = classData->programs[m];
        ASSERT_TRUE(isProgram(p.program));
        EXPECT_EQ(programInt(p.program, GL_LINK_STATUS), GL_TRUE);
        EXPECT_EQ(p.projectionLocation, glGetUniformLocation(p.program, "_e"));
        EXPECT_EQ(p.materialLocation, glGetUniformLocation(p.program, "_f"));
        EXPECT_EQ(p.objectLocation, glGetUniformLocation(p.program, "_h"));
        EXPECT_GE(p.projectionLocation, 0);
        EXPECT_GE(p.materialLocation, 0);
        EXPECT_GE(p.objectLocation, 0);
        EXPECT_EQ(uniformInt(p.program, "_g"), 0);
        for (int i = 0; i < roadPrograms[m].attributeCount; ++i) {
            // Static, so the GL entry point is looked up on the first iteration only.
            static auto location =
                glxFunction<PFNGLGETATTRIBLOCATIONPROC>("glGetAttribLocation");
            EXPECT_EQ(location(p.program, roadPrograms[m].attributes[i]), i)
                << roadPrograms[m].attributes[i];
        }
    }
    // The instance's slots hold the linked texture names.
    for (GLuint slot : d->head.textureSlots)
        EXPECT_TRUE(glIsTexture(slot));
    EXPECT_NE(d->head.textureSlots[0], d->head.textureSlots[1]);
    EXPECT_NE(d->head.textureSlots[1], d->head.textureSlots[2]);
    // Loading leaves no program current.
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), 0);
}

// After each render no program is current, unit 0 is active and attributes 0 to 3 are disabled;
// evaluationCount equals the number of updates.
TEST_F(RoadGL, UpdatesThroughTheEngineDrawTheRoad) {
    for (float t : {0.1f, 5.2f, 12.0f, 24.7f, 40.9f}) {
        SCOPED_TRACE(t);
        update(t);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        // The road fills the lower part of the picture at least.
        EXPECT_GT(litFraction(), 0.2);
        EXPECT_EQ(integer(GL_CURRENT_PROGRAM), 0);
        EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
        for (GLuint i = 0; i < 4; ++i)
            EXPECT_EQ(arrayEnabled(i), GL_FALSE) << i;
    }
    EXPECT_EQ(d->evaluationCount, 5u);
}

// Opaque nodes are taken from the arena's end downward, object 0 first at end minus one node and
// object 3 at end minus four, and each is pushed on its list's head, so list 0 runs 3, 2, 1, 0;
// the quad is the fifth node down, and the sign's node is taken from the front.
TEST_F(RoadGL, OpaqueNodesComeFromTheBackAndTheSignFromTheFront) {
    update(3.0f);
    unsigned char* start = static_cast<unsigned char*>(engine.arena.data);
    unsigned char* end = start + engine.arena.size;
    // Objects 0 to 3 queued downward from the end, then object 4: the lists hold
    // them in reverse.
    const DrawFunc segments[4] = {roadDrawObject00, roadDrawObject01, roadDrawObject02,
                                  roadDrawObject03};
    DrawNode* node = d->opaqueList0;
    for (int k = 3; k >= 0; --k) {
        SCOPED_TRACE(k);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(reinterpret_cast<unsigned char*>(node),
                  end - size_t(k + 1) * sizeof(DrawNode));
        EXPECT_EQ(node->draw, segments[k]);
        EXPECT_EQ(node->instanceData, d);
        EXPECT_EQ(std::memcmp(&node->world, &object(k).world, sizeof(Matrix4)), 0);
        node = node->next;
    }
    EXPECT_EQ(node, nullptr);
    DrawNode* quad = d->opaqueList1;
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(quad), end - 5 * sizeof(DrawNode));
    EXPECT_EQ(quad->draw, roadDrawObject04);
    EXPECT_EQ(quad->next, nullptr);
    // The one transparent node sits at the front.
    DrawNode* sign = reinterpret_cast<DrawNode*>(start);
    EXPECT_EQ(sign->draw, roadDrawObject05);
    EXPECT_EQ(sign->next, nullptr);
    EXPECT_EQ(std::memcmp(&sign->world, &object(5).world, sizeof(Matrix4)), 0);
}

// Front and back are one node apart, so the first segment takes the only node (its address equals
// front, which itself stays put) and no later object gets one.
TEST_F(RoadGL, ArenaWithOneFreeNodeDrawsOnlyTheFirstSegment) {
    update(3.0f);  // fills the uniform blocks
    vrex::AlignedBuffer arena(int(sizeof(DrawNode)));
    RenderContext context;
    context.front = static_cast<unsigned char*>(arena.data);
    context.back = context.front + sizeof(DrawNode);
    context.unbind = unbind1Textures2Arrays;
    context.transparent = nullptr;
    glActiveTexture(GL_TEXTURE0);
    roadRender(d, &view, &projection, 0.0f, &context);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The render drew with material 0 and left it bound, handing its unbind back through the
    // context; the test runs it and clears the program at the end.
    EXPECT_EQ(context.unbind, roadUnbindMaterial0);
    EXPECT_EQ(context.transparent, nullptr);
    EXPECT_EQ(context.front, static_cast<unsigned char*>(arena.data));
    DrawNode* list0 = head(d->opaqueList0);
    ASSERT_NE(list0, nullptr);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(list0), static_cast<unsigned char*>(arena.data));
    EXPECT_EQ(list0->draw, roadDrawObject00);
    EXPECT_EQ(list0->next, nullptr);
    EXPECT_EQ(head(d->opaqueList1), nullptr);
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), GLint(classData->programs[0].program));
    context.unbind();
    glUseProgram(0);
}

// Each draw receives the previous draw's unbind, so draws 2 and 3 start by releasing the material
// before them; the last returned unbind is run after the loop.
TEST_F(RoadGL, DrawFunctionsBindTheirMaterialAndUploadTheirRows) {
    update(7.7f);
    struct Case {
        DrawFunc draw;
        int object;
        int material;
        UnbindFunc unbind;
        const char* rows;
        int rowCount;
        int arrays;
        GLuint texture;
        // swapped means "_e" element 0 holds projection column 1 and element 1 holds column 0.
        const int* columns;  // the projection's columns in "_e" order
    };
    static const int straight[4] = {0, 1, 2, 3};
    static const int swapped[4] = {1, 0, 2, 3};
    // Letters name which column of view x world a "_h" row holds: material 0's row 0 is column Z
    // and row 1 the translation T; arrays is how many of attributes 0 to 3 stay enabled (3, 2, 4).
    const Case cases[] = {
        {roadDrawObject02, 2, 0, roadUnbindMaterial0, "ZTYZXXYZXY", 10, 3, d->head.textureSlots[0],
         straight},
        {roadDrawObject04, 4, 1, roadUnbindMaterial1, "XTYZ", 4, 2, d->head.textureSlots[2],
         straight},
        {roadDrawObject05, 5, 2, roadUnbindMaterial2, "XYZTXYZXYZ", 10, 4, d->head.textureSlots[1],
         swapped},
    };
    UnbindFunc current = unbind1Textures2Arrays;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.material);
        DrawNode node = nodeFor(c.object);
        UnbindFunc next = c.draw(&node, current);
        EXPECT_EQ(next, c.unbind);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        GLuint program = classData->programs[c.material].program;
        EXPECT_EQ(integer(GL_CURRENT_PROGRAM), GLint(program));
        EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), GLint(c.texture));
        EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
        for (GLuint i = 0; i < 4; ++i)
            EXPECT_EQ(arrayEnabled(i), i < GLuint(c.arrays) ? GL_TRUE : GL_FALSE) << i;
        // Rows: columns of view x world, from GLM.
        glm::dmat4 mv = roadref::toGlm(view) * roadref::toGlm(node.world);
        std::vector<float> rows = uniformFloats(program, "_h", c.rowCount);
        for (int r = 0; r < c.rowCount; ++r) {
            // Any letter other than X, Y or Z selects column 3, the translation.
            int column = c.rows[r] == 'X' ? 0 : c.rows[r] == 'Y' ? 1 : c.rows[r] == 'Z' ? 2 : 3;
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(rows[size_t(4 * r + i)], mv[column][i], 1e-5) << "row " << r;
        }
        std::vector<float> e = uniformFloats(program, "_e", 4);
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(e[size_t(4 * k + i)], projection.m[4 * c.columns[k] + i]) << k;
        current = next;
    }
    current();
}

// A draw whose material is already bound returns the same unbind and leaves the texture binding
// alone, yet still uploads its own rows.
TEST_F(RoadGL, DrawOfTheBoundMaterialSkipsTheBind) {
    update(3.0f);
    DrawNode first = nodeFor(0);
    UnbindFunc current = roadDrawObject00(&first, unbind1Textures2Arrays);
    // Anything a bind would restore stays as the test leaves it.
    glBindTexture(GL_TEXTURE_2D, 0);
    DrawNode second = nodeFor(1);
    EXPECT_EQ(roadDrawObject01(&second, current), roadUnbindMaterial0);
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), 0);
    // The rows are still the second segment's.
    glm::dmat4 mv = roadref::toGlm(view) * roadref::toGlm(second.world);
    std::vector<float> rows = uniformFloats(classData->programs[0].program, "_h", 10);
    EXPECT_NEAR(rows[4 * 1 + 2], mv[3][2], 1e-5);  // row 1 holds the translation
    // The quad's material differs: its draw binds it.
    DrawNode quad = nodeFor(4);
    EXPECT_EQ(roadDrawObject04(&quad, roadUnbindMaterial0), roadUnbindMaterial1);
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), GLint(classData->programs[1].program));
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), GLint(d->head.textureSlots[2]));
    // Material 0 enables three arrays and the quad's material two, so attribute 2 off shows the
    // previous unbind ran.
    EXPECT_EQ(arrayEnabled(2), GL_FALSE);  // material 0's unbind ran first
    roadUnbindMaterial1();
    glUseProgram(0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Renders twice without evaluating, the second time with the sign's record hidden, and counts
// pixels whose RGB differ, ignoring alpha.
TEST_F(RoadGL, SignIsDrawnFromTheTransparentList) {
    // At 3 s the sign lies on the road's left half, below the camera.
    update(3.0f);
    std::vector<unsigned char> with = frame();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    d->records[kRoadObjectRecord[5]].visible = 0;
    // The same view and projection are reused so the sign's visibility is the only change between
    // the frames.
    engine.render(group, view, projection, 0.0f);
    std::vector<unsigned char> without = frame();
    size_t differing = 0;
    for (size_t i = 0; i < with.size(); i += 4)
        if (with[i] != without[i] || with[i + 1] != without[i + 1] ||
            with[i + 2] != without[i + 2])
            ++differing;
    EXPECT_GT(differing, 20u) << "the sign left no mark";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The expected box is the union of each object's local box carried by its reference transform at t
// = 22.2 (the four segments share one local box); center is the middle of the union and size its
// extent, both compared per axis within 1e-4.
TEST_F(RoadGL, BoundsOfTheEngineInstance) {
    update(22.2f);
    BoundingBox out;
    productionContent.classes[2].getBounds(d, &out);
    roadref::Bounds expected;
    const glm::dvec3 centers[3] = {{2.98023e-08, 0.0204024, 0}, {0, 0, 0}, {0, 0, 0}};
    const glm::dvec3 sizes[3] = {{1.04073, 0.34818, 1}, {4, 8.88178e-16, 4}, {0.5, 4.44089e-16, 2}};
    for (int k = 0; k < 4; ++k)
        expected.add(roadref::segment(22.2, k), centers[0], sizes[0]);
    expected.add(roadref::quad(22.2), centers[1], sizes[1]);
    expected.add(roadref::sign(22.2), centers[2], sizes[2]);
    glm::dvec3 center = (expected.lo + expected.hi) * 0.5;
    glm::dvec3 size = expected.hi - expected.lo;
    for (int i = 0; i < 3; ++i) {
        // x, y and z are read as three consecutive floats starting at x.
        EXPECT_NEAR((&out.center.x)[i], center[i], 1e-4) << i;
        EXPECT_NEAR((&out.size.x)[i], size[i], 1e-4) << i;
    }
}

// The names are copied before engine.clear(), which releases the content; afterwards none of the
// two buffers or three programs is a GL object.
TEST_F(RoadGL, ReleasingTheContentDeletesBuffersAndPrograms) {
    update(1.0f);
    GLuint buffers[2] = {classData->vertexBuffer, classData->indexBuffer};
    GLuint programs[3] = {classData->programs[0].program, classData->programs[1].program,
                          classData->programs[2].program};
    engine.clear();
    for (GLuint b : buffers)
        EXPECT_FALSE(isBuffer(b)) << b;
    for (GLuint p : programs)
        EXPECT_FALSE(isProgram(p)) << p;
}

} // namespace
