/*
 * Generates synthetic camera recordings as AVI bytes, each with a JSON sidecar describing what
 * went in. GenerateRecording encodes test video through a cache kept for the whole process and
 * synthesizes a tone for audio. It also turns telemetry into text records, interleaves all chunks
 * by time and hands them to avi::BuildAvi, then counts chunks and key frames per stream for the
 * sidecar. The power-cut and aborted variants reuse it and adjust the bytes or sidecar afterwards.
 * WriteRecordingFiles writes a recording before its sidecar.
 */
#include "Recording.h"

#include "devsupport/AviLayout.h"

#include "FileOutput.h"
#include "Telemetry.h"
#include "VideoEncoder.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

namespace {

// The rates the camera writes into its stream headers; the scales make them about 30 and 10 frames
// per second, 4410 audio samples per second and kTextRecordsPerSecond text records per second.
constexpr uint32_t kFrontRate = 22056, kFrontScale = 735;
constexpr uint32_t kRearRate = 9342, kRearScale = 934;
constexpr uint32_t kAudioRate = 44100, kAudioScale = 10;
constexpr uint32_t kTextRate = 20250, kTextScale = kTextRate / kTextRecordsPerSecond;
constexpr uint32_t kAudioSamplesPerSecond = kAudioRate / kAudioScale;
// Each audio chunk holds 4410 / 10 = 441 samples.
constexpr uint32_t kAudioChunksPerSecond = 10;

// Every frame whose time lies before the end of the recording.
int FramesIn(int seconds, uint32_t rate, uint32_t scale)
{
    // Rounds up. 20 s of front video is 441120 / 735 = 600.16, so 601 frames; the rear's 186840 /
    // 934 = 200.04 gives 201. The 64-bit product keeps seconds * rate from overflowing.
    return static_cast<int>((static_cast<uint64_t>(seconds) * rate + scale - 1) / scale);
}

// A quiet 440 Hz tone that swells and fades once a second, 16-bit little-endian.
std::string AudioBlock(uint32_t firstSample, uint32_t count)
{
    std::string block;
    block.reserve(count * 2);
    for (uint32_t i = 0; i < count; ++i) {
        // Time comes from the absolute sample number, so consecutive blocks continue one unbroken
        // wave.
        const double t = double(firstSample + i) / kAudioSamplesPerSecond;
        // The envelope runs between 0 and 1 once a second, so samples stay within ±1500.
        const double envelope = 0.5 + 0.5 * std::sin(2 * M_PI * t);
        const auto sample = static_cast<int16_t>(std::lround(1500.0 * envelope * std::sin(2 * M_PI * 440.0 * t)));
        // Low byte first.
        block.push_back(static_cast<char>(sample & 0xFF));
        block.push_back(static_cast<char>((sample >> 8) & 0xFF));
    }
    return block;
}

// A chunk with its time in seconds and its stream index, kept only until sorting.
struct TimedChunk {
    double time;
    int stream;
    avi::MediaChunk chunk;
};

// The test pictures depend only on the number of frames, so a run that writes many recordings of one
// length (a demo card) encodes them once: x264 is nearly all of a recording's making time.
bool EncodeOnce(const ChannelPicture& front, int frontFrames, const ChannelPicture& rear, int rearFrames,
                EncodedChannels& video, std::string& reason)
{
    using Key = std::tuple<int, int, int, int, int, int, int, int, int, int>;
    // The cache lives for the whole process and is keyed by every picture value used here. A
    // failed encode stores nothing, so the next call tries again.
    static std::map<Key, EncodedChannels> encoded;
    const Key key(frontFrames, rearFrames, front.keyFrameInterval, rear.keyFrameInterval, front.width, front.height,
                  rear.width, rear.height, front.kilobitsPerSecond, rear.kilobitsPerSecond);
    auto it = encoded.find(key);
    if (it == encoded.end()) {
        std::optional<EncodeRequest> rearRequest;
        // A rear count of zero, passed for one-channel recordings, encodes the front only.
        if (rearFrames > 0)
            rearRequest = EncodeRequest{rear, rearFrames};
        EncodedChannels fresh;
        if (!EncodeChannels({front, frontFrames}, rearRequest, fresh, reason))
            return false;
        it = encoded.emplace(key, std::move(fresh)).first;
    }
    video = it->second;
    return true;
}

using Json = nlohmann::ordered_json;

// File names are bytes; a name that is not valid UTF-8 is written with U+FFFD in place of the bad bytes.
std::string JsonText(const Json& value)
{
    // Indented by two spaces, with non-ASCII characters kept as UTF-8 rather than escaped, and
    // ending in a newline.
    return value.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

Json StreamJson(const avi::AviStream& stream, int chunks, int keyFrames)
{
    // seconds is the played length in stream units, converted through scale / rate.
    return {{"id", stream.chunkId},
            {"type", stream.type},
            {"scale", stream.scale},
            {"rate", stream.rate},
            {"length", stream.length},
            {"chunks", chunks},
            {"suggestedBufferSize", stream.suggestedBufferSize},
            {"sampleSize", stream.sampleSize},
            {"width", stream.width},
            {"height", stream.height},
            {"keyFrames", keyFrames},
            {"seconds", double(stream.playedUnits) * stream.scale / stream.rate}};
}

std::string GroundTruthJson(const RecordingSpec& spec, const std::string& fileName,
                            const std::vector<avi::AviStream>& streams, const std::vector<int>& chunkCounts,
                            const std::vector<int>& keyFrames, const Telemetry& telemetry)
{
    // Sums every video stream, so a two-channel recording counts both front and rear lengths.
    uint32_t totalFrames = 0;
    for (const avi::AviStream& stream : streams)
        if (stream.type == "vids")
            totalFrames += stream.length;
    // streams always begins with the front video, as GenerateRecording builds it.
    const avi::AviStream& front = streams.front();
    // What a reader computes from the front stream's header: dwLength / (dwRate / dwScale), truncated.
    const int duration = static_cast<int>(double(front.length) / (double(front.rate) / front.scale));

    Json json = {{"file", fileName},
                 {"variant", "complete"},
                 {"kind", spec.kind},
                 {"start", spec.start.ToNameText()},
                 {"seed", spec.seed},
                 {"seconds", spec.seconds},
                 {"channels", spec.channels},
                 {"durationSeconds", duration},
                 {"totalFrames", totalFrames},
                 {"impactSample", telemetry.impactSample},
                 {"incidents", Json::array()},
                 {"streams", Json::array()},
                 {"gps", Json::array()},
                 {"gsensor", Json::array()}};
    // chunkCounts and keyFrames must be parallel to streams, with one entry per stream.
    for (size_t i = 0; i < streams.size(); ++i)
        json["streams"].push_back(StreamJson(streams[i], chunkCounts[i], keyFrames[i]));
    for (const IncidentTruth& incident : telemetry.incidents)
        json["incidents"].push_back(
            {{"kind", incident.kind}, {"time", incident.time}, {"strength", incident.strength}});
    for (const GpsTruth& g : telemetry.gps)
        json["gps"].push_back({{"time", g.clockTime},
                               {"latitude", g.latitude},
                               {"longitude", g.longitude},
                               {"speed", g.speedKmh},
                               {"valid", g.valid},
                               {"sentence", g.sentence}});
    for (const GSensorTruth& m : telemetry.gsensor)
        json["gsensor"].push_back({{"x", m.values[0] / 32.0}, {"y", m.values[1] / 32.0}, {"z", m.values[2] / 32.0}});
    return JsonText(json);
}

}  // namespace

bool IsCameraKind(const std::string& kind)
{
    // The six kinds accepted by --kind and by DefaultsFromName.
    static const char* const kKinds[] = {"REC", "EVT", "EVS", "PRK", "PAK", "MDI"};
    return std::find(std::begin(kKinds), std::end(kKinds), kind) != std::end(kKinds);
}

// MDI is not an event kind here; FolderFor in Card.cpp adds it separately when choosing the
// folder.
bool IsEventKind(const std::string& kind) { return kind == "EVT" || kind == "EVS"; }

std::string CameraFileName(const std::string& kind, const CameraTime& start)
{
    // The name is the kind, an underscore, the start time from ToNameText and the fixed _F.avi
    // suffix.
    return kind + "_" + start.ToNameText() + "_F.avi";
}

bool GenerateRecording(const RecordingSpec& spec, const std::string& fileName, GeneratedRecording& out,
                       std::string& reason)
{
    const bool twoChannels = spec.channels == 2;
    // At real size the rear camera runs at the front's 30 frames per second.
    const uint32_t rearRate = spec.realSize ? kFrontRate : kRearRate;
    const uint32_t rearScale = spec.realSize ? kFrontScale : kRearScale;
    const int frontFrames = FramesIn(spec.seconds, kFrontRate, kFrontScale);
    const int rearFrames = FramesIn(spec.seconds, rearRate, rearScale);

    ChannelPicture front = spec.realSize ? RealSizeFrontPicture() : FrontPicture();
    ChannelPicture rear = spec.realSize ? RealSizeRearPicture() : RearPicture();
    if (spec.frontKeyInterval > 0)
        front.keyFrameInterval = spec.frontKeyInterval;
    if (spec.rearKeyInterval > 0)
        rear.keyFrameInterval = spec.rearKeyInterval;
    if (spec.frontWidth > 0 && spec.frontHeight > 0) {
        front.width = spec.frontWidth;
        front.height = spec.frontHeight;
        front.parameterSetBytes = 0;
    }
    if (spec.rearWidth > 0 && spec.rearHeight > 0) {
        rear.width = spec.rearWidth;
        rear.height = spec.rearHeight;
        rear.parameterSetBytes = 0;  // another camera's setup may be longer or shorter
    }
    EncodedChannels video;
    // One-channel recordings pass zero rear frames, so no rear video is encoded or cached.
    if (!EncodeOnce(front, frontFrames, rear, twoChannels ? rearFrames : 0, video, reason))
        return false;
    // The telemetry is made once and feeds both the text chunks and the sidecar.
    const Telemetry telemetry = MakeTelemetry(spec.start, spec.seconds, spec.seed, IsEventKind(spec.kind), spec.gps,
                                              spec.placed);

    std::vector<avi::AviStream> streams;
    streams.push_back({"00dc", "vids", "H264", kFrontScale, kFrontRate, 0, uint16_t(front.width),
                       uint16_t(front.height), avi::VideoFormat(front.width, front.height)});
    if (twoChannels)
        streams.push_back({"01dc", "vids", "H264", rearScale, rearRate, 0, uint16_t(rear.width),
                           uint16_t(rear.height), avi::VideoFormat(rear.width, rear.height)});
    // Audio and text have no handler or picture size. Their chunk ids start empty and are filled
    // in below.
    streams.push_back({"", "auds", "", kAudioScale, kAudioRate, 2, 0, 0, avi::PcmFormat(kAudioSamplesPerSecond)});
    streams.push_back({"", "txts", "", kTextScale, kTextRate, 0, 0, 0, ""});
    // A chunk id is the stream's number and kind, so without a rear camera audio is "01wb" and text
    // "02tx"; players map chunks to streams by that number.
    for (size_t i = 0; i < streams.size(); ++i) {
        // Two channels give 00dc, 01dc, 02wb and 03tx.
        const std::string kind = streams[i].type == "vids" ? "dc" : streams[i].type == "auds" ? "wb" : "tx";
        streams[i].chunkId = "0" + std::to_string(i) + kind;
    }

    std::vector<TimedChunk> timed;
    auto addVideo = [&](const CameraVideo& channel, int stream, uint32_t rate, uint32_t scale) {
        for (size_t k = 0; k < channel.frames.size(); ++k)
            timed.push_back({double(k) * scale / rate, stream, {streams[stream].chunkId, channel.frames[k]}});
    };
    addVideo(*video.front, 0, kFrontRate, kFrontScale);
    if (twoChannels)
        addVideo(*video.rear, 1, rearRate, rearScale);
    // Audio follows the last video stream, and text follows audio.
    const int audioStream = twoChannels ? 2 : 1;
    const uint32_t samplesPerChunk = kAudioSamplesPerSecond / kAudioChunksPerSecond;
    // The loop makes seconds * 10 chunks. Chunk j starts at j / 10 s and covers samples from j *
    // 441 on.
    for (uint32_t j = 0; j < uint32_t(spec.seconds) * kAudioChunksPerSecond; ++j)
        timed.push_back({double(j) / kAudioChunksPerSecond, audioStream,
                         {streams[audioStream].chunkId, AudioBlock(j * samplesPerChunk, samplesPerChunk)}});
    for (const TextRecord& record : telemetry.records)
        timed.push_back({record.time, audioStream + 1, {streams[audioStream + 1].chunkId, record.payload}});
    // Interleaved by time as the camera writes them; at equal times in stream order.
    std::stable_sort(timed.begin(), timed.end(), [](const TimedChunk& a, const TimedChunk& b) {
        return std::tie(a.time, a.stream) < std::tie(b.time, b.stream);
    });
    std::vector<avi::MediaChunk> chunks;
    chunks.reserve(timed.size());
    for (TimedChunk& t : timed)
        chunks.push_back(std::move(t.chunk));

    // round(1e6 * 735 / 22056) gives 33324 microseconds.
    const auto microSecondsPerFrame = static_cast<uint32_t>(std::lround(1e6 * kFrontScale / kFrontRate));
    out.bytes = avi::BuildAvi(streams, chunks, microSecondsPerFrame, spec.padChunks);

    std::vector<int> chunkCounts, keyFrames;
    // A chunk belongs to a stream when its id matches. Only video chunks are tested with
    // avi::IndexFlags, and a non-zero result counts as a key frame.
    for (const avi::AviStream& stream : streams) {
        int count = 0, keys = 0;
        for (const avi::MediaChunk& chunk : chunks)
            if (chunk.id == stream.chunkId) {
                ++count;
                keys += stream.type == "vids" && avi::IndexFlags(chunk.id, chunk.data) ? 1 : 0;
            }
        chunkCounts.push_back(count);
        keyFrames.push_back(keys);
    }
    out.groundTruth = GroundTruthJson(spec, fileName, streams, chunkCounts, keyFrames, telemetry);
    return true;
}

std::string PowerCutGroundTruth(const std::string& groundTruth, bool cutLast, const std::string& fileName)
{
    // Parsed without exceptions, so malformed text yields a non-object value and takes the branch
    // below.
    Json json = Json::parse(groundTruth, nullptr, false);
    if (!json.is_object())
        return groundTruth;  // not a sidecar this tool wrote: passed on as it is
    // Only variant and file change; counts, durations and telemetry stay as they were before the
    // cut.
    json["variant"] = cutLast ? "powercut-cut-last" : "powercut";
    json["file"] = fileName;
    return JsonText(json);
}

bool GenerateAbortedFile(const RecordingSpec& spec, const std::string& fileName, std::string& bytes,
                         std::string& reason)
{
    // Copying the spec leaves the caller's length untouched while the recording is forced to one
    // second.
    RecordingSpec oneSecond = spec;
    oneSecond.seconds = 1;
    GeneratedRecording recording;
    // The generated sidecar is discarded. bytes is set only when all three steps succeed.
    if (!GenerateRecording(oneSecond, fileName, recording, reason) ||
        !avi::MakePowerCut(recording.bytes, false, reason) ||
        !avi::CutAfterWholeChunks(recording.bytes, kAbortedFileLimit, reason))
        return false;
    bytes = std::move(recording.bytes);
    return true;
}

std::filesystem::path SidecarPath(const std::filesystem::path& recording)
{
    std::filesystem::path sidecar = recording;
    // replace_extension swaps .avi for .json, or appends .json to a name without an extension.
    return sidecar.replace_extension(".json");
}

bool WriteRecordingFiles(const std::filesystem::path& path, const GeneratedRecording& recording,
                         std::string& reason)
{
    // This short-circuits: no sidecar is written when the recording write fails, and a failed
    // sidecar write leaves the recording in place.
    return WriteFileAtomically(path, recording.bytes, reason) &&
           WriteFileAtomically(SidecarPath(path), recording.groundTruth, reason);
}
