// Per-frame cost of the mecha's evaluation, bounds and render queue (the
// queue with every opaque object hidden, so that no GL call is made).
#include "MechaFixture.h"

#include <benchmark/benchmark.h>

using namespace mechatest;

namespace {

void evaluate(benchmark::State& state) {
    Mecha mecha;
    float t = 0.0f;
    for (auto _ : state) {
        mecha.evaluateAt(t);
        t = t < 56.0f ? t + 0.02f : 0.0f;
        benchmark::DoNotOptimize(mecha.data()->objects[8].world.m[0]);
    }
}
BENCHMARK(evaluate);

void getBounds(benchmark::State& state) {
    Mecha mecha;
    mecha.evaluateAt(12.0f);
    BoundingBox box{};
    for (auto _ : state) {
        mechaGetBounds(mecha.data(), &box);
        benchmark::DoNotOptimize(box.size.x);
    }
}
BENCHMARK(getBounds);

void renderTransparentQueue(benchmark::State& state) {
    Mecha mecha;
    mecha.evaluateAt(12.0f);
    MechaInstanceData* d = mecha.data();
    for (int k : kOpaqueRecords)
        d->objects[k].visible = 0;
    Matrix4 view = viewOf(d);
    Matrix4 projection = projectionOf(d, 16.0f / 9.0f);
    Arena arena(16);
    for (auto _ : state) {
        arena.context.front = arena.start();
        arena.context.transparent = nullptr;
        mechaRender(d, &view, &projection, 0.0f, &arena.context);
        benchmark::DoNotOptimize(arena.context.transparent);
    }
}
BENCHMARK(renderTransparentQueue);

} // namespace

BENCHMARK_MAIN();
