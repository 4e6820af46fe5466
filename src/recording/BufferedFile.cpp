/*
 * Serves reads of a regular file through a direct-mapped cache of 16 slots holding 4096-byte
 * blocks. Block i always lives in slot i % 16, so loading it evicts whichever block shared that
 * slot. Read splits a small range into per-block copies, while ranges of a block or more go
 * straight to pread. ReadAt, ReadInt32 and ReadFourCC build on Read, each with its own rule for
 * bytes past the end.
 */
#include "recording/BufferedFile.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads exactly count bytes at offset, retrying short reads; false on error or end of file.
bool ReadFully(int descriptor, int64_t offset, std::size_t count, uint8_t* out)
{
    while (count > 0) {
        const ssize_t got = pread(descriptor, out, count, offset);
        // Zero means end of file and a negative value an error; either ends the read as a failure.
        if (got <= 0)
            return false;
        out += got;
        offset += got;
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

std::shared_ptr<BufferedFile> BufferedFile::Open(const std::string& path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    struct stat info{};
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        return nullptr;
    }
    // The size is taken once here; later growth of the file is not seen.
    return std::shared_ptr<BufferedFile>(new BufferedFile(descriptor, info.st_size));
}

BufferedFile::BufferedFile(int descriptor, int64_t size) : m_descriptor(descriptor), m_size(size) {}

BufferedFile::~BufferedFile()
{
    ::close(m_descriptor);
}

const uint8_t* BufferedFile::Block(int64_t blockIndex)
{
    // Block 17 uses slot 1 and evicts block 1.
    Slot& slot = m_slots[static_cast<std::size_t>(blockIndex) % kSlots];
    if (slot.blockIndex == blockIndex)
        return slot.bytes.data();
    const int64_t start = blockIndex * static_cast<int64_t>(kBlockSize);
    // The last block may be short: with a file of 10000 bytes, block 2 starts at 8192 and reads
    // 1808 bytes.
    const std::size_t length =
        static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(kBlockSize), m_size - start));
    slot.bytes.resize(kBlockSize);
    // Marked empty before reading, so a failed read leaves no slot claiming a block it holds only
    // in part.
    slot.blockIndex = -1;
    if (!ReadFully(m_descriptor, start, length, slot.bytes.data()))
        return nullptr;
    slot.blockIndex = blockIndex;
    slot.length = length;
    return slot.bytes.data();
}

bool BufferedFile::Read(int64_t offset, std::size_t count, void* out)
{
    // The checks are ordered so nothing overflows: count is checked against the size before it is
    // subtracted. With size 100, offset 98 and count 4, 98 > 96 fails the read.
    if (offset < 0 || count > static_cast<uint64_t>(m_size) || offset > m_size - static_cast<int64_t>(count))
        return false;
    auto* target = static_cast<uint8_t*>(out);
    // Large reads (whole payloads) bypass the cache: they would only evict the header blocks.
    if (count >= kBlockSize)
        return ReadFully(m_descriptor, offset, count, target);
    std::size_t done = 0;
    while (done < count) {
        const int64_t position = offset + static_cast<int64_t>(done);
        const int64_t blockIndex = position / static_cast<int64_t>(kBlockSize);
        const uint8_t* block = Block(blockIndex);
        if (!block)
            return false;
        // Position 5000 lies in block 1 at 904, so at most 3192 bytes come from that block.
        const std::size_t within = static_cast<std::size_t>(position % static_cast<int64_t>(kBlockSize));
        const std::size_t take = std::min(count - done, kBlockSize - within);
        std::memcpy(target + done, block + within, take);
        done += take;
    }
    return true;
}

bool BufferedFile::ReadAt(int64_t offset, unsigned char* out, std::size_t count)
{
    if (offset < 0)
        return false;
    // With size 100, offset 98 and count 4, two bytes are read and the last two zeroed; an offset
    // at or past the end reads nothing and succeeds with all zeros.
    const auto inside = static_cast<std::size_t>(std::clamp<int64_t>(m_size - offset, 0, static_cast<int64_t>(count)));
    std::memset(out + inside, 0, count - inside);
    return inside == 0 || Read(offset, inside, out);
}

int32_t BufferedFile::ReadInt32(int64_t offset)
{
    uint8_t bytes[4] = {};
    if (!Read(offset, sizeof bytes, bytes))
        return 0;
    // The top byte is widened to unsigned before the 24-bit shift so that it cannot land in int's
    // sign bit.
    const uint32_t value = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return static_cast<int32_t>(value);
}

std::string BufferedFile::ReadFourCC(int64_t offset)
{
    std::string text(4, '\0');
    for (int i = 0; i < 4; ++i) {
        uint8_t byte = 0;
        // Each byte is read on its own, so a byte outside the file stays zero without failing the
        // rest.
        if (Read(offset + i, 1, &byte))
            text[static_cast<std::size_t>(i)] = static_cast<char>(byte);
    }
    return text;
}
