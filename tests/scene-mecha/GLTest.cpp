// The mecha under real GL (Mesa under the test's own Xvfb), from a data file
// written by the project's generator: the class data that loading builds, the
// scene evaluated and rendered through vrex::Engine, the draw functions'
// material binds and culling, the opaque lists of a full and a short arena,
// and the release of the class's GL objects.
#include "MechaFixture.h"

#include "GLTestSupport.h"
#include "SceneSupport.h"
#include "TestSupport.h"

#include "content/DataLayout.h"
#include "content/ProductionContent.h"
#include "content/Shaders.h"

#include <vrex/Display.h>
#include <vrex/Engine.h>
#include <vrex/InlineFile.h>
#include <vrex/Log.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace mechatest;
using namespace testsupport;

namespace {

// Width and height in pixels of the test's window; EvaluatesAndRendersThroughTheEngine uses both
// to count lit pixels and to set its threshold.
constexpr int kSize = 160;

// x of the first "_e" vector as the program holds it.
float projectionElement0(GLuint program, GLint location) {
    // Zeroed first, so a read that fills nothing leaves 0 rather than stack garbage.
    float v[4] = {};
    getUniformfv(program, location, v);
    return v[0];
}

// Shared log capture: SetUp clears it before each fixture test, and LoadingBuildsTheClassData
// expects it to stay empty.
std::vector<std::string>& logged = capturedLog();

// Registered at namespace scope, so Google Test owns the environment and sets it up before any
// test runs; every test here reads the data file it names.
SceneEnvironment* const environment = static_cast<SceneEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new SceneEnvironment("mecha", kSize, kSize)));
// Bound once for the whole program; both the fixture and MechaRelease load from this path.
const std::string& dataFile = environment->dataFile();

// The engine with the data file loaded and one mecha instance in its group.
class MechaGL : public ::testing::Test, protected SceneFixture {
protected:
    // Each test starts from a freshly loaded scene. If loading fails, the assertion ends SetUp
    // before classData or d are read.
    void SetUp() override {
        logged.clear();
        ASSERT_TRUE(loadScene(dataFile, &productionContent, "mecha"));
        // Class data of the file's first class, which LayoutTest checks is the mecha's row (index
        // 0).
        classData = static_cast<MechaClassData*>(file->getClassData(0));
        d = static_cast<MechaInstanceData*>(instanceData());
    }

    // One scene update as the show makes it.
    void update(float t) {
        *static_cast<float*>(engine.attributeBindings[size_t(timeBinding)].value) = t;
        // Evaluation comes before the camera matrices are read, so the projection and view reflect
        // the time just written.
        engine.evaluate(group);
        Matrix4 projection = engine.getProjectionMatrix(projectionBinding, 1.0f);
        // The view is the inverse of the world binding's matrix, so the render sees the camera's
        // world transform undone.
        Matrix4 view = inverseMatrix(engine.getMatrix(worldBinding));
        engine.render(group, view, projection, 0.0f);
    }

    // One update, so that the draw functions find valid uniform blocks.
    void prepareBlocks(float t) { update(t); }

    // Builds the node a draw function receives when called directly, bypassing the render's
    // queueing. It carries the fixture's instance and the world of the object record given.
    DrawNode nodeFor(int record) {
        DrawNode node{};
        node.instanceData = d;
        node.world = d->objects[record].world;
        return node;
    }

    // Both pointers are filled by SetUp and point into state owned by the loaded scene.
    MechaClassData* classData = nullptr;
    MechaInstanceData* d = nullptr;
};

// Maps a material index to its linked program. The default branch serves material 7 and any index
// outside 0 to 6.
GLuint programOf(const MechaClassData* c, int m) {
    switch (m) {
    case 0: return c->program0.program;
    case 1: return c->program1.program;
    case 2: return c->program2.program;
    case 3: return c->program3.program;
    case 4: return c->program4.program;
    case 5: return c->program5.program;
    case 6: return c->program6.program;
    default: return c->program7.program;
    }
}

TEST_F(MechaGL, LoadingBuildsTheClassData) {
    // Start of the loaded file's data; the curve checks below compare pointers against offsets
    // from it.
    const unsigned char* base = static_cast<const unsigned char*>(file->fileData.data);
    // Offsets into the data file. Pointer equality proves that loading points each of the nine
    // curves into the file data at these places.
    const uint32_t keyTimes[9] = {0x17F6440, 0x17F6490, 0x17F64E0, 0x17F6530, 0x17F65E0,
                                  0x17F6690, 0x17F6740, 0x17F67C0, 0x17F6840};
    const uint32_t keys[9] = {0x17F6454, 0x17F64A4, 0x17F64F4, 0x17F655C, 0x17F660C,
                              0x17F66BC, 0x17F6760, 0x17F67E0, 0x17F6860};
    for (int c = 0; c < 9; ++c) {
        EXPECT_EQ(reinterpret_cast<const unsigned char*>(classData->curves[c].keyTimes),
                  base + keyTimes[c])
            << "curve " << c;
        EXPECT_EQ(reinterpret_cast<const unsigned char*>(classData->curves[c].keys),
                  base + keys[c])
            << "curve " << c;
    }

    // The raw file, read separately, is the reference for what the GL buffers must contain.
    std::vector<unsigned char> bytes = readFileBytes(dataFile);
    ASSERT_GE(bytes.size(), size_t(layout::kDataFileSize));
    ASSERT_TRUE(isBuffer(classData->vertexBuffer));
    ASSERT_TRUE(isBuffer(classData->indexBuffer));
    // Sizes in bytes of the two buffers. Each must equal the byte run read back below, so a
    // mismatch shows up before the content comparison.
    EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, classData->vertexBuffer), 3910804);
    EXPECT_EQ(bufferSize(GL_ELEMENT_ARRAY_BUFFER, classData->indexBuffer), 1640364);
    std::vector<unsigned char> vertices =
        bufferBytes(GL_ARRAY_BUFFER, classData->vertexBuffer, 3910804);
    std::vector<unsigned char> indices =
        bufferBytes(GL_ELEMENT_ARRAY_BUFFER, classData->indexBuffer, 1640364);
    // The buffers must hold exactly the file's bytes starting at these offsets.
    EXPECT_TRUE(std::equal(vertices.begin(), vertices.end(), bytes.begin() + 0x12AB000));
    EXPECT_TRUE(std::equal(indices.begin(), indices.end(), bytes.begin() + 0x1665C94));

    // Eight linked programs with their uniforms found and samplers on their units.
    std::set<GLuint> programs;
    for (int m = 0; m < 8; ++m) {
        const ProgramDesc& desc = mechaPrograms[m];
        SCOPED_TRACE(desc.name);
        GLuint program = programOf(classData, m);
        programs.insert(program);
        ASSERT_TRUE(isProgram(program));
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        // Each sampler uniform must name the texture unit equal to its position in the
        // description.
        for (int unit = 0; unit < desc.samplerCount; ++unit)
            EXPECT_EQ(uniformInt(program, desc.samplers[unit]), unit) << desc.samplers[unit];
    }
    // Eight distinct names: no two materials share a program.
    EXPECT_EQ(programs.size(), 8u);
    // The six programs with material vectors ("_f"); materials 4 and 6 use the shorter type, which
    // lacks that location.
    const MaterialProgram* lit[6] = {&classData->program0, &classData->program1,
                                     &classData->program2, &classData->program3,
                                     &classData->program5, &classData->program7};
    const int litMaterial[6] = {0, 1, 2, 3, 5, 7};
    for (int i = 0; i < 6; ++i) {
        const MaterialProgram& p = *lit[i];
        const ProgramDesc& desc = mechaPrograms[litMaterial[i]];
        EXPECT_EQ(p.projectionLocation, glGetUniformLocation(p.program, "_e")) << desc.name;
        EXPECT_EQ(p.materialLocation, glGetUniformLocation(p.program, "_f")) << desc.name;
        EXPECT_EQ(p.objectLocation, glGetUniformLocation(p.program, desc.objectRows)) << desc.name;
        EXPECT_GE(p.projectionLocation, 0);
        EXPECT_GE(p.materialLocation, 0);
        EXPECT_GE(p.objectLocation, 0);
    }
    // Programs 4 and 6 are checked for projection and object locations only; their object rows
    // come from "_g", not from a per-material name.
    for (const MaterialProgramNoVectors* p : {&classData->program4, &classData->program6}) {
        EXPECT_EQ(p->projectionLocation, glGetUniformLocation(p->program, "_e"));
        EXPECT_EQ(p->objectLocation, glGetUniformLocation(p->program, "_g"));
        EXPECT_GE(p->objectLocation, 0);
    }
    EXPECT_TRUE(logged.empty()) << logged.front();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The scene through the engine, as the show updates it: no GL error and a
// picture that is not black.
TEST_F(MechaGL, EvaluatesAndRendersThroughTheEngine) {
    // Five times across the show. Each one clears, updates, checks, and swaps, so each frame's
    // pixel count is its own.
    for (float t : {0.0f, 6.0f, 21.5f, 41.7f, 55.9f}) {
        SCOPED_TRACE("t = " + std::to_string(t));
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        update(t);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        int lit = int(litPixels(kSize, kSize));
        // At least a tenth of the pixels must be lit: 160 * 160 / 10 = 2560.
        EXPECT_GT(lit, kSize * kSize / 10) << "too few pixels drawn: " << lit;
        // After rendering, the engine must leave no program or buffer bound.
        EXPECT_EQ(integer(GL_CURRENT_PROGRAM), 0);
        EXPECT_EQ(integer(GL_ARRAY_BUFFER_BINDING), 0);
        EXPECT_EQ(integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
        vrex::swapBuffers();
    }
    // One evaluation per update: five times in the loop give a count of 5.
    EXPECT_EQ(d->evaluationCount, 5u);
}

TEST_F(MechaGL, BoundsAfterTheFirstUpdate) {
    update(0.0f);
    const ClassDesc& row = productionContent.classes[0];
    BoundingBox box{};
    // Sentinel values for the w components. The final checks prove getBounds leaves them
    // untouched.
    box.centerW = 7.0f;
    box.sizeW = 8.0f;
    row.getBounds(d, &box);
    expectBoundsAtTheStart(box);
    EXPECT_EQ(box.centerW, 7.0f);
    EXPECT_EQ(box.sizeW, 8.0f);
}

// Which material each draw function binds and whether it culls back faces.
struct DrawRow {
    // The draw function under test. record is the object record it draws, material is the program
    // it must bind, and cull is the expected face-culling state.
    DrawFunc draw;
    int record;
    int material;
    bool cull;
};

// One row per draw function. Materials 2, 4, 5 and 6 are the transparent ones, since
// OpaqueListsOfFullAndShortArenas finds no opaque list for them.
const DrawRow kDraws[23] = {
    {mechaDrawObject00, 4, 0, true},   {mechaDrawObject01, 0, 0, true},
    {mechaDrawObject02, 10, 0, true},  {mechaDrawObject03, 8, 0, true},
    {mechaDrawObject04, 18, 0, true},  {mechaDrawObject05, 22, 0, true},
    {mechaDrawObject06, 1, 1, true},   {mechaDrawObject07, 5, 2, true},
    {mechaDrawObject08, 6, 2, true},   {mechaDrawObject09, 2, 2, true},
    {mechaDrawObject10, 11, 2, true},  {mechaDrawObject11, 9, 2, true},
    {mechaDrawObject12, 16, 3, false}, {mechaDrawObject13, 3, 4, false},
    {mechaDrawObject14, 7, 4, false},  {mechaDrawObject15, 12, 5, true},
    {mechaDrawObject16, 14, 5, false}, {mechaDrawObject17, 15, 6, false},
    {mechaDrawObject18, 13, 6, false}, {mechaDrawObject19, 17, 7, true},
    {mechaDrawObject20, 19, 7, true},  {mechaDrawObject21, 20, 7, true},
    {mechaDrawObject22, 21, 7, true},
};

const UnbindFunc kUnbinds[8] = {mechaUnbindMaterial0, mechaUnbindMaterial1, mechaUnbindMaterial2,
                                mechaUnbindMaterial3, mechaUnbindMaterial4, mechaUnbindMaterial5,
                                mechaUnbindMaterial6, mechaUnbindMaterial7};

// The per-material unbind functions are compared by address to tell materials apart, so all eight
// must be distinct.
TEST(MechaMaterials, UnbindFunctionsAreDistinct) {
    std::set<UnbindFunc> distinct(std::begin(kUnbinds), std::end(kUnbinds));
    EXPECT_EQ(distinct.size(), 8u);
}

// Every draw function binds its own material after any other material's
// unbind function, the same-bodied ones included, returns its material's
// unbind function and sets its culling.
TEST_F(MechaGL, EachDrawBindsItsOwnMaterial) {
    // The draw functions upload from the uniform blocks, which only an update fills.
    prepareBlocks(14.0f);
    for (const DrawRow& row : kDraws) {
        // Every other material's unbind is passed as the current one, which forces a bind. The
        // draw's own unbind is skipped because it means "already bound".
        for (int previous = 0; previous < 8; ++previous) {
            if (previous == row.material)
                continue;
            SCOPED_TRACE("record " + std::to_string(row.record) + " after material " +
                         std::to_string(previous));
            // Clears the program first, so the current-program check proves this draw bound it.
            glUseProgram(0);
            DrawNode node = nodeFor(row.record);
            UnbindFunc next = row.draw(&node, kUnbinds[previous]);
            EXPECT_EQ(next, kUnbinds[row.material]);
            EXPECT_EQ(GLuint(integer(GL_CURRENT_PROGRAM)), programOf(classData, row.material));
            EXPECT_EQ(bool(glIsEnabled(GL_CULL_FACE)), row.cull);
            EXPECT_EQ(GLuint(integer(GL_ELEMENT_ARRAY_BUFFER_BINDING)), classData->indexBuffer);
            EXPECT_EQ(GLuint(integer(GL_ARRAY_BUFFER_BINDING)), classData->vertexBuffer);
            // Undoes this draw's bind before the next row starts.
            next();
        }
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // Leaves culling and the program off so later tests start from a neutral state.
    glDisable(GL_CULL_FACE);
    glUseProgram(0);
}

// With its own unbind function as current a draw binds nothing and still
// draws; the first draw of a call, after the do-nothing function, binds.
TEST_F(MechaGL, ConsecutiveDrawsOfOneMaterialBindOnce) {
    prepareBlocks(3.0f);
    DrawNode first = nodeFor(4), second = nodeFor(0);
    // unbindNothing is no material's unbind function, so this first draw binds material 0.
    UnbindFunc current = mechaDrawObject00(&first, unbindNothing);
    const GLuint program = classData->program0.program;
    EXPECT_EQ(GLuint(integer(GL_CURRENT_PROGRAM)), program);
    const float uploaded = projectionElement0(program, classData->program0.projectionLocation);
    // The bind uploaded the block's projection, so the program's first element matches the
    // instance data.
    EXPECT_EQ(uploaded, d->uniforms0.projection.m[0]);
    // A bind would upload the changed block.
    d->uniforms0.projection.m[0] += 1.0f;
    current = mechaDrawObject01(&second, current);
    EXPECT_EQ(current, &mechaUnbindMaterial0);
    EXPECT_EQ(projectionElement0(program, classData->program0.projectionLocation), uploaded)
        << "the material was bound again";
    d->uniforms0.projection.m[0] -= 1.0f;
    current();
    // The u8 index draws of materials 4 and 6.
    for (DrawFunc draw : {mechaDrawObject13, mechaDrawObject14, mechaDrawObject17,
                          mechaDrawObject18}) {
        // Record 3 supplies the world for all four draws; only the binding behaviour between them
        // is under test.
        DrawNode node = nodeFor(3);
        current = draw(&node, current);
    }
    current();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glUseProgram(0);
    glDisable(GL_CULL_FACE);
}

// The opaque lists of one call, drawn in reverse visit order per material;
// with n free slots only the first n objects in visit order are queued.
TEST_F(MechaGL, OpaqueListsOfFullAndShortArenas) {
    prepareBlocks(20.0f);
    // View and projection are derived from the instance after the update, as mechaRender expects
    // them.
    Matrix4 view = viewOf(d);
    Matrix4 projection = projectionOf(d, 1.0f);
    {
        // 64 slots hold all 23 objects, 12 opaque and 11 transparent.
        Arena arena(64);
        mechaRender(d, &view, &projection, 0.0f, &arena.context);
        // Material 0's records in visit order are 0, 4, 8, 10, 18 and 22 (objects 01, 00, 03, 02,
        // 04, 05). The list holds them reversed.
        EXPECT_EQ(listOf(d->opaqueList0),
                  (std::vector<DrawFunc>{mechaDrawObject05, mechaDrawObject04, mechaDrawObject02,
                                         mechaDrawObject03, mechaDrawObject00,
                                         mechaDrawObject01}));
        EXPECT_EQ(listOf(d->opaqueList1), std::vector<DrawFunc>{mechaDrawObject06});
        EXPECT_EQ(listOf(d->opaqueList3), std::vector<DrawFunc>{mechaDrawObject12});
        EXPECT_EQ(listOf(d->opaqueList7),
                  (std::vector<DrawFunc>{mechaDrawObject22, mechaDrawObject21, mechaDrawObject20,
                                         mechaDrawObject19}));
        // The last opaque list drawn is material 7's, so its unbind is left current.
        EXPECT_EQ(arena.context.unbind, &mechaUnbindMaterial7);
        // The eleven transparent nodes take the first eleven slots from the front, while back
        // stays at the arena's end.
        EXPECT_EQ(arena.context.front, arena.start() + 11 * sizeof(DrawNode));
        EXPECT_EQ(arena.context.back, arena.start() + 64 * sizeof(DrawNode));
        // Opaque nodes come from the back.
        EXPECT_EQ(reinterpret_cast<unsigned char*>(d->opaqueList0),
                  arena.start() + 63 * sizeof(DrawNode) - 11 * sizeof(DrawNode));
        arena.context.unbind();
    }
    {
        // With one slot only record 0 (object01) is queued. No transparent object was reached, and
        // material 0's unbind stays current.
        Arena arena(1);
        mechaRender(d, &view, &projection, 0.0f, &arena.context);
        EXPECT_EQ(listOf(d->opaqueList0), std::vector<DrawFunc>{mechaDrawObject01});
        EXPECT_EQ(head(d->opaqueList1), nullptr);
        EXPECT_EQ(arena.context.transparent, nullptr);
        EXPECT_EQ(arena.context.unbind, &mechaUnbindMaterial0);
        arena.context.unbind();
    }
    {
        Arena arena(5); // records 0, 1 opaque, 2, 3 transparent, 4 opaque
        mechaRender(d, &view, &projection, 0.0f, &arena.context);
        // Records 0 and 4 are both material 0, reversed to 00, 01. Record 2 (object09) and record
        // 3 (object13) reach the transparent list in reverse, and the two transparent nodes move
        // front by two.
        EXPECT_EQ(listOf(d->opaqueList0),
                  (std::vector<DrawFunc>{mechaDrawObject00, mechaDrawObject01}));
        EXPECT_EQ(listOf(d->opaqueList1), std::vector<DrawFunc>{mechaDrawObject06});
        EXPECT_EQ(head(d->opaqueList3), nullptr);
        EXPECT_EQ(head(d->opaqueList7), nullptr);
        EXPECT_EQ(listOf(arena.context.transparent),
                  (std::vector<DrawFunc>{mechaDrawObject13, mechaDrawObject09}));
        EXPECT_EQ(arena.context.front, arena.start() + 2 * sizeof(DrawNode));
        EXPECT_EQ(arena.context.unbind, &mechaUnbindMaterial1);
        arena.context.unbind();
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glUseProgram(0);
    glDisable(GL_CULL_FACE);
}

// Releasing the content file deletes the class's buffers and programs.
TEST(MechaRelease, DestroyClassDeletesBuffersAndPrograms) {
    // Vertex buffer, index buffer, then the eight programs. The names are saved because the class
    // data is gone once the engine is destroyed.
    GLuint names[10];
    {
        vrex::Engine engine;
        ASSERT_EQ(engine.loadFile(dataFile, &productionContent), 0);
        // The engine's first file, loaded just above.
        const auto* c = static_cast<const MechaClassData*>(engine.files[0]->getClassData(0));
        names[0] = c->vertexBuffer;
        names[1] = c->indexBuffer;
        for (int m = 0; m < 8; ++m)
            names[2 + m] = programOf(c, m);
    }
    // The engine's destructor ran at the closing brace above, so its class's GL objects must no
    // longer be names.
    EXPECT_FALSE(isBuffer(names[0]));
    EXPECT_FALSE(isBuffer(names[1]));
    for (int m = 0; m < 8; ++m)
        EXPECT_FALSE(isProgram(names[2 + m])) << "material " << m;
}

} // namespace
