// Time of grouping a card's recordings into trips: 5,000 recordings (a month of commuting: drives of
// one-minute files, an Event now and then, parking between), grouped from the scanned list.
//   tessaro_bench_trips
// prints the best of several runs in milliseconds and the budget's ratio to it.
//   tessaro_bench_trips play <skin folder> <card folder>
// plays a card of consecutive recordings through instead (see Playback.cpp).

#include "analysis/Trips.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kBudgetMs = 10.0;
constexpr int kRecordings = 5000;
constexpr int kRuns = 30;

std::vector<TripRecording> MonthOfDriving()
{
    std::mt19937 random(31);
    std::vector<TripRecording> recordings;
    DateTime start = DateTime::FromCalendar(2012, 8, 1, 7, 30, 0);
    double at = 0;
    while (recordings.size() < kRecordings) {
        const int files = 10 + static_cast<int>(random() % 50);
        for (int i = 0; i < files && recordings.size() < kRecordings; ++i) {
            DateTime begin = start;
            begin.value += at / 86400.0;
            recordings.push_back({begin, 60, 2, Always, true});
            if (random() % 40 == 0) {
                DateTime event = begin;
                event.value += 20 / 86400.0;
                recordings.push_back({event, 20, 2, Event, true});
            }
            at += 60 + static_cast<double>(random() % 3);
        }
        at += 1800 + static_cast<double>(random() % 20000);
        for (int i = random() % 4; i > 0 && recordings.size() < kRecordings; --i) {
            DateTime parked = start;
            parked.value += at / 86400.0;
            recordings.push_back({parked, 30, 2, Parking, true});
            at += 900;
        }
    }
    recordings.resize(kRecordings);
    // The scan hands the list sorted by start; the Events written beside a file keep it nearly so.
    std::stable_sort(recordings.begin(), recordings.end(),
                     [](const TripRecording& a, const TripRecording& b) { return a.start.value < b.start.value; });
    return recordings;
}

}  // namespace

int RunPlayback(int argc, char** argv);

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "play")
        return RunPlayback(argc, argv);
    const std::vector<TripRecording> recordings = MonthOfDriving();
    std::size_t trips = 0;
    double best = 1e30;
    for (int run = 0; run < kRuns; ++run) {
        const auto begin = std::chrono::steady_clock::now();
        trips = GroupIntoTrips(recordings).size();
        const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - begin;
        best = std::min(best, spent.count());
    }
    std::printf("%d recordings in %zu trips: %.3f ms (budget %.0f ms)\n", kRecordings, trips, best, kBudgetMs);
    std::printf("RESULT group_ms_5000=%.3f budget_ratio=%.1f trips=%zu\n", best, kBudgetMs / best, trips);
    return 0;
}
