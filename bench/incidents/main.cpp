// Time of the incident detection over one recording's samples, read once:
//   tessaro_bench_incidents RECORDING.avi
// prints the best of several batches as microseconds per recording and the budget's ratio to it.

#include "analysis/Incidents.h"
#include "recording/LoadRecording.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

constexpr double kBudgetMicroseconds = 1000.0;  // a 60 s recording in at most 1 ms
constexpr int kBatches = 15;
constexpr int kRunsPerBatch = 200;

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tessaro_bench_incidents RECORDING.avi\n");
        return 2;
    }
    std::string reason;
    const auto item = LoadRecording(argv[1], reason);
    if (!item) {
        std::fprintf(stderr, "incidents bench: %s\n", reason.c_str());
        return 1;
    }
    std::size_t found = 0;
    double best = 1e30;
    for (int batch = 0; batch < kBatches; ++batch) {
        const auto start = std::chrono::steady_clock::now();
        for (int run = 0; run < kRunsPerBatch; ++run)
            found += FindIncidents(*item).size();
        const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
        best = std::min(best, spent.count() / kRunsPerBatch);
    }
    std::printf("recording: %d s, %zu G-sensor samples, %zu GPS samples, %zu incidents\n", item->duration,
                item->gSensorSamples.size(), item->gpsSamples.size(), found / (kBatches * kRunsPerBatch));
    std::printf("detection: %.2f us per recording (budget %.0f us)\n", best, kBudgetMicroseconds);
    std::printf("microseconds=%.3f\n", best);
    return 0;
}
