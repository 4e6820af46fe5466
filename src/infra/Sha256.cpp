/*
 * Computes SHA-256 over input fed in pieces: Update gathers bytes into a 64-byte buffer and hands
 * whole blocks to Blocks, which compresses them either with portable code or, on x86-64 processors
 * reporting the SHA, SSSE3 and SSE4.1 extensions, with those instructions. A process-wide atomic
 * flag chooses the path; it starts as whatever the processor supports, and Sha256UseHardware can
 * turn it off or back on. HexDigest pads the message and reads the state out as hex. Sha256OfFile
 * drives one object over a file read in 256 KiB pieces.
 */
#include "infra/Sha256.h"

#include "infra/SafeFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <unistd.h>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace {

constexpr std::array<uint32_t, 64> kRound = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must be between 1 and 31; every call here passes a value in that range.
constexpr uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

void PortableBlock(std::array<uint32_t, 8>& state, const uint8_t* block)
{
    uint32_t w[64];
    // Each message word is read big-endian: bytes 01 02 03 04 become 0x01020304.
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t(block[4 * i]) << 24 | uint32_t(block[4 * i + 1]) << 16 | uint32_t(block[4 * i + 2]) << 8 |
               uint32_t(block[4 * i + 3]);
    // Words 16 to 63 are each built from four earlier words, so they must be filled in increasing
    // order.
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    // The rounds work on copies; the state is only added back after all 64 rounds.
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
        const uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
        const uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Adding the round results to the previous state, not replacing it, is what chains one block's
    // result into the next.
    state[0] += a, state[1] += b, state[2] += c, state[3] += d;
    state[4] += e, state[5] += f, state[6] += g, state[7] += h;
}

#if defined(__x86_64__)
// The processor's SHA extensions: two rounds per instruction, the message schedule four words at a time.
// The state lives as the pairs ABEF and CDGH that the instructions work on.
__attribute__((target("sha,sse4.1,ssse3"))) void HardwareBlocks(std::array<uint32_t, 8>& state,
                                                                  const uint8_t* data, size_t count)
{
    // Shuffle mask that reverses the bytes inside each 32-bit lane, turning the little-endian
    // loads into the big-endian words the rounds need.
    const __m128i bigEndian = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    // These four steps repack the state from A..H order into the ABEF and CDGH pairs; the end of
    // the function undoes the same packing, so m_state keeps the order the portable code uses.
    __m128i cdab = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0])), 0xB1);
    __m128i hgfe = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4])), 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, hgfe, 8);
    __m128i cdgh = _mm_blend_epi16(hgfe, cdab, 0xF0);
    // With count 0 the loop does not run and the state is written back unchanged.
    for (; count > 0; --count, data += 64) {
        // Kept to add back after the block's 64 rounds, as the portable code does.
        const __m128i abefBefore = abef;
        const __m128i cdghBefore = cdgh;
        __m128i w[4];
        for (int i = 0; i < 16; ++i) {
            // Four vectors form a rolling window: w[i & 3] holds words 4i to 4i+3, and from i = 4
            // on it is overwritten with new words computed partly from its own old content, words
            // 4i-16 to 4i-13.
            __m128i& words = w[i & 3];
            if (i < 4) {
                words = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), bigEndian);
            } else {
                // W[t..t+3] from W[t-16..t-13], W[t-12..t-9], W[t-8..t-5] and W[t-4..t-1].
                const __m128i sum = _mm_add_epi32(_mm_sha256msg1_epu32(words, w[(i + 1) & 3]),
                                                  _mm_alignr_epi8(w[(i + 3) & 3], w[(i + 2) & 3], 4));
                words = _mm_sha256msg2_epu32(sum, w[(i + 3) & 3]);
            }
            // Adds the four round constants for words 4i to 4i+3; i runs to 15, so the last load
            // reads kRound[60..63].
            __m128i message =
                _mm_add_epi32(words, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kRound[std::size_t(4 * i)])));
            // Each instruction does two rounds from the low two words of message; the shuffle
            // moves the high two words down for the next two rounds.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
            message = _mm_shuffle_epi32(message, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, message);
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }
    // Undoes the ABEF/CDGH packing so m_state ends up in A..H order again.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), _mm_alignr_epi8(dchg, feba, 8));
}

// Needs CPUID leaf 1 for SSSE3 and SSE4.1 and leaf 7 for SHA; a processor that cannot answer
// either leaf counts as lacking the extensions.
bool HardwareAvailable()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    const bool sse = (ecx & bit_SSSE3) && (ecx & bit_SSE4_1);
    return sse && __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) && (ebx & bit_SHA);
}
#else
// On other targets HardwareAvailable is false, so the flag can never become true and this is never
// called.
void HardwareBlocks(std::array<uint32_t, 8>&, const uint8_t*, size_t) {}
bool HardwareAvailable()
{
    return false;
}
#endif

// Initialised once, on first use, from what the processor supports; every later read and write
// goes through the atomic.
std::atomic<bool>& UseHardware()
{
    static std::atomic<bool> use{HardwareAvailable()};
    return use;
}

}  // namespace

bool Sha256UseHardware(bool wanted)
{
    // Asking for the hardware on a processor without it leaves the flag false; the return value is
    // the flag actually set.
    UseHardware() = wanted && HardwareAvailable();
    return UseHardware();
}

Sha256::Sha256()
    : m_state{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19}
{
}

void Sha256::Blocks(const uint8_t* data, size_t count)
{
    // Both paths read and write m_state in the same A..H order, so the flag may change between
    // calls, even in the middle of one hash, without changing the digest.
    if (UseHardware().load(std::memory_order_relaxed)) {
        HardwareBlocks(m_state, data, count);
        return;
    }
    for (; count > 0; --count, data += 64)
        PortableBlock(m_state, data);
}

void Sha256::Update(const void* data, size_t size)
{
    auto bytes = static_cast<const uint8_t*>(data);
    m_length += size;
    // A partly filled buffer is topped up first: with 60 bytes buffered and 10 fed, 4 complete a
    // block, and the other 6 go on below.
    if (m_buffered > 0) {
        const size_t take = std::min(size, m_buffer.size() - m_buffered);
        std::memcpy(m_buffer.data() + m_buffered, bytes, take);
        m_buffered += take, bytes += take, size -= take;
        // Still short of 64 bytes: everything fed so far is in the buffer.
        if (m_buffered < m_buffer.size())
            return;
        Blocks(m_buffer.data(), 1);
        m_buffered = 0;
    }
    // Whole blocks are compressed straight from the caller's memory; only the tail of under 64
    // bytes is copied.
    const size_t whole = size / 64;
    Blocks(bytes, whole);
    bytes += 64 * whole, size -= 64 * whole;
    std::memcpy(m_buffer.data(), bytes, size);
    m_buffered = size;
}

std::string Sha256::HexDigest()
{
    // The bit count is taken before padding, because the Update calls below also add to m_length.
    const uint64_t bits = m_length * 8;
    const uint8_t one = 0x80;
    Update(&one, 1);
    const uint8_t zero = 0;
    // Zeros are added until 56 bytes are buffered, leaving 8 for the length. After 55 bytes the
    // 0x80 makes 56 and no zero follows; after 56 bytes the 0x80 makes 57, seven zeros complete
    // the block, and 56 more start the next.
    while (m_buffered != 56)
        Update(&zero, 1);
    uint8_t length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = uint8_t(bits >> (56 - 8 * i));
    Update(length, 8);
    static const char* digits = "0123456789abcdef";
    std::string hex;
    // Eight hex digits per word, most significant first, give 64 characters.
    for (uint32_t word : m_state)
        for (int shift = 28; shift >= 0; shift -= 4)
            hex += digits[(word >> shift) & 0xf];
    return hex;
}

Result Sha256OfFile(const std::string& path, std::string& hexDigest)
{
    FileHandle file = FileHandle::OpenForReading(path);
    // errno still holds the reason the open failed.
    if (!file.IsOpen())
        return Result::Failure("cannot open " + path, errno);
    Sha256 hash;
    // Not cleared first: every byte used is read into it.
    constexpr size_t kBlock = 256 * 1024;
    const std::unique_ptr<char[]> block(new char[kBlock]);
    for (;;) {
        // A read interrupted by a signal is retried; short reads need no care, since Update
        // accepts any size.
        const ssize_t got = ::read(file.Get(), block.get(), kBlock);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Result::Failure("cannot read " + path, errno);
        if (got == 0)
            break;
        hash.Update(block.get(), static_cast<size_t>(got));
    }
    // On a read failure the function returns above and hexDigest is left as it was.
    hexDigest = hash.HexDigest();
    return Result::Success();
}
