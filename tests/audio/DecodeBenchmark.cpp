// Decoding throughput of the full show music: vrex::VorbisDecoder against
// Debian's oggdec writing to /dev/null, in the same run, and their ratio.
//   audio_decode_benchmark [--music FILE.ogg] [benchmark options]
// Without --music the 170 s piece is generated into a temporary folder.
#include "MusicEncoder.h"
#include "MusicSynth.h"

#include <vrex/File.h>
#include <vrex/VorbisDecoder.h>

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

std::string musicPath;

// Each iteration opens the file again and builds a fresh decoder, so every run decodes the whole
// stream from its start; `bytes` sums over all iterations, which is what SetBytesProcessed expects
// for a throughput figure.
void decodeWithVrex(benchmark::State& state) {
    std::vector<char> buffer(8192);
    long long bytes = 0;
    for (auto _ : state) {
        vrex::Pointer<vrex::VorbisDecoder> decoder = new vrex::VorbisDecoder(
            vrex::File::open(boost::filesystem::path(musicPath), vrex::File::Read));
        // readData returns 0 at the end of the stream, which ends the loop; 8192 bytes are asked
        // for each time.
        while (int n = decoder->readData(buffer.data(), buffer.size())) {
            bytes += n;
        }
        // Keeps the decoded bytes in use, so the decoding cannot be optimised away.
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(bytes);
}

// oggdec runs as a child process, once per iteration; a failing command stops this benchmark with
// an error instead of timing a failure.
void decodeWithOggdec(benchmark::State& state) {
    std::string command = "oggdec -Q -R -o /dev/null '" + musicPath + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("oggdec failed");
            break;
        }
    }
    // The same PCM as the decoder's: 170 s of 16-bit stereo.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 7497000LL * 4);
}

// Real time is measured because the decoding of oggdec happens in another process, whose CPU time
// the benchmark's own timer would not see. These settings also make up the names that main looks
// up for the ratio.
BENCHMARK(decodeWithVrex)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(decodeWithOggdec)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

// Keeps each benchmark's real time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Records each run's adjusted real time under its full name, then leaves the printing to the
    // console reporter.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

// --music and its value are taken out of argv, so that benchmark::Initialize only sees its own
// options; a --music with nothing after it is passed on unchanged.
int main(int argc, char** argv) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--music") == 0 && i + 1 < argc) {
            musicPath = argv[++i];
        } else {
            args.push_back(argv[i]);
        }
    }
    boost::filesystem::path temp;
    if (musicPath.empty()) {
        temp = boost::filesystem::temp_directory_path() /
               boost::filesystem::unique_path("vrex-bench-%%%%-%%%%");
        boost::filesystem::create_directories(temp);
        musicPath = (temp / "OSPRAIN-4_VREX.ogg").string();
        std::string error;
        if (!musicgen::encodeVorbis(musicgen::synthesise(musicgen::pieceSeconds), musicgen::channels,
                                    musicgen::sampleRate, 0.5f, musicPath, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Both keys must match the names that the BENCHMARK lines build; when either is missing, for
    // example because a filter skipped it, no ratio is printed.
    auto vrexTime = reporter.times.find("decodeWithVrex/iterations:5/real_time");
    auto oggdecTime = reporter.times.find("decodeWithOggdec/iterations:5/real_time");
    if (vrexTime != reporter.times.end() && oggdecTime != reporter.times.end()) {
        std::printf("decoder time / oggdec time: %.3f (below 1: the decoder is faster)\n",
                    vrexTime->second / oggdecTime->second);
    }
    // `temp` is set only when the piece was generated here, so a file given with --music is never
    // removed; removal errors are ignored.
    if (!temp.empty()) {
        boost::system::error_code ignored;
        boost::filesystem::remove_all(temp, ignored);
    }
    return 0;
}
