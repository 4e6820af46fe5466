/*
 * Checks the video of a generated sample recording in two ways: by running ffprobe and ffmpeg as
 * child processes, and by scanning the raw H.264 chunks of each channel. ProbeStreams and
 * DecodeErrors turn the tools' output into per-stream fields or error text, and DecodedFrames
 * counts the frames ffmpeg reports. NalUnits and IsKeyFrame walk the start codes inside the chunks
 * that FramesOf returns for a chunk id. Most tests share FiveSecondRecording and only read it,
 * although the key-frame test writes scratch files into its directory. The last test builds its
 * own real-size recording in a TempDir.
 */
#include "support/GeneratedFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace {

// ffprobe's compact output, one map of key=value per stream.
std::vector<std::map<std::string, std::string>> ProbeStreams(const std::string& path)
{
    // "-v error" limits stderr to real errors, and the compact format prints each stream as one
    // line of '|'-separated fields.
    const ProgramRun run = RunProgram({"ffprobe", "-v", "error", "-show_entries",
                                       "stream=index,codec_type,codec_name,width,height,sample_rate", "-of",
                                       "compact", path});
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
    // void; on a failed run parsing still goes on over whatever was printed.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::map<std::string, std::string>> streams;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        std::map<std::string, std::string> fields;
        std::istringstream parts(line);
        // Fields without '=', such as the leading section name of each compact line, are skipped.
        for (std::string part; std::getline(parts, part, '|');)
            if (auto eq = part.find('='); eq != std::string::npos)
                fields[part.substr(0, eq)] = part.substr(eq + 1);
        // Every output line adds a map, even one with no fields, so the stream count equals the
        // number of lines printed.
        streams.push_back(fields);
    }
    return streams;
}

// Decodes one stream (addressed by absolute index: the text stream may look like MP3 to ffmpeg) and
// returns ffmpeg's complaints; empty when everything decoded.
std::string DecodeErrors(const std::vector<std::string>& input)
{
    // -nostdin keeps ffmpeg from reading the test process's standard input.
    std::vector<std::string> argv{"ffmpeg", "-nostdin", "-v", "error"};
    argv.insert(argv.end(), input.begin(), input.end());
    // Decoding into the null muxer writes nothing, so anything left on stderr comes from decoding
    // itself.
    argv.insert(argv.end(), {"-f", "null", "-"});
    const ProgramRun run = RunProgram(argv);
    // A nonzero exit is folded into the text, so a comparison with "" fails even when ffmpeg
    // printed nothing.
    return run.exitCode == 0 ? run.err : "exit " + std::to_string(run.exitCode) + ": " + run.err;
}

int DecodedFrames(const std::string& h264Path)
{
    // framecrc prints one line per decoded frame after '#' header lines. The exit code is ignored,
    // so a stream that cannot be decoded simply counts zero frames.
    const ProgramRun run = RunProgram({"ffmpeg", "-nostdin", "-v", "quiet", "-f", "h264", "-i", h264Path,
                                       "-f", "framecrc", "-"});
    int frames = 0;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
        frames += !line.empty() && line[0] != '#';
    return frames;
}

// One NAL unit found in a chunk: how many bytes its start code takes (3 or 4) and the type from
// the low five bits of its header byte.
struct NalUnit {
    size_t startCodeLength;
    int type;
};

// Every NAL unit of a chunk with the length of its start code.
std::vector<NalUnit> NalUnits(const std::string& frame)
{
    std::vector<NalUnit> units;
    // The bound keeps the header byte at i + 3 inside the chunk, so a start code in the last three
    // bytes is not reported.
    for (size_t i = 0; i + 3 < frame.size(); ++i)
        if (frame[i] == 0 && frame[i + 1] == 0 && frame[i + 2] == 1) {
            // A zero just before the 00 00 01 makes it a four-byte start code. For "\0\0\0\1\x65"
            // the match is at i = 1 and its length is 4; a match at i = 0 is always 3.
            const size_t length = i > 0 && frame[i - 1] == 0 ? 4 : 3;
            // Masking with 0x1F keeps the type: 0x65 gives 5, 0x67 gives 7, 0x68 gives 8.
            units.push_back({length, frame[i + 3] & 0x1F});
        }
    return units;
}

// Looks only at the header byte after a four-byte start code, so the first chunk (starting with
// the SPS) and a chunk starting with an IDR slice both count.
bool IsKeyFrame(const std::string& frame) { return frame.size() > 4 && (frame[4] == 0x65 || frame[4] == 0x67); }

// The third stream's codec and sample rate are checked, the fourth stream's fields are not. Both
// video streams must decode without a single complaint.
TEST(SampleCardVideo, FfprobeSeesFourStreamsAndBothChannelsDecode)
{
    const SharedRecording& rec = FiveSecondRecording();
    const auto streams = ProbeStreams(rec.path);
    // ASSERT first, because at() below throws for a missing key and indexing would go past the end
    // otherwise.
    ASSERT_EQ(streams.size(), 4u);
    EXPECT_EQ(streams[0].at("codec_name"), "h264");
    EXPECT_EQ(streams[0].at("width") + "x" + streams[0].at("height"), "640x352");
    EXPECT_EQ(streams[1].at("codec_name"), "h264");
    EXPECT_EQ(streams[1].at("width") + "x" + streams[1].at("height"), "320x180");
    EXPECT_EQ(streams[2].at("codec_name"), "pcm_s16le");
    EXPECT_EQ(streams[2].at("sample_rate"), "4410");

    // Streams are picked by absolute index, as DecodeErrors requires.
    EXPECT_EQ(DecodeErrors({"-i", rec.path, "-map", "0:0"}), "");
    EXPECT_EQ(DecodeErrors({"-i", rec.path, "-map", "0:1"}), "");
}

TEST(SampleCardVideo, EachChannelStartsWithTwentyOneBytesOfParameterSetsAndNothingElseRepeatsThem)
{
    const SharedRecording& rec = FiveSecondRecording();
    for (const char* id : {"00dc", "01dc"}) {
        SCOPED_TRACE(id);
        const std::vector<std::string> frames = FramesOf(rec.bytes, id);
        ASSERT_FALSE(frames.empty());
        const std::string& first = frames.front();
        const std::string startCode("\0\0\0\1", 4);
        // At least 26 bytes, so substr(21, 5) below reads a whole start code plus the slice
        // header.
        ASSERT_GT(first.size(), 26u);
        EXPECT_EQ(first.substr(0, 4), startCode);
        EXPECT_EQ(first[4], 0x67) << "SPS first";
        // Searching from byte 4 skips the leading start code, so this finds the start code of the
        // second unit.
        const size_t pps = first.find(startCode, 4);
        ASSERT_NE(pps, std::string::npos);
        EXPECT_EQ(first[pps + 4], 0x68) << "then PPS";
        // The SPS and PPS together take bytes 0 to 20; the 21-byte prefix used by the next test
        // depends on this.
        EXPECT_EQ(first.substr(21, 5), startCode + "\x65") << "the IDR slice begins at byte 21";

        int keyFrames = 0;
        for (size_t f = 0; f < frames.size(); ++f) {
            keyFrames += IsKeyFrame(frames[f]);
            // Each chunk must open with a four-byte start code, which IsKeyFrame's test of byte 4
            // relies on.
            ASSERT_EQ(frames[f].substr(0, 4), startCode) << "frame " << f;
            for (const NalUnit& nal : NalUnits(frames[f])) {
                EXPECT_EQ(nal.startCodeLength, 4u) << "frame " << f;
                // Slice types 1 and 5 may appear anywhere; parameter set types 7 and 8 only in
                // chunk 0, so a repeat of them later fails here.
                const bool allowed = nal.type == 1 || nal.type == 5 || (f == 0 && (nal.type == 7 || nal.type == 8));
                EXPECT_TRUE(allowed) << "NAL type " << nal.type << " in frame " << f;
            }
        }
        // A fixed GOP of one second: a key frame every 30 front or 10 rear frames.
        EXPECT_EQ(keyFrames, rec.truth.Stream(id)->keyFrames);
        // The count must agree with the generator's own record and with the fixed value.
        EXPECT_EQ(keyFrames, 6);
    }
}

TEST(SampleCardVideo, MidFileKeyFrameDecodesWhenPrefixedWithTheChannelsParameterSets)
{
    const SharedRecording& rec = FiveSecondRecording();
    for (const char* id : {"00dc", "01dc"}) {
        SCOPED_TRACE(id);
        const std::vector<std::string> frames = FramesOf(rec.bytes, id);
        std::string keyFrame;
        // Starting at 1 skips the first chunk, and the loop keeps the last key frame it meets.
        for (size_t f = 1; f < frames.size(); ++f)
            if (IsKeyFrame(frames[f]))
                keyFrame = frames[f];
        ASSERT_FALSE(keyFrame.empty());
        // A mid-file key frame holds only the IDR slice, with no parameter sets of its own.
        ASSERT_EQ(keyFrame.substr(0, 5), std::string("\0\0\0\1\x65", 5)) << "no parameter sets mid-file";

        const std::string prefixed = (rec.dir.path() / (std::string(id) + "_prefixed.h264")).string();
        const std::string bare = (rec.dir.path() / (std::string(id) + "_bare.h264")).string();
        // The first 21 bytes of chunk 0 are exactly the SPS and PPS checked by the previous test,
        // so the prefixed file is a complete decodable stream.
        WriteFileBytes(prefixed, frames.front().substr(0, 21) + keyFrame);
        WriteFileBytes(bare, keyFrame);
        EXPECT_EQ(DecodeErrors({"-f", "h264", "-i", prefixed}), "");
        EXPECT_EQ(DecodedFrames(prefixed), 1);
        // Without the prefix ffmpeg has no parameter sets and decodes nothing.
        EXPECT_EQ(DecodedFrames(bare), 0) << "the key frame must depend on the first frame's parameter sets";
    }
}

}  // namespace

// On request the generator writes what a real camera writes: 1080p front at 10 Mbit/s and 720p rear at
// 5 Mbit/s, both at 30 frames per second, so that playback costs can be measured on it.
TEST(SampleCardVideo, RealSizeRecordingHasTheCamerasSizesRatesAndBitRates)
{
    // A fresh directory, since this recording is larger and is not shared with other tests.
    TempDir dir;
    const std::string path = MakeRecording(dir.path(), {"--real-size", "--seconds", "2"});
    const GroundTruth truth = LoadGroundTruth(path);
    ASSERT_EQ(truth.streams.size(), 4u);
    struct Expected {
        int width, height;
        double megabits;
    };
    // Indexed by channel, matching the order of truth.streams and the absolute stream index used
    // for -map.
    const Expected expected[] = {{1920, 1080, 10.0}, {1280, 720, 5.0}};
    const std::string bytes = ReadFileBytes(path);
    for (int channel = 0; channel < 2; ++channel) {
        const TruthStream& stream = truth.streams[channel];
        SCOPED_TRACE(stream.id);
        EXPECT_EQ(stream.width, expected[channel].width);
        EXPECT_EQ(stream.height, expected[channel].height);
        // rate divided by scale is the frame rate the ground truth gives.
        EXPECT_NEAR(double(stream.rate) / stream.scale, 30.0, 0.1);
        EXPECT_NEAR(stream.seconds, 2.0, 0.05);
        size_t frameBytes = 0;
        for (const std::string& frame : FramesOf(bytes, stream.id))
            frameBytes += frame.size();
        // Over two seconds the encoder's buffer lets the first key frames overshoot the rate somewhat.
        const double megabits = frameBytes * 8.0 / stream.seconds / 1e6;
        // The window is 7 to 15 Mbit/s for the front channel and 3.5 to 7.5 for the rear.
        EXPECT_GT(megabits, expected[channel].megabits * 0.7);
        EXPECT_LT(megabits, expected[channel].megabits * 1.5);
        EXPECT_EQ(DecodeErrors({"-i", path, "-map", "0:" + std::to_string(channel)}), "");
    }
}
