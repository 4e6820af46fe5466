#pragma once

#include "infra/Result.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// SHA-256 (FIPS 180-4), fed in pieces: files are hashed as they stream past, never held whole.
class Sha256 {
public:
    Sha256();
    void Update(const void* data, size_t size);
    void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
    // The digest as 64 lower-case hex digits; the object is spent afterwards.
    std::string HexDigest();

private:
    // Runs whole 64-byte blocks through the compression function.
    void Blocks(const uint8_t* data, size_t count);

    std::array<uint32_t, 8> m_state;
    std::array<uint8_t, 64> m_buffer{};
    size_t m_buffered = 0;
    uint64_t m_length = 0;  // bytes fed so far
};

// Whether the processor's SHA extensions do the hashing (the same digests, several times as fast); a test
// turns them off to check the portable code on the same machine. Returns whether they are in use.
bool Sha256UseHardware(bool wanted);

// The SHA-256 of a file's bytes, read in blocks; the failure says why the file could not be read.
Result Sha256OfFile(const std::string& path, std::string& hexDigest);
