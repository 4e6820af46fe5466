// The repair's chunk walk on one input held in memory: nothing is written, so that it runs thousands of
// times a second (the recovery target covers the repair's file handling on the disk). Whatever the
// bytes, every chunk the walk keeps must be one of the header's streams, lie whole inside the input, and
// come after the one before; what it kept and stepped over must fit into the movie data.

#include "recording/AVIFileRecovery.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const auto fileSize = static_cast<int64_t>(size);
    // As a file reads: bytes past the end read as zero.
    const ByteReader read = [data, fileSize](int64_t pos, unsigned char* out, std::size_t count) {
        if (pos < 0)
            return false;
        const auto inside = static_cast<std::size_t>(std::clamp<int64_t>(fileSize - pos, 0, int64_t(count)));
        if (inside > 0)
            std::memcpy(out, data + pos, inside);
        std::memset(out + inside, 0, count - inside);
        return true;
    };
    AviHeader header;
    if (!ReadAviHeader(read, fileSize, header))
        return 0;

    int64_t previousEnd = header.FirstChunkPos();
    const ScanTally tally = WalkMovieChunks(read, fileSize, header, [&](const RecoveryEntry& entry) {
        const int64_t pos = header.MovieFourCCPos() + entry.offset;
        const int64_t end = pos + 8 + int64_t(static_cast<uint32_t>(entry.size));
        if (pos < previousEnd || end > fileSize || !header.StreamWithChunkId(entry.id))
            std::abort();
        previousEnd = end;
        return true;
    });
    // An odd last chunk that ends the file is counted with the pad byte its repaired copy gets.
    const int64_t movieData = fileSize + 1 - header.FirstChunkPos();
    if (tally.keptBytes < 0 || tally.skippedBytes < 0 || tally.MovieBytes() > movieData ||
        tally.dataEnd > fileSize + 1 || tally.dataEnd < previousEnd)
        std::abort();
    return 0;
}
