// Benchmark driver for the evidence video: tessaro_bench_evidence SOURCE START END OUT [LAYOUT] writes one
// and prints its wall time, where the time went on its two threads (decode, compose with the caption,
// waiting for room; encode, waiting for pictures) and the peak RSS.

#include "evidence/EvidenceVideo.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: tessaro_bench_evidence SOURCE START END OUT [side|pip|front|rear]\n");
        return 2;
    }
    EvidenceRequest request;
    request.source = argv[1];
    request.start = std::atof(argv[2]);
    request.end = std::atof(argv[3]);
    request.destination = argv[4];
    request.layout = ParseEvidenceLayout(argc == 6 ? argv[5] : "side").value_or(EvidenceLayout::Side);
    EvidenceTimings timings;
    const auto start = std::chrono::steady_clock::now();
    const Result ok = WriteEvidenceVideo(request, {}, &timings);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok) {
        std::fprintf(stderr, "evidence video failed: %s\n", ok.Describe().c_str());
        return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("seconds=%.6f decode=%.3f compose=%.3f full=%.3f encode=%.3f empty=%.3f frames=%d size=%dx%d "
                "peak_rss_kib=%ld\n",
                seconds, timings.decode, timings.compose, timings.waitForEncoder, timings.encode,
                timings.waitForPictures, timings.frames, timings.width, timings.height, usage.ru_maxrss);
    return 0;
}
