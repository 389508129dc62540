// Evaluation and rendering under a real GL context: the arena contract, the
// transparent pass with its blending, the GL state after render and after
// loadFile, and no heap allocation per frame.
#include "AllocationCounter.h"
#include "GLTestContext.h"
#include "EngineTestSupport.h"

#include <vrex/Engine.h>
#include <vrex/Exception.h>
#include <vrex/OpenGL/GLFunctions.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace enginetest;

namespace {

// What one render call of the fake class saw and did.
struct Entry {
    // Arena cursors and the transparent list head exactly as the engine handed them in the
    // RenderContext, before this instance moved them.
    unsigned char* front;
    unsigned char* back;
    DrawNode* transparent;
    // The unbind current on entry: the first instance sees one the engine supplies, and later ones
    // see the fakeUnbind left by fakeDraw.
    UnbindFunc unbind;
    GLint activeTexture;
    bool viewAligned;
    bool projectionAligned;
    Matrix4 view;
    Matrix4 projection;
};

// Blending as it stood when one node was drawn, read back from GL inside fakeDraw.
struct Draw {
    float depth;
    bool blend;
    GLint blendSrc;
    GLint blendDst;
};

// The script of one fake instance: what its render queues.
struct Script {
    std::vector<float> transparent; // depths of the transparent objects, queued in order
    int opaque = 0;                 // objects it draws itself
    bool record = true;             // false in the allocation test
    // Number of fakeEvaluate calls this instance received.
    int evaluations = 0;
    // Objects not queued because front had met back, each one counted.
    int skipped = 0;
    bool fullAtEnd = false;
    std::vector<Entry> entries;
};

// Shared by every fake draw and reset in SetUp; recordDraws is turned off where pushing to the
// vector would show up as an allocation.
std::vector<Draw> draws;
int unbinds = 0;
int binds = 0;
bool recordDraws = true;

void fakeUnbind()
{
    ++unbinds;
}

// Acts as one shared material: any incoming unbind other than fakeUnbind is called and counted as
// a bind, and fakeUnbind is returned as the next one. A run of fake draws therefore binds once and
// leaves a single final unbind to the engine.
UnbindFunc fakeDraw(DrawNode* node, UnbindFunc current)
{
    if (current != fakeUnbind) {
        current();
        ++binds;
    }
    if (recordDraws) {
        Draw d = {node->depth, glIsEnabled(GL_BLEND) == GL_TRUE, 0, 0};
        glGetIntegerv(GL_BLEND_SRC, &d.blendSrc);
        glGetIntegerv(GL_BLEND_DST, &d.blendDst);
        draws.push_back(d);
    }
    return fakeUnbind;
}

// The instance data begins with the Script pointer stored by addInstance; memcpy reads it without
// needing the data to be pointer-aligned.
Script& scriptOf(void* data)
{
    Script* script = nullptr;
    std::memcpy(&script, data, sizeof script);
    return *script;
}

void fakeInitInstance(const void*, void*) {}
void fakeDestroyInstance(void*) {}
void fakeAccumulate(void*, int, float*, float, float) {}

void fakeEvaluate(void* data)
{
    ++scriptOf(data).evaluations;
}

// Keeps the arena contract of the generated classes.
void fakeRender(void* data, const Matrix4* view, const Matrix4* projection, float, RenderContext* ctx)
{
    Script& s = scriptOf(data);
    if (s.record) {
        Entry e = {ctx->front, ctx->back, ctx->transparent, ctx->unbind, 0,
                   reinterpret_cast<uintptr_t>(view) % 16 == 0,
                   reinterpret_cast<uintptr_t>(projection) % 16 == 0, *view, *projection};
        glGetIntegerv(GL_ACTIVE_TEXTURE, &e.activeTexture);
        s.entries.push_back(e);
    }
    // Works on local cursors: transparent nodes are carved upward from front and pushed on
    // ctx->transparent, opaque ones downward from back into a private list. Once the two meet,
    // each further object is only counted as skipped.
    unsigned char* front = ctx->front;
    unsigned char* back = ctx->back;
    for (float depth : s.transparent) {
        if (front == back) {
            ++s.skipped;
            continue;
        }
        DrawNode* node = reinterpret_cast<DrawNode*>(front);
        front += sizeof(DrawNode);
        node->next = ctx->transparent;
        ctx->transparent = node;
        node->depth = depth;
        node->draw = fakeDraw;
        node->instanceData = data;
        node->world = identityMatrix();
    }
    DrawNode* opaque = nullptr;
    for (int i = 0; i < s.opaque; ++i) {
        if (front == back) {
            ++s.skipped;
            continue;
        }
        // The lowered back is never written to ctx, so opaque nodes are scratch space that the
        // next instance overwrites; only front is committed.
        back -= sizeof(DrawNode);
        DrawNode* node = reinterpret_cast<DrawNode*>(back);
        node->next = opaque;
        opaque = node;
        node->depth = -100.0f - static_cast<float>(i);
        node->draw = fakeDraw;
        node->instanceData = data;
        node->world = identityMatrix();
    }
    s.fullAtEnd = front == back;
    ctx->front = front;
    UnbindFunc unbind = ctx->unbind;
    // Draws the opaque list newest first, threading each returned unbind into the next draw.
    for (DrawNode* node = opaque; node != nullptr; node = node->next)
        unbind = node->draw(node, unbind);
    // Hands the last unbind back so the next instance, or the engine, knows what is still bound.
    ctx->unbind = unbind;
}

const ClassDesc kFakeClass = {
    "Fake", nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, 0, 16,
    [](void*, const void*) {}, [](void*) {}, fakeInitInstance, fakeDestroyInstance, fakeAccumulate,
    fakeEvaluate, nullptr, fakeRender, [] { return -1; }};

// A content file with the fake class and nothing to load.
class FakeFile : public vrex::EngineFile {
public:
    vrex::ResourceTable getResources() const override { return {nullptr, 0}; }
    void* getResource(int) const override { return nullptr; }
    vrex::ClassTable getClasses() const override { return {&kFakeClass, 1}; }
    void* getClassData(int) const override { return nullptr; }
};

GLint getInt(GLenum name)
{
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

// Each shader is deleted once attached, so it lives only as long as the program; the tests only
// need a program name to bind.
GLuint makeProgram()
{
    const char* vs = "void main() { gl_Position = gl_Vertex; }";
    const char* fs = "void main() { gl_FragColor = vec4(1.0); }";
    GLuint program = glCreateProgram();
    for (auto [type, source] : {std::pair<GLenum, const char*>{GL_VERTEX_SHADER, vs}, {GL_FRAGMENT_SHADER, fs}}) {
        GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    return program;
}

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.ok()) << "no GL context";
        draws.clear();
        unbinds = 0;
        binds = 0;
        recordDraws = true;
        // Added first, the fake file is file 0 for createInstance, and a file loaded later gets
        // index 1.
        engine.addFile(vrex::Pointer<vrex::EngineFile>(new FakeFile));
    }
    // Reading the error clears GL's error flag, so a failed test leaves none behind for the next
    // one.
    void TearDown() override { glGetError(); }

    // A fake instance in `group` following `script`.
    int addInstance(int group, Script& script)
    {
        // Class 'Fake' of file 0; the caller's Script is then written to the start of the instance
        // data for scriptOf, so the Script must outlive the instance.
        const int index = engine.createInstance(0, vrex::StringRef("Fake", 4), group);
        Script* pointer = &script;
        std::memcpy(engine.instances[index]->data.data, &pointer, sizeof pointer);
        return index;
    }

    // State no render leaves behind, to see what render changes.
    void setOddState()
    {
        // One buffer serves both targets, and texture unit 3, front culling and an additive blend
        // are all non-default.
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
        program = makeProgram();
        glUseProgram(program);
        glActiveTexture(GL_TEXTURE3);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    void expectOddState()
    {
        EXPECT_EQ(getInt(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(buffer));
        EXPECT_EQ(getInt(GL_ELEMENT_ARRAY_BUFFER_BINDING), static_cast<GLint>(buffer));
        EXPECT_EQ(getInt(GL_CURRENT_PROGRAM), static_cast<GLint>(program));
        EXPECT_EQ(getInt(GL_ACTIVE_TEXTURE), GL_TEXTURE3);
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        EXPECT_EQ(getInt(GL_CULL_FACE_MODE), GL_FRONT);
        EXPECT_EQ(getInt(GL_BLEND_SRC), GL_SRC_ALPHA);
        EXPECT_EQ(getInt(GL_BLEND_DST), GL_ONE);
    }
    // Render leaves no buffer or program bound, texture unit 0 active, culling off with mode
    // GL_BACK and blending disabled, whatever state it found.
    void expectStateAfterRender()
    {
        EXPECT_EQ(getInt(GL_ARRAY_BUFFER_BINDING), 0);
        EXPECT_EQ(getInt(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
        EXPECT_EQ(getInt(GL_CURRENT_PROGRAM), 0);
        EXPECT_EQ(getInt(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
        EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
        EXPECT_EQ(getInt(GL_CULL_FACE_MODE), GL_BACK);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    void cleanUpOddState()
    {
        glUseProgram(0);
        glDeleteProgram(program);
        glDeleteBuffers(1, &buffer);
    }

    static GLTestContext gl;
    vrex::Engine engine;
    GLuint buffer = 0;
    GLuint program = 0;
};

// Defined at namespace scope, so the context is made current before any test runs.
GLTestContext RenderTest::gl;

// Distinct non-identity values, so the byte comparisons show that the engine passed each matrix
// unchanged and did not swap them.
const Matrix4 kView = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 3, 4, 1}};
const Matrix4 kProjection = {{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, -1, -1, 0, 0, -0.2f, 0}};

TEST_F(RenderTest, BadGroupMakesNoGLCall)
{
    Script script;
    script.transparent = {0.5f};
    engine.createGroup();
    engine.createGroup();
    addInstance(1, script);
    // Groups 0 and 1 exist; freeing slot 1 by hand makes 2 one past the end.
    delete engine.groups[1];
    engine.groups[1] = nullptr; // a free slot
    setOddState();
    // A negative index, the freed slot, one past the end and far values: none may reach the class
    // or GL, which the untouched odd state and the empty script show.
    for (int group : {-1, 1, 2, 1000, INT32_MIN})
        engine.render(group, kView, kProjection, 0.0f);
    engine.evaluate(1);
    expectOddState();
    EXPECT_TRUE(script.entries.empty());
    EXPECT_EQ(script.evaluations, 0);
    cleanUpOddState();
}

TEST_F(RenderTest, EmptyGroupResetsTheStateWithoutBlending)
{
    const int group = engine.createGroup();
    setOddState();
    engine.render(group, kView, kProjection, 0.0f);
    expectStateAfterRender();
    // No transparent node: the blend function was never touched.
    EXPECT_EQ(getInt(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(getInt(GL_BLEND_DST), GL_ONE);
    cleanUpOddState();
}

TEST_F(RenderTest, InstancesShareTheArenaAndTransparentNodesAreDrawnLast)
{
    Script a, b;
    a.transparent = {0.2f, 0.9f};
    a.opaque = 2;
    b.transparent = {0.5f};
    b.opaque = 1;
    const int group = engine.createGroup();
    addInstance(group, a);
    addInstance(group, b);
    setOddState();
    engine.evaluate(group);
    engine.render(group, kView, kProjection, 0.0f);
    expectStateAfterRender();
    // Having drawn transparent nodes, render also puts the blend function back to GL's default
    // ONE, ZERO, unlike the empty group, which never touched it.
    EXPECT_EQ(getInt(GL_BLEND_SRC), GL_ONE);
    EXPECT_EQ(getInt(GL_BLEND_DST), GL_ZERO);
    EXPECT_EQ(a.evaluations, 1);
    EXPECT_EQ(b.evaluations, 1);

    unsigned char* start = static_cast<unsigned char*>(engine.arena.data);
    unsigned char* end = start + engine.arena.size;
    ASSERT_EQ(a.entries.size(), 1u);
    ASSERT_EQ(b.entries.size(), 1u);
    const Entry& ea = a.entries[0];
    const Entry& eb = b.entries[0];
    // a ran first, so it got the whole arena and an empty transparent list.
    EXPECT_EQ(ea.front, start);
    EXPECT_EQ(ea.back, end);
    EXPECT_EQ(ea.transparent, nullptr);
    EXPECT_NE(ea.unbind, nullptr);
    EXPECT_EQ(ea.activeTexture, GL_TEXTURE0);
    EXPECT_TRUE(ea.viewAligned);
    EXPECT_TRUE(ea.projectionAligned);
    EXPECT_EQ(std::memcmp(&ea.view, &kView, sizeof kView), 0);
    EXPECT_EQ(std::memcmp(&ea.projection, &kProjection, sizeof kProjection), 0);
    // a moved front by its two transparent nodes before b ran.
    EXPECT_EQ(eb.front, start + 2 * sizeof(DrawNode));
    EXPECT_EQ(eb.back, end); // self-drawn nodes do not move the shared back
    // a pushed its nodes head first, so b receives a's second node, one DrawNode past start, as
    // the list head.
    EXPECT_EQ(eb.transparent, reinterpret_cast<DrawNode*>(start + sizeof(DrawNode)));
    EXPECT_EQ(eb.unbind, fakeUnbind);

    // a's opaque pair (its list runs newest first), b's one, then the transparent
    // ones farthest first, blended with premultiplied alpha.
    const float order[] = {-101.0f, -100.0f, -100.0f, 0.9f, 0.5f, 0.2f};
    ASSERT_EQ(draws.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(draws[i].depth, order[i]) << i;
        const bool transparent = i >= 3;
        EXPECT_EQ(draws[i].blend, transparent) << i;
        if (transparent) {
            EXPECT_EQ(draws[i].blendSrc, GL_ONE) << i;
            EXPECT_EQ(draws[i].blendDst, GL_ONE_MINUS_SRC_ALPHA) << i;
        }
    }
    EXPECT_EQ(binds, 1);   // one material for every draw
    EXPECT_EQ(unbinds, 1); // the final unbind
    cleanUpOddState();
}

TEST_F(RenderTest, FullArenaDropsTheRestWithoutAReport)
{
    Script filler, late;
    // One more transparent node than the arena holds: filler fills it exactly and skips the last.
    filler.transparent.assign(vrex::Engine::kArenaNodes + 1, 0.25f);
    // A single deeper node in the middle must come first after the sort.
    filler.transparent[7] = 0.75f;
    late.transparent = {0.9f, 0.1f, 0.5f};
    late.opaque = 2;
    const int group = engine.createGroup();
    addInstance(group, filler);
    addInstance(group, late);
    recordDraws = true;
    engine.render(group, kView, kProjection, 0.0f);

    EXPECT_TRUE(filler.fullAtEnd);
    EXPECT_EQ(filler.skipped, 1);
    ASSERT_EQ(late.entries.size(), 1u);
    EXPECT_EQ(late.entries[0].front, late.entries[0].back);
    // late finds the arena full on entry, so all three transparent and both opaque objects are
    // skipped: 5 in all.
    EXPECT_EQ(late.skipped, 5);
    ASSERT_EQ(draws.size(), static_cast<size_t>(vrex::Engine::kArenaNodes));
    EXPECT_EQ(draws.front().depth, 0.75f);
    for (size_t i = 1; i < draws.size(); ++i)
        ASSERT_EQ(draws[i].depth, 0.25f) << i;
    expectStateAfterRender();
}

TEST_F(RenderTest, SteadyStateEvaluateAndRenderAllocateNothing)
{
    Script scripts[3];
    const int group = engine.createGroup();
    for (Script& s : scripts) {
        s.transparent = {0.3f, 0.6f, 0.1f, 0.6f};
        s.opaque = 3;
        s.record = false;
        addInstance(group, s);
    }
    // With recording off, neither the scripts nor fakeDraw push to a vector, so any allocation
    // counted below comes from the engine.
    recordDraws = false;
    // Three warm-up frames let any first-use growth happen before counting starts.
    for (int frame = 0; frame < 3; ++frame) {
        engine.evaluate(group);
        engine.render(group, kView, kProjection, 0.0f);
    }
    startCountingAllocations();
    for (int frame = 0; frame < 100; ++frame) {
        engine.evaluate(group);
        engine.render(group, kView, kProjection, 0.0f);
    }
    EXPECT_EQ(stopCountingAllocations(), 0);

    // The counter itself sees an allocation.
    startCountingAllocations();
    // volatile keeps the compiler from removing the new and delete pair.
    int* volatile allocated = new int(1);
    delete allocated;
    EXPECT_EQ(stopCountingAllocations(), 1);
    // 3 warm-up frames plus 100 counted ones give 103 evaluations.
    EXPECT_EQ(scripts[0].evaluations, 103);
}

// Content whose init records the unpack alignment and leaves a texture, a
// buffer and a program bound, as the generated init functions do.
GLint alignmentDuringInit = -1;
GLuint madeTexture = 0;
GLuint madeBuffer = 0;
GLuint madeProgram = 0;

// Stores the texture name in the 4-byte object so bindingDestroy can delete it, and leaves the
// texture bound for loadFile to clear.
void bindingInit(void* object, const void*)
{
    alignmentDuringInit = getInt(GL_UNPACK_ALIGNMENT);
    glGenTextures(1, &madeTexture);
    glBindTexture(GL_TEXTURE_2D, madeTexture);
    std::memcpy(object, &madeTexture, sizeof madeTexture);
}

void bindingDestroy(void* object)
{
    GLuint texture = 0;
    std::memcpy(&texture, object, sizeof texture);
    glDeleteTextures(1, &texture);
}

// Leaves one buffer on both targets and a program in use.
void bindingInitClass(void*, const void*)
{
    glGenBuffers(1, &madeBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, madeBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, madeBuffer);
    madeProgram = makeProgram();
    glUseProgram(madeProgram);
}

void bindingDestroyClass(void*)
{
    glDeleteBuffers(1, &madeBuffer);
    glDeleteProgram(madeProgram);
}

const ResourceDesc kBindingResources[] = {
    {"texture", ValueType::Texture2D, 4, bindingInit, bindingDestroy, nullptr},
};

// Copies kFakeClass so the name 'Fake' and the render hooks stay, with only class init and destroy
// replaced.
ClassDesc bindingClass()
{
    ClassDesc c = kFakeClass;
    c.initClass = bindingInitClass;
    c.destroyClass = bindingDestroyClass;
    return c;
}

const ClassDesc kBindingClasses[] = {bindingClass()};
// 32 is the least file size accepted: the short-file test's 31 bytes are refused and the loaded
// test's 32 pass.
const ContentDesc kBindingContent = {kBindingResources, 1, kBindingClasses, 1, 32};

class LoadFileTest : public RenderTest {
protected:
    void setLoadState()
    {
        glGenTextures(3, textures);
        glBindTexture(GL_TEXTURE_2D, textures[0]);
        glBindTexture(GL_TEXTURE_3D, textures[1]);
        glBindTexture(GL_TEXTURE_CUBE_MAP, textures[2]);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
        setOddState();
    }
    void expectStateAfterLoad()
    {
        // Whether loading succeeds or throws, every texture target is unbound, unpack alignment is
        // back at GL's default 4, and no buffer or program stays bound.
        EXPECT_EQ(getInt(GL_TEXTURE_BINDING_2D), 0);
        EXPECT_EQ(getInt(GL_TEXTURE_BINDING_3D), 0);
        EXPECT_EQ(getInt(GL_TEXTURE_BINDING_CUBE_MAP), 0);
        EXPECT_EQ(getInt(GL_UNPACK_ALIGNMENT), 4);
        EXPECT_EQ(getInt(GL_ARRAY_BUFFER_BINDING), 0);
        EXPECT_EQ(getInt(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
        EXPECT_EQ(getInt(GL_CURRENT_PROGRAM), 0);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    void TearDown() override
    {
        // Every test here calls setLoadState, so the odd-state objects are deleted here in each
        // case.
        cleanUpOddState();
        glDeleteTextures(3, textures);
        RenderTest::TearDown();
    }

    TempDir dir;
    GLuint textures[3] = {};
};

TEST_F(LoadFileTest, MissingFileThrowsAndResetsTheState)
{
    setLoadState();
    EXPECT_THROW(engine.loadFile(dir.path() / "missing.dat", &kBindingContent), vrex::FileException);
    expectStateAfterLoad();
    // A failed load adds no file: only the fake one remains.
    EXPECT_EQ(engine.files.size(), 1u);
}

TEST_F(LoadFileTest, ShortFileThrowsAndResetsTheState)
{
    setLoadState();
    // Reset so that a value left by an earlier test cannot pass for this one.
    alignmentDuringInit = -1;
    EXPECT_THROW(engine.loadFile(dir.write("short.dat", patternBytes(31)), &kBindingContent),
                 vrex::DataException);
    expectStateAfterLoad();
    EXPECT_EQ(alignmentDuringInit, -1); // no init ran
}

TEST_F(LoadFileTest, LoadedContentLeavesNoBinding)
{
    setLoadState();
    // Index 1, right after the fake file.
    EXPECT_EQ(engine.loadFile(dir.write("data.dat", patternBytes(32)), &kBindingContent), 1);
    // Init ran with unpack alignment 1 although the caller had set 8, and 4 is restored
    // afterwards.
    EXPECT_EQ(alignmentDuringInit, 1);
    expectStateAfterLoad();
    // Class 'Fake' of the loaded file becomes instance 0, the first in the engine.
    EXPECT_EQ(engine.createInstance(1, vrex::StringRef("Fake", 4), engine.createGroup()), 0);
    engine.clear(); // deletes the texture, buffer and program
    EXPECT_FALSE(glIsTexture(madeTexture));
}

} // namespace
