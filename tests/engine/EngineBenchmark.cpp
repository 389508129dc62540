// Benchmarks of the scene runtime: the transparent sort, and evaluate plus
// render of a few instances of a fake class under a real GL context (run it
// under tests/support/with-xvfb).
#include "GLTestContext.h"

#include <vrex/Engine.h>
#include <vrex/OpenGL/GLFunctions.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Returns the unbind function it was given, so drawing costs nothing and only list handling is
// measured.
UnbindFunc noDraw(DrawNode*, UnbindFunc current)
{
    return current;
}

std::vector<DrawNode> randomNodes(size_t count)
{
    // A fixed seed gives every run the same depths.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> depth(-1.0f, 1.0f);
    std::vector<DrawNode> nodes(count);
    for (DrawNode& node : nodes) {
        node.depth = depth(random);
        node.draw = noDraw;
    }
    return nodes;
}

DrawNode* link(std::vector<DrawNode>& nodes)
{
    // Each call rewrites every next pointer, so the last vector element heads the list; each
    // iteration starts from the same queuing order after the previous sort has relinked the nodes.
    DrawNode* head = nullptr;
    for (DrawNode& node : nodes) {
        node.next = head;
        head = &node;
    }
    return head;
}

// Relinking the list in queuing order, the part of every sort iteration that
// is not the sort.
void BM_RelinkOnly(benchmark::State& state)
{
    std::vector<DrawNode> nodes = randomNodes(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(link(nodes));
    // Items are nodes, so the report gives a rate per node.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RelinkOnly)->Arg(100)->Arg(1000)->Arg(20000);

void BM_TransparentSort(benchmark::State& state)
{
    std::vector<DrawNode> nodes = randomNodes(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(sortTransparent(link(nodes)));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TransparentSort)->Arg(100)->Arg(1000)->Arg(20000);

// Already back to front: the order of a scene whose objects barely move.
void BM_TransparentSortPresorted(benchmark::State& state)
{
    std::vector<DrawNode> nodes = randomNodes(static_cast<size_t>(state.range(0)));
    for (size_t i = 0; i < nodes.size(); ++i)
        nodes[i].depth = static_cast<float>(i); // queued nearest last: the list is farthest first
    for (auto _ : state)
        benchmark::DoNotOptimize(sortTransparent(link(nodes)));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TransparentSortPresorted)->Arg(100)->Arg(1000)->Arg(20000);

// A fake class: evaluate builds a world matrix per object, render queues four
// transparent and three opaque nodes with draw functions that draw nothing.
struct FakeData {
    float time;
    Matrix4 world[7];
};

void fakeUnbind() {}

UnbindFunc fakeDraw(DrawNode*, UnbindFunc current)
{
    // Calls the pending unbind only when another draw function left it, then leaves its own, so
    // consecutive fake nodes skip the call.
    if (current != fakeUnbind)
        current();
    return fakeUnbind;
}

void fakeInitInstance(const void*, void*) {}
void fakeDestroyInstance(void*) {}
void fakeAccumulate(void*, int, float*, float, float) {}

void fakeEvaluate(void* data)
{
    FakeData& d = *static_cast<FakeData*>(data);
    d.time += 1.0f / 60.0f;
    for (int i = 0; i < 7; ++i) {
        // The rotation depends on time and on the object index, so all seven matrices change each
        // frame and differ from one another.
        const Vec3 angles = {d.time, 0.5f * d.time + static_cast<float>(i), 0.0f};
        d.world[i] = matrixFromTranslationRotation({static_cast<float>(i), 0.0f, -5.0f},
                                                   quaternionFromEuler(angles));
    }
}

void fakeRender(void* data, const Matrix4* view, const Matrix4* projection, float, RenderContext* ctx)
{
    FakeData& d = *static_cast<FakeData*>(data);
    const Matrix4 viewProjection = multiplyMatrices(*projection, *view);
    unsigned char* front = ctx->front;
    unsigned char* back = ctx->back;
    DrawNode* opaque = nullptr;
    // Transparent nodes are taken from the front of the arena upward and opaque ones from the back
    // downward; the loop stops early when the two meet.
    for (int i = 0; i < 7 && front != back; ++i) {
        DrawNode* node;
        // The first four objects are queued on ctx->transparent for a later depth sort; the other
        // three are opaque and drawn before returning.
        if (i < 4) {
            node = reinterpret_cast<DrawNode*>(front);
            front += sizeof(DrawNode);
            node->next = ctx->transparent;
            ctx->transparent = node;
            const Vec4 clip = transformVec4(viewProjection, transformVec4(d.world[i], {0, 0, 0, 1}));
            // Depth is the clip z divided by the clip w of the object's origin, the key
            // sortTransparent orders by.
            node->depth = clip.z / clip.w;
        } else {
            back -= sizeof(DrawNode);
            node = reinterpret_cast<DrawNode*>(back);
            node->next = opaque;
            opaque = node;
        }
        node->draw = fakeDraw;
        node->instanceData = data;
        node->world = d.world[i];
    }
    // Only front is written back; ctx->back is left as it was, so the opaque nodes hold arena
    // space only during this call.
    ctx->front = front;
    UnbindFunc unbind = ctx->unbind;
    // Opaque nodes are drawn in list order, each handed the unbind function left by the one
    // before.
    for (DrawNode* node = opaque; node != nullptr; node = node->next)
        unbind = node->draw(node, unbind);
    ctx->unbind = unbind;
}

// Positional, in ClassDesc field order: no tables, class data size 0, instance data
// sizeof(FakeData), and no getBounds.
const ClassDesc kFakeClass = {
    "Fake", nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, 0, sizeof(FakeData),
    [](void*, const void*) {}, [](void*) {}, fakeInitInstance, fakeDestroyInstance, fakeAccumulate,
    fakeEvaluate, nullptr, fakeRender, [] { return -1; }};

class FakeFile : public vrex::EngineFile {
public:
    vrex::ResourceTable getResources() const override { return {nullptr, 0}; }
    void* getResource(int) const override { return nullptr; }
    vrex::ClassTable getClasses() const override { return {&kFakeClass, 1}; }
    void* getClassData(int) const override { return nullptr; }
};

void BM_EvaluateAndRender(benchmark::State& state)
{
    // Static, so one context serves every Arg run of this benchmark.
    static enginetest::GLTestContext gl;
    if (!gl.ok()) {
        state.SkipWithError("no GL context (run under with-xvfb)");
        return;
    }
    vrex::Engine engine;
    engine.addFile(vrex::Pointer<vrex::EngineFile>(new FakeFile));
    const int group = engine.createGroup();
    // All instances are of class "Fake" from file 0 and sit in the one group that is evaluated and
    // rendered.
    for (int i = 0; i < state.range(0); ++i)
        engine.createInstance(0, vrex::StringRef("Fake", 4), group);
    const Matrix4 view = identityMatrix();
    Matrix4 projection = identityMatrix();
    projection[11] = -1.0f;
    projection[15] = 0.0f;
    for (auto _ : state) {
        engine.evaluate(group);
        engine.render(group, view, projection, 0.0f);
    }
    glFinish();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EvaluateAndRender)->Arg(1)->Arg(4)->Arg(16);

} // namespace

BENCHMARK_MAIN();
