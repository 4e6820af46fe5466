/*
 * Builds the playback timeline of a trip from GroupIntoTrips, and converts a recording's 0..1
 * position to seconds on the trip's clock and back. TimelineOf finds the trip that holds the
 * current recording and gives each track member its offset from the first one's start.
 * TripSecondsAt and MomentAt map across that timeline in opposite directions. NextAfter and
 * ShouldPreload choose the file that follows and when to load it. ReadTripRecording takes a
 * duration and channel count from the AVI header, so grouping does not need full metadata.
 */
#include "analysis/TripPlayback.h"

#include "recording/AviHeader.h"

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

double TripTimeline::Seconds() const
{
    // Overlapping files can end after a later one, so the largest end is taken rather than the
    // last part's end; an empty timeline gives 0.
    double end = 0.0;
    for (const Part& part : parts)
        end = std::max(end, part.offset + part.duration);
    return end;
}

std::optional<std::size_t> TripTimeline::PartOf(std::size_t index) const
{
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (parts[i].index == index)
            return i;
    return std::nullopt;
}

std::optional<std::size_t> TripTimeline::NextAfter(std::size_t index) const
{
    const auto part = PartOf(index);
    // Only a part that is followed by another has a successor; e.g. with parts for list indices 7,
    // 3, 9, NextAfter(3) is 9, while NextAfter(9) and NextAfter(5) are nullopt.
    if (!part || *part + 1 >= parts.size())
        return std::nullopt;
    return parts[*part + 1].index;
}

TripTimeline TimelineOf(std::span<const TripRecording> recordings, std::size_t current, double maxGapSeconds)
{
    if (current >= recordings.size())
        return {};
    for (const Trip& trip : GroupIntoTrips(recordings, maxGapSeconds)) {
        if (std::find(trip.track.begin(), trip.track.end(), current) == trip.track.end())
            continue;
        // A trip whose track is a single recording has nothing to hand over to, so it gets the
        // same empty timeline as an unknown one.
        if (trip.track.size() < 2)
            return {};
        TripTimeline timeline;
        // Offsets count from the track's first recording, so the first part sits at 0, and an
        // Event recording left out of the track does not shift the clock.
        const double first = EpochSeconds(recordings[trip.track.front()].start);
        for (const std::size_t index : trip.track)
            timeline.parts.push_back(
                {index, EpochSeconds(recordings[index].start) - first, recordings[index].duration});
        return timeline;
    }
    return {};
}

bool ShouldPreload(float position, double duration, double leadSeconds)
{
    if (!std::isfinite(position) || !std::isfinite(duration) || duration <= 0.0)
        return false;
    // Example: position 0.95 of a 60 s recording leaves 3 s, within the default 4 s lead, so
    // preloading starts; a 3 s recording preloads even at position 0.
    const double left = (1.0 - std::clamp(static_cast<double>(position), 0.0, 1.0)) * duration;
    return left <= leadSeconds;
}

std::optional<double> TripSecondsAt(const TripTimeline& timeline, std::size_t index, float position)
{
    const auto part = timeline.PartOf(index);
    if (!part)
        return std::nullopt;
    const TripTimeline::Part& at = timeline.parts[*part];
    // A position that is not a number counts as the part's start.
    const double within = std::isfinite(position) ? std::clamp(static_cast<double>(position), 0.0, 1.0) : 0.0;
    return at.offset + within * at.duration;
}

std::optional<TripMoment> MomentAt(const TripTimeline& timeline, double seconds)
{
    if (timeline.parts.empty())
        return std::nullopt;
    if (!std::isfinite(seconds))
        seconds = 0.0;
    // The last part whose start is not after the moment; before the first part, the first.
    std::size_t chosen = 0;
    for (std::size_t i = 0; i < timeline.parts.size(); ++i)
        if (timeline.parts[i].offset <= seconds)
            chosen = i;
    const TripTimeline::Part& part = timeline.parts[chosen];
    const double within = seconds - part.offset;
    // A part of unknown length has no fraction to compute, which also avoids dividing by zero.
    if (part.duration <= 0.0)
        return TripMoment{part.index, 0.0f};
    // Example: with parts at 0 (60 s long) and 65, second 62 lies past the first part's end, so
    // the moment is the second part at 0; second 30 gives the first part at 0.5.
    if (within >= part.duration && chosen + 1 < timeline.parts.size())
        return TripMoment{timeline.parts[chosen + 1].index, 0.0f};  // in the gap after it
    // A position of 1 is the end, which the engine reports rather than shows: stay on the last picture.
    const double fraction = std::clamp(within / part.duration, 0.0, 0.999);
    return TripMoment{part.index, static_cast<float>(fraction)};
}

TripRecording ReadTripRecording(const RecordingItem& item)
{
    TripRecording recording = TripRecording::Of(item);
    if (!item.IsPlayable())
        return recording;
    const int fd = ::open(item.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return recording;
    struct stat status {};
    AviHeader header;
    const ByteReader read = [fd](int64_t pos, unsigned char* out, size_t count) {
        // The buffer is zeroed first so bytes that a read does not fill are zero.
        std::fill(out, out + count, 0);
        return ::pread(fd, out, count, pos) >= 0;
    };
    const bool ok = ::fstat(fd, &status) == 0 && ReadAviHeader(read, status.st_size, header);
    ::close(fd);
    const AviStream* video = ok ? header.FirstVideo() : nullptr;
    if (!video || video->rate == 0 || video->scale == 0)
        return recording;
    // Length is frames times scale over rate; e.g. 1800 frames at scale 1 and rate 30 give 60 s.
    const double seconds = double(video->length) * double(video->scale) / double(video->rate);
    // The channel count is taken only together with a usable duration, so a header without one
    // leaves both of the item's values as they were.
    if (std::isfinite(seconds) && seconds > 0.0) {
        recording.duration = seconds;
        recording.channelCount = header.VideoStreams();
    }
    return recording;
}
