#include "recording/ClipWriter.h"

#include "recording/ExportManifest.h"

#include "infra/DiagnosticLog.h"
#include "infra/SafeFile.h"
#include "recording/AVIFileParser.h"
#include "recording/LittleEndian.h"
#include "recording/WindowReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kClassName = "ClipWriter";

constexpr uint32_t kKeyFrameFlag = 16;
// The codec setup is looked for in this many first bytes of a channel's first frame (the camera's is 21).
constexpr size_t kMaxSetupBytes = 4096;
constexpr size_t kMaxPatchedStreams = 4;
// The index of a long recording runs to tens of MiB and its movie data to GiB: both are streamed through
// windows of these sizes, so that memory stays the same whatever the length of the recording or the clip.
constexpr int64_t kIndexWindowEntries = 4096;
constexpr size_t kChunkHeadWindow = 16 * 1024;
constexpr size_t kIndexOutBytes = 64 * 1024;

int64_t Padded(int64_t size)
{
    return size + (size & 1);
}

// A frame from the middle of a channel lacks the codec setup (SPS and PPS) that the camera writes only
// into the channel's first frame. The setup is the frame's NAL units before its first slice: this is their
// length in the frame's first bytes (H.264 byte stream: units start with 00 00 01 or 00 00 00 01), or 0
// when no slice starts there.
int64_t CodecSetupLength(const std::vector<unsigned char>& frame)
{
    constexpr unsigned char kNalTypeMask = 0x1F;
    constexpr unsigned char kSlice = 1;
    constexpr unsigned char kIdrSlice = 5;
    for (size_t at = 0; at + 3 < frame.size(); ++at) {
        if (frame[at] != 0 || frame[at + 1] != 0 || frame[at + 2] != 1)
            continue;
        const unsigned char type = frame[at + 3] & kNalTypeMask;
        if (type == kSlice || type == kIdrSlice) {
            const size_t start = at > 0 && frame[at - 1] == 0 ? at - 1 : at;  // a four-byte start code
            return static_cast<int64_t>(start);
        }
    }
    return 0;
}

// One entry of the source's index.
struct SourceEntry {
    char id[4] = {};
    uint32_t flags = 0;
    int64_t dataPos = 0;  // first data byte of the chunk, from the entry's offset

    bool Is(const std::string& chunkId) const { return chunkId.size() == 4 && std::memcmp(id, chunkId.data(), 4) == 0; }
};

// The source's index, read entry by entry through a window.
class IndexReader {
public:
    IndexReader() = default;
    IndexReader(const FileHandle* file, int64_t firstEntryPos, int64_t count, int64_t movieListPos)
        : m_file(file), m_firstEntryPos(firstEntryPos), m_count(count), m_movieListPos(movieListPos)
    {
    }

    int64_t Count() const { return m_count; }

    // Entry n (below Count()); false on a read error.
    bool At(int64_t n, SourceEntry& entry)
    {
        if (n < m_windowStart || n >= m_windowStart + m_windowEntries) {
            m_windowEntries = std::min(kIndexWindowEntries, m_count - n);
            m_window.resize(static_cast<size_t>(kIndexWindowEntries) * 16);
            if (!m_file->ReadAt(m_firstEntryPos + 16 * n, m_window.data(), static_cast<size_t>(m_windowEntries) * 16)) {
                m_windowEntries = 0;
                return false;
            }
            m_windowStart = n;
        }
        const unsigned char* raw = &m_window[static_cast<size_t>(n - m_windowStart) * 16];
        std::memcpy(entry.id, raw, 4);
        entry.flags = LoadLE32(raw + 4);
        entry.dataPos = m_movieListPos + 16 + LoadLE32(raw + 8);
        return true;
    }

private:
    const FileHandle* m_file = nullptr;
    int64_t m_firstEntryPos = 0;
    int64_t m_count = 0;
    int64_t m_movieListPos = 0;
    std::vector<unsigned char> m_window;
    int64_t m_windowStart = 0;
    int64_t m_windowEntries = 0;
};

// One video channel: where its frames that matter lie in the source's index.
struct Channel {
    std::string chunkId;
    int64_t frames = 0;        // frames counted by the pass over the index (it may stop early)
    int64_t firstEntry = -1;   // the channel's very first frame, which holds the codec setup
    int64_t firstDataPos = 0;  // and its data
    int64_t start = -1;        // the clip's first frame of this channel
    int64_t startEntry = -1;   // its entry
    int64_t startDataPos = 0;  // and its data
    int64_t setupBytes = 0;    // bytes of codec setup at the start of the channel's first frame

    void Count(int64_t entry, const SourceEntry& source)
    {
        if (frames++ == 0) {
            firstEntry = entry;
            firstDataPos = source.dataPos;
        }
    }
    void StartAt(int64_t frame, int64_t entry, const SourceEntry& source)
    {
        start = frame;
        startEntry = entry;
        startDataPos = source.dataPos;
    }
};

// One chunk of the clip's movie data and where it comes from.
struct ClipChunk {
    enum class Source {
        Copied,     // the source chunk as it is
        WithSetup,  // the source chunk with its channel's codec setup ahead of its data
        Empty,      // a frame slot of a channel before its first key frame of the clip: no data
    };
    Source source = Source::Copied;
    int64_t sourcePos = 0;  // the chunk's id in the source
    uint32_t sourceSize = 0;
    const Channel* channel = nullptr;  // for WithSetup
    // The clip's index entry.
    char id[4] = {};
    uint32_t flags = 0;
    uint32_t size = 0;
    int64_t offset = 0;  // from the clip's "movi"
};

// Chunks per stream id, for the header's counts.
class ChunkCounts {
public:
    void Add(const char* id)
    {
        const uint32_t key = LoadLE32(reinterpret_cast<const unsigned char*>(id));
        for (auto& [counted, count] : m_counts)
            if (counted == key) {
                ++count;
                return;
            }
        m_counts.emplace_back(key, 1);
    }
    uint32_t Of(const std::string& chunkId) const
    {
        if (chunkId.size() != 4)
            return 0;
        const uint32_t key = LoadLE32(reinterpret_cast<const unsigned char*>(chunkId.data()));
        for (const auto& [counted, count] : m_counts)
            if (counted == key)
                return count;
        return 0;
    }

private:
    std::vector<std::pair<uint32_t, uint32_t>> m_counts;
};

// What the clip will hold, decided before a byte is written. The chunks themselves are not kept: the
// emit steps walk them again.
struct ClipPlan {
    int64_t headerLength = 0;  // the source's bytes up to the end of its header list, copied as they are
    int64_t chunks = 0;
    int64_t movieListSize = 0;
    uint32_t videoFrames = 0;
    ChunkCounts counts;
};

class ClipWriter {
public:
    ClipWriter(const std::string& sourcePath, const std::string& destinationPath)
        : m_sourcePath(sourcePath), m_destinationPath(destinationPath)
    {
    }

    Result Write(int startSeconds, int endSeconds);

private:
    // The plan.
    Result CheckRequest(int startSeconds, int endSeconds) const;
    Result ReadSource();
    Result ChooseFrames(int startSeconds, int endSeconds);
    Result ChooseRearStart();
    Result FindCodecSetup(Channel& channel) const;
    Result WalkClipChunks(const std::function<bool(const ClipChunk&)>& onChunk);
    Result LayOutMovieData();
    // The emit step.
    Result EmitHeader();
    Result EmitMovieData();
    Result EmitIndex();
    Result PatchHeader();

    uint32_t SourceUInt32(int64_t pos) const
    {
        unsigned char bytes[4];
        return m_source.ReadAt(pos, bytes, 4) ? LoadLE32(bytes) : 0;
    }
    bool Put(const void* bytes, size_t count)
    {
        if (!m_out->Handle().WriteAt(m_written, bytes, count))
            return false;
        m_written += static_cast<int64_t>(count);
        return true;
    }
    bool CopySource(int64_t from, int64_t to)
    {
        if (to < from || !CopyBytes(m_source, from, m_out->Handle(), m_written, to - from))
            return false;
        m_written += to - from;
        return true;
    }
    Result ReadFailed() const { return Result::Failure("cannot read " + m_sourcePath, errno); }
    Result WriteFailed() const { return Result::Failure("cannot write " + m_destinationPath, errno); }
    static Result Mismatch() { return Result::Failure("the recording's index does not match its movie data", EBADMSG); }

    std::string m_sourcePath;
    std::string m_destinationPath;
    FileHandle m_source;
    int64_t m_sourceSize = 0;
    AviHeader m_header;
    IndexReader m_index;
    Channel m_front;
    Channel m_rear;
    int64_t m_endEntry = -1;  // the entry of the front frame the clip ends before
    ClipPlan m_plan;
    std::optional<StagedFile> m_out;
    int64_t m_written = 0;
};

Result ClipWriter::Write(int startSeconds, int endSeconds)
{
    Result planned = CheckRequest(startSeconds, endSeconds);
    if (planned)
        planned = ReadSource();
    if (planned)
        planned = ChooseFrames(startSeconds, endSeconds);
    if (planned)
        planned = LayOutMovieData();
    if (!planned)
        return planned;

    m_out.emplace(m_destinationPath);
    if (Result opened = m_out->Opened(); !opened)
        return opened;
    for (Result (ClipWriter::*step)() : {&ClipWriter::EmitHeader, &ClipWriter::EmitMovieData, &ClipWriter::EmitIndex,
                                         &ClipWriter::PatchHeader})
        if (Result done = (this->*step)(); !done)
            return done;
    return m_out->Commit(m_written, StagedFile::Existing::Keep);
}

Result ClipWriter::CheckRequest(int startSeconds, int endSeconds) const
{
    if (m_sourcePath.empty() || m_destinationPath.empty())
        return Result::Failure("empty path");
    if (!IsRegularFile(m_sourcePath))
        return Result::Failure("no recording at " + m_sourcePath, ENOENT);
    if (PathIsOccupied(m_destinationPath))
        return Result::Failure(m_destinationPath + " already exists", EEXIST);
    if (startSeconds < 0 || startSeconds >= endSeconds)
        return Result::Failure("the start is not before the end");
    return Result::Success();
}

// The source's header and where its index lies. The index is a chunk of the RIFF list itself; looking only
// there spares walking the thousands of media chunks of the movie list.
Result ClipWriter::ReadSource()
{
    AVIFileParser parser;
    if (!parser.Open(m_sourcePath) || parser.TopLevel().empty())
        return Result::Failure(m_sourcePath + " is not a complete recording", EBADMSG);
    m_header = parser.Header();
    const ChunkNode* index = nullptr;
    for (const auto& top : parser.TopLevel())
        for (const auto& child : top->Children())
            if (!index && child->id == "idx1")
                index = child.get();
    if (m_header.headerListPos < 0 || m_header.movieListPos < 0 || !index)
        return Result::Failure(m_sourcePath + " has no header, movie list or index", EBADMSG);
    m_plan.headerLength = m_header.headerListEnd;
    if (m_plan.headerLength > m_header.movieListPos)
        return Result::Failure("the header overlaps the movie data", EBADMSG);

    m_source = FileHandle::OpenForReading(m_sourcePath);
    m_sourceSize = m_source.Size();
    if (!m_source.IsOpen())
        return ReadFailed();
    // The index's size field is untrusted: only entries inside the file are read.
    const int64_t inFile = std::max<int64_t>(m_sourceSize - (int64_t(index->offset) + 8), 0);
    const int64_t count = std::min<int64_t>(std::max<int32_t>(index->size, 0), inFile) / 16;
    m_index = IndexReader(&m_source, int64_t(index->offset) + 8, count, m_header.movieListPos);

    std::vector<const AviStream*> videos;
    for (const AviStream& stream : m_header.streams)
        if (stream.IsVideo())
            videos.push_back(&stream);
    m_front.chunkId = videos.empty() ? StreamChunkId(0, StreamKind::Video) : videos[0]->chunkId;
    m_rear.chunkId = videos.size() < 2 ? std::string() : videos[1]->chunkId;
    return Result::Success();
}

// The front frames of the range, the start moved back to the last key frame; the rear channel's first
// chunk after it. One pass over the index finds the front frames; it ends as soon as it has seen what the
// clip needs.
Result ClipWriter::ChooseFrames(int startSeconds, int endSeconds)
{
    const AviStream* video = m_header.FirstVideo();
    const bool timed = video && video->scale != 0 && video->rate != 0 && video->length != 0;
    int64_t startFrame = -1;
    int64_t endFrame = -1;
    if (timed) {
        const double fps = double(video->rate) / video->scale;
        const auto durationSeconds = static_cast<int64_t>(video->length / fps);
        startFrame = static_cast<int64_t>(fps * startSeconds);
        if (startFrame == 0)
            startFrame = 1;
        endFrame = endSeconds == durationSeconds ? int64_t(video->length) - 1 : static_cast<int64_t>(fps * endSeconds);
    }
    const bool hasRear = !m_rear.chunkId.empty();
    const int64_t needFront = timed ? std::max<int64_t>(endFrame, 0) : 0;
    int64_t keyFrame = -1;  // the last front key frame at or before startFrame
    SourceEntry entry;
    SourceEntry startEntry;
    int64_t startEntryNumber = -1;
    for (int64_t n = 0; n < m_index.Count(); ++n) {
        if (m_front.frames > needFront && (!hasRear || m_rear.frames > 0))
            break;
        if (!m_index.At(n, entry))
            return ReadFailed();
        if (entry.Is(m_front.chunkId)) {
            const int64_t frame = m_front.frames;
            if (frame <= startFrame && (entry.flags & kKeyFrameFlag)) {
                keyFrame = frame;
                m_front.StartAt(frame, n, entry);
            }
            if (frame == startFrame) {
                startEntry = entry;
                startEntryNumber = n;
            }
            if (frame == endFrame)
                m_endEntry = n;
            m_front.Count(n, entry);
        } else if (hasRear && entry.Is(m_rear.chunkId)) {
            m_rear.Count(n, entry);
        }
    }
    if (m_front.frames == 0)
        return Result::Failure("the recording has no front-channel frames", EBADMSG);
    // A one-channel recording has no rear stream at all; a recording with a rear stream but no rear frames
    // cannot be cut.
    if (hasRear && m_rear.frames == 0)
        return Result::Failure("the recording has a rear stream without frames", EBADMSG);

    if (!video)
        return Result::Failure("the recording has no video stream header", EBADMSG);
    if (!timed)
        return Result::Failure("the video stream header gives no frame rate or length", EBADMSG);
    // The pass ends early only once it has seen the end frame: then fewer frames counted means more exist.
    if (endFrame >= m_front.frames)
        return Result::Failure("the end lies beyond the recording's last frame");
    if (startFrame >= endFrame)
        return Result::Failure("the range holds no frame");
    if (keyFrame < 0)
        m_front.StartAt(startFrame, startEntryNumber, startEntry);
    if (Result setup = FindCodecSetup(m_front); !setup)
        return setup;
    if (!hasRear)
        return Result::Success();
    if (Result rear = ChooseRearStart(); !rear)
        return rear;
    return FindCodecSetup(m_rear);
}

// The rear channel starts on its own last key frame at or before its first frame that lies after the
// front's first frame: with key frames that are not in step with the front's, the frames up to its next
// key frame would not decode. With the camera's GOPs, which are in step, that is the first rear frame
// after the front key frame. A second pass over the index: its positions are untrusted, so the first
// rear frame after the front's may come anywhere in it.
Result ClipWriter::ChooseRearStart()
{
    SourceEntry entry;
    int64_t frame = 0;
    for (int64_t n = 0; n < m_index.Count(); ++n) {
        if (!m_index.At(n, entry))
            return ReadFailed();
        if (!entry.Is(m_rear.chunkId) || entry.Is(m_front.chunkId))
            continue;
        if (entry.flags & kKeyFrameFlag)
            m_rear.StartAt(frame, n, entry);
        if (entry.dataPos > m_front.startDataPos) {
            if (m_rear.start < 0)  // no key frame up to here: the frame itself
                m_rear.StartAt(frame, n, entry);
            return Result::Success();
        }
        ++frame;
    }
    m_rear.start = -1;
    return Result::Failure("no rear-channel frame after the start");
}

// The length of the codec setup at the start of the channel's first frame, which the clip's first frame of
// the channel gets ahead of its data (unless it is the first frame itself).
Result ClipWriter::FindCodecSetup(Channel& channel) const
{
    const uint32_t size = SourceUInt32(channel.firstDataPos - 4);
    std::vector<unsigned char> bytes(std::min<size_t>(size, kMaxSetupBytes));
    if (!m_source.ReadAt(channel.firstDataPos, bytes.data(), bytes.size()))
        return ReadFailed();
    channel.setupBytes = CodecSetupLength(bytes);
    if (channel.start > 0 && channel.setupBytes == 0)
        return Result::Failure("the first frame of stream " + channel.chunkId + " holds no codec setup", EBADMSG);
    return Result::Success();
}

// Walks the source's movie data from the clip's first chunk to the end frame alongside the index: every
// byte the clip takes must lie where the index says, in order and inside the file (sizes and offsets are
// untrusted). Each chunk is handed on with its place in the clip; onChunk returning false stops the walk.
Result ClipWriter::WalkClipChunks(const std::function<bool(const ClipChunk&)>& onChunk)
{
    // The movie data starts at the earlier of the two channels' first frames.
    int64_t firstEntry = m_front.startEntry;
    if (m_rear.start >= 0)
        firstEntry = std::min(firstEntry, m_rear.startEntry);
    const int64_t endEntry = m_endEntry;
    SourceEntry entry;
    if (!m_index.At(endEntry, entry))
        return ReadFailed();
    const int64_t endPos = entry.dataPos - 8;
    if (m_rear.start >= 0 && m_rear.startEntry >= endEntry)
        return Mismatch();
    if (!m_index.At(firstEntry, entry))
        return ReadFailed();
    int64_t pos = entry.dataPos - 8;
    if (pos < m_plan.headerLength)
        return Mismatch();

    WindowReader heads([this](int64_t at, unsigned char* out, size_t count) { return m_source.ReadAt(at, out, count); },
                       kChunkHeadWindow);
    int64_t offset = 4;  // clip offsets count from "movi"
    for (int64_t n = firstEntry; n < endEntry; ++n) {
        if (!m_index.At(n, entry))
            return ReadFailed();
        const unsigned char* head = pos + 8 > endPos ? nullptr : heads.Peek(pos, 8);
        if (!head || std::memcmp(head, entry.id, 4) != 0)
            return Mismatch();
        const uint32_t size = LoadLE32(head + 4);
        if (pos + 8 + int64_t(size) > endPos)
            return Mismatch();
        ClipChunk chunk;
        chunk.sourcePos = pos;
        chunk.sourceSize = size;
        std::memcpy(chunk.id, entry.id, 4);
        chunk.flags = entry.flags;
        chunk.size = size;
        chunk.offset = offset;
        for (const Channel* channel : {&m_front, &m_rear}) {
            if (channel->start < 0 || !entry.Is(channel->chunkId) || (channel == &m_rear && entry.Is(m_front.chunkId)))
                continue;
            if (n < channel->startEntry) {
                // Keeps the channel's timing; a decoder skips it.
                chunk.source = ClipChunk::Source::Empty;
                chunk.flags = 0;
                chunk.size = 0;
            } else if (n == channel->startEntry && channel->start > 0) {
                chunk.source = ClipChunk::Source::WithSetup;
                chunk.channel = channel;
                chunk.size = size + static_cast<uint32_t>(channel->setupBytes);
            }
        }
        offset += 8 + Padded(chunk.size);
        if (!onChunk(chunk))
            return Result::Success();
        pos += 8 + Padded(size);
    }
    if (pos != endPos)
        return Result::Failure("the recording's movie data holds chunks its index does not list", EBADMSG);
    return Result::Success();
}

// The clip's size and counts.
Result ClipWriter::LayOutMovieData()
{
    int64_t end = 4;
    Result walked = WalkClipChunks([this, &end](const ClipChunk& chunk) {
        m_plan.counts.Add(chunk.id);
        if (std::string_view(chunk.id, 4).find("dc") != std::string_view::npos)
            ++m_plan.videoFrames;
        ++m_plan.chunks;
        end = chunk.offset + 8 + Padded(chunk.size);
        return true;
    });
    if (!walked)
        return walked;
    m_plan.movieListSize = end;
    if (m_plan.movieListSize > int64_t(UINT32_MAX) / 2)
        return Result::Failure("the clip would be too large");
    return Result::Success();
}

// The source's header as it is, and the movie list's header.
Result ClipWriter::EmitHeader()
{
    unsigned char listHeader[12] = {'L', 'I', 'S', 'T', 0, 0, 0, 0, 'm', 'o', 'v', 'i'};
    StoreLE32(listHeader + 4, static_cast<uint32_t>(m_plan.movieListSize));
    if (!CopySource(0, m_plan.headerLength) || !Put(listHeader, sizeof listHeader))
        return WriteFailed();
    return Result::Success();
}

// The chunks of the plan, walked again; runs of chunks copied as they are go in one copy.
Result ClipWriter::EmitMovieData()
{
    int64_t runStart = -1;
    int64_t runEnd = -1;
    const auto flushRun = [&] {
        const bool copied = runStart < 0 || CopySource(runStart, runEnd);
        runStart = runEnd = -1;
        return copied;
    };
    bool written = true;
    const auto emit = [&](const ClipChunk& chunk) {
        const int64_t sourceEnd = chunk.sourcePos + 8 + Padded(chunk.sourceSize);
        if (chunk.source == ClipChunk::Source::Copied) {
            if (runStart < 0)
                runStart = chunk.sourcePos;
            runEnd = sourceEnd;
            return true;
        }
        if (!flushRun())
            return written = false;
        if (chunk.source == ClipChunk::Source::Empty) {
            unsigned char empty[8] = {};
            std::memcpy(empty, chunk.id, 4);
            return written = Put(empty, sizeof empty);
        }
        // The chunk header with the new size, the setup bytes of the channel's first frame, the frame.
        std::vector<unsigned char> setup(8 + static_cast<size_t>(chunk.channel->setupBytes));
        std::memcpy(setup.data(), chunk.id, 4);
        StoreLE32(setup.data() + 4, chunk.size);
        if (!m_source.ReadAt(chunk.channel->firstDataPos, setup.data() + 8, setup.size() - 8) ||
            !Put(setup.data(), setup.size()) ||
            !CopySource(chunk.sourcePos + 8, chunk.sourcePos + 8 + chunk.sourceSize))
            return written = false;
        const unsigned char pad = 0;
        return written = !(chunk.size & 1) || Put(&pad, 1);
    };
    const Result walked = WalkClipChunks(emit);
    if (!written || !flushRun())
        return WriteFailed();
    if (!walked)
        return walked;  // the source changed since the clip was planned
    if (m_written != m_plan.headerLength + 8 + m_plan.movieListSize)
        return Result::Failure("the movie data came out at an unexpected length");
    return Result::Success();
}

// The clip's index, from a third walk: written in pieces behind the movie data, in file order (a FAT card
// fills a gap left ahead of a write with zeros).
Result ClipWriter::EmitIndex()
{
    unsigned char header[8] = {'i', 'd', 'x', '1'};
    StoreLE32(header + 4, static_cast<uint32_t>(16 * m_plan.chunks));
    if (!Put(header, sizeof header))
        return WriteFailed();
    std::vector<unsigned char> index;
    index.reserve(kIndexOutBytes);
    bool written = true;
    int64_t chunks = 0;
    const Result walked = WalkClipChunks([&](const ClipChunk& chunk) {
        ++chunks;
        unsigned char entry[16];
        std::memcpy(entry, chunk.id, 4);
        StoreLE32(entry + 4, chunk.flags);
        StoreLE32(entry + 8, static_cast<uint32_t>(chunk.offset));
        StoreLE32(entry + 12, chunk.size);
        index.insert(index.end(), entry, entry + sizeof entry);
        if (index.size() < kIndexOutBytes)
            return true;
        written = Put(index.data(), index.size());
        index.clear();
        return written;
    });
    if (!written || !Put(index.data(), index.size()))
        return WriteFailed();
    if (!walked)
        return walked;
    if (chunks != m_plan.chunks)
        return Result::Failure("the index came out at an unexpected length");
    return Result::Success();
}

// The sizes and counts of the header; a field outside the copied header is not touched.
Result ClipWriter::PatchHeader()
{
    std::vector<std::pair<int64_t, uint32_t>> fields = {{4, static_cast<uint32_t>(m_written - 8)}};
    if (m_header.mainHeaderPos >= 0)
        fields.push_back({m_header.mainHeaderPos + AviHeader::kTotalFramesOffset, m_plan.videoFrames});
    for (size_t s = 0; s < m_header.streams.size() && s < kMaxPatchedStreams; ++s) {
        const AviStream& stream = m_header.streams[s];
        if (!stream.chunkId.empty())
            fields.push_back({stream.headerPos + AviStream::kLengthOffset, m_plan.counts.Of(stream.chunkId)});
    }
    for (const auto& [position, value] : fields) {
        if (position < 0 || position + 4 > m_plan.headerLength)
            continue;
        unsigned char bytes[4];
        StoreLE32(bytes, value);
        if (!m_out->Handle().WriteAt(position, bytes, sizeof bytes))
            return WriteFailed();
    }
    return Result::Success();
}

}  // namespace

Result WriteClip(const std::string& sourcePath, int startSeconds, int endSeconds, const std::string& destinationPath)
{
    WriteLog("WriteClip start", kClassName, "WriteClip", kLogType, kLogLevelNormal);
    Result written = ClipWriter(sourcePath, destinationPath).Write(startSeconds, endSeconds);
    if (written)
        written = WriteExportManifest(destinationPath, "clip", {{sourcePath, double(startSeconds), double(endSeconds)}});
    WriteLog(written ? "WriteClip end" : "WriteClip refused: " + written.Describe(), kClassName, "WriteClip",
             kLogType, kLogLevelNormal);
    return written;
}
