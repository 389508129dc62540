// The cost of the load-time mesh index check on the generated data file: all
// four classes' objects, as the content's creation runs it.
//   content_mesh_index_check_benchmark [benchmark options]
#include "DataFile.h"

#include "content/SceneCommon.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The data file is generated once, on the first call, by the static's initializer. If generation
// fails, the error is printed and the vector stays empty. checkAllClasses then reports the run as
// skipped.
std::vector<uint8_t>& dataFile() {
    static std::vector<uint8_t> bytes = [] {
        std::string error;
        std::vector<uint8_t> generated = datagen::generateDataFile(&error);
        if (generated.empty())
            std::fprintf(stderr, "no data file: %s\n", error.c_str());
        return generated;
    }();
    return bytes;
}

void checkAllClasses(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = dataFile();
    // A short or empty buffer skips the benchmark, so checkMeshIndices never reads past the
    // generated bytes.
    if (bytes.size() < layout::kDataFileSize) {
        state.SkipWithError("no generated data file");
        return;
    }
    const layout::ClassMeshes* classes[] = {&layout::kMechaMeshes, &layout::kOverlayMeshes,
                                            &layout::kRoadMeshes, &layout::kTunnelMeshes};
    // This is the number of index bytes one iteration checks: indexCount * indexBytes, summed over
    // every object of all four classes. SetBytesProcessed turns it into a throughput.
    int64_t indexBytes = 0;
    for (const layout::ClassMeshes* c : classes)
        for (int k = 0; k < c->objectCount; ++k)
            indexBytes += int64_t(c->objects[k].indexCount) * c->objects[k].indexBytes;
    for (auto _ : state) {
        for (const layout::ClassMeshes* c : classes)
            checkMeshIndices(bytes.data(), *c);
        // ClobberMemory keeps the compiler from dropping the checks as work whose result is never
        // used.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * indexBytes);
}

BENCHMARK(checkAllClasses)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
