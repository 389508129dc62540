// Costs of the per-frame math: curve evaluation by key count, the 4x4
// inverse and the products.
#include <vrex/CameraProjection.h>
#include <vrex/Curve.h>
#include <vrex/VectorMath.h>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Must stay a power of two, because every loop wraps its index with & (kProbes - 1).
constexpr int kProbes = 1024;  // times cycled through, so the search varies

void evaluateCurveByKeys(benchmark::State& state) {
  const int count = int(state.range(0));
  std::mt19937 random(1);
  std::uniform_real_distribution<float> value(-1, 1);
  // Keys sit in one flat array of three floats per key, the layout evaluateCurve reads.
  std::vector<float> times(count), keys(3 * count);
  // Keys are 1/24 apart, and probes are drawn between the first and last key, so every evaluation
  // interpolates rather than extrapolates.
  for (int i = 0; i < count; ++i) times[i] = float(i) / 24;
  for (float& k : keys) k = value(random);
  std::uniform_real_distribution<float> time(times.front(), times.back());
  std::vector<float> probes(kProbes);
  for (float& t : probes) t = time(random);
  int next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(evaluateCurve(times.data(), keys.data(), count, probes[next]));
    next = (next + 1) & (kProbes - 1);
  }
  // Reports a rate of evaluations next to the time per iteration.
  state.SetItemsProcessed(state.iterations());
}
// Key counts from 2 up to 2000 show how the cost of the segment search grows.
BENCHMARK(evaluateCurveByKeys)->Arg(2)->Arg(3)->Arg(8)->Arg(24)->Arg(100)->Arg(500)->Arg(1000)->Arg(2000);

// Only rotation and translation are used, so each matrix is invertible and the inverse benchmark
// never meets a singular input.
std::vector<Matrix4> regularMatrices() {
  std::mt19937 random(2);
  std::uniform_real_distribution<float> angle(-3, 3), offset(-10, 10);
  std::vector<Matrix4> matrices;
  for (int i = 0; i < kProbes; ++i) {
    const Quaternion q = quaternionFromEuler(Vec3{angle(random), angle(random), angle(random)});
    matrices.push_back(matrixFromTranslationRotation(Vec3{offset(random), offset(random), offset(random)}, q));
  }
  return matrices;
}

void inverse(benchmark::State& state) {
  const std::vector<Matrix4> matrices = regularMatrices();
  int next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(inverseMatrix(matrices[next]));
    next = (next + 1) & (kProbes - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(inverse);

void matrixProduct(benchmark::State& state) {
  const std::vector<Matrix4> matrices = regularMatrices();
  int next = 0;
  for (auto _ : state) {
    // Pairs each matrix with its successor, wrapping from the last back to the first.
    benchmark::DoNotOptimize(multiplyMatrices(matrices[next], matrices[(next + 1) & (kProbes - 1)]));
    next = (next + 1) & (kProbes - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(matrixProduct);

void matrixTimesVector(benchmark::State& state) {
  const std::vector<Matrix4> matrices = regularMatrices();
  int next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(transformVec4(matrices[next], Vec4{1, 2, 3, 1}));
    next = (next + 1) & (kProbes - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(matrixTimesVector);

void quaternionProduct(benchmark::State& state) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> angle(-3, 3);
  std::vector<Quaternion> quaternions;
  for (int i = 0; i < kProbes; ++i) quaternions.push_back(quaternionFromEuler(Vec3{angle(random), angle(random), 0}));
  int next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(multiplyQuaternions(quaternions[next], quaternions[(next + 1) & (kProbes - 1)]));
    next = (next + 1) & (kProbes - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(quaternionProduct);

// The camera chain of a generated evaluate: Euler round trip, then the matrix.
void eulerRoundTripToMatrix(benchmark::State& state) {
  std::mt19937 random(4);
  // All three angles stay within ±1.5 radians, short of ±pi/2.
  std::uniform_real_distribution<float> angle(-1.5f, 1.5f);
  std::vector<Vec3> angles;
  for (int i = 0; i < kProbes; ++i) angles.push_back(Vec3{angle(random), angle(random), angle(random)});
  int next = 0;
  for (auto _ : state) {
    const Quaternion q = quaternionFromEuler(eulerFromQuaternion(quaternionFromEuler(angles[next])));
    benchmark::DoNotOptimize(matrixFromTranslationRotation(Vec3{1, 2, 3}, q));
    next = (next + 1) & (kProbes - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(eulerRoundTripToMatrix);

void projection(benchmark::State& state) {
  const CameraProjection camera{1, 0.62992f, 1.41732f, 0.94488f, 0, 0, 0.1f, 10000};
  float aspect = 1.7f;
  for (auto _ : state) {
    // Marking aspect as used on every pass stops the compiler from treating the call as constant
    // and computing it once outside the loop.
    benchmark::DoNotOptimize(aspect);
    benchmark::DoNotOptimize(cameraProjectionMatrix(camera, aspect));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(projection);

}  // namespace

BENCHMARK_MAIN();
