// The show's frame cost and its data file's load time. Needs an X server with
// GLX: run it as tests/support/with-xvfb build-*/tests/show/show_benchmark.
//
//   ShowFrames/<stretch>  frames of the show at 640 x 360 over a fixed stretch
//                         of the timeline (a fixed number of frames), each
//                         drawn, swapped and finished;
//                         "fps" is frames per second of wall time, CPU time is
//                         the process's (llvmpipe draws on worker threads)
//   LoadDataFile          vrex::Engine::loadFile of the generated data file
//                         (read whole, 17 textures with mipmaps, buffers, programs)
//   CatDataFile           `cat` of the same file to /dev/null, for comparison
#include "Show.h"
#include "content/ProductionContent.h"

#include "DataFile.h"
#include "MusicEncoder.h"
#include "MusicSynth.h"
#include "TestSupport.h"

#include <vrex/Display.h>
#include <vrex/OpenGL/GLFunctions.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The benchmark's files, removed at exit.
std::unique_ptr<testsupport::TempFolder> temp;
std::string folder;
std::string dataPath;
std::string musicPath;

bool prepare() {
    temp = std::make_unique<testsupport::TempFolder>("show-bench");
    folder = temp->path();
    if (folder.empty())
        return false;
    std::string error;
    std::vector<uint8_t> data = datagen::generateDataFile(&error);
    if (data.empty())
        return false;
    dataPath = folder + "/torvelquinde.dat";
    std::ofstream(dataPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    musicPath = folder + "/OSPRAIN-4_VREX.ogg";
    if (!musicgen::encodeVorbis(musicgen::synthesise(1.0), musicgen::channels,
                                musicgen::sampleRate, 0.5f, musicPath, error))
        return false;
    if (!vrex::createWindow(vrex::StringRef("bench", 5), vrex::WindowFlags::Windowed, 640, 360))
        return false;
    glClearColor(0, 0, 0, 1);
    glEnable(GL_DEPTH_TEST);
    return true;
}

ShowFiles benchFiles() {
    ShowFiles f;
    f.dataPath = dataPath;
    f.musicPath = musicPath;
    return f;
}

// Frames from `start` every `step` seconds of show time; the benchmark runs
// exactly the frames of the stretch.
void ShowFrames(benchmark::State& state, float start, float step) {
    ShowRuntime runtime;
    Show show(runtime, benchFiles());
    int64_t frames = 0;
    for (auto _ : state) {
        show.drawFrame(start + float(frames) * step);
        vrex::swapBuffers();
        glFinish();
        ++frames;
    }
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

void LoadDataFile(benchmark::State& state) {
    for (auto _ : state) {
        vrex::Engine engine;
        benchmark::DoNotOptimize(engine.loadFile(boost::filesystem::path(dataPath), &productionContent));
        glFinish();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 29310264);
}

void CatDataFile(benchmark::State& state) {
    const std::string command = "cat '" + dataPath + "' > /dev/null";
    for (auto _ : state)
        benchmark::DoNotOptimize(std::system(command.c_str()));
    state.SetBytesProcessed(int64_t(state.iterations()) * 29310264);
}

} // namespace

// 0 to 10 s at 60 frames per second: the title picture alone.
BENCHMARK_CAPTURE(ShowFrames, overlay_alone_0_to_10s, 0.0f, 1.0f / 60.0f)
    ->Iterations(600)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
// One frame per second of show time from 0.5 to 169.5 s: every scene in its share.
BENCHMARK_CAPTURE(ShowFrames, whole_timeline_every_second, 0.5f, 1.0f)
    ->Iterations(170)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
// One second of each scene alone at 60 frames per second.
BENCHMARK_CAPTURE(ShowFrames, tunnel_30_to_31s, 30.0f, 1.0f / 60.0f)
    ->Iterations(60)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ShowFrames, road_80_to_81s, 80.0f, 1.0f / 60.0f)
    ->Iterations(60)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ShowFrames, mecha_130_to_131s, 130.0f, 1.0f / 60.0f)
    ->Iterations(60)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LoadDataFile)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(CatDataFile)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!prepare()) {
        std::fprintf(stderr, "show_benchmark: set-up failed (is an X server with GLX set?)\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vrex::destroyWindow();
    temp.reset();
    return 0;
}
