// The streaming SHA-256: the standard's test vectors, any split of the input into pieces, and files,
// checked against the system's sha256sum.

#include "infra/Sha256.h"

#include "support/SampleCard.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

TEST(Sha256, KnownVectorsInAnyPieces)
{
    const std::string million(1000000, 'a');
    struct Case {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // Through the processor's SHA extensions where it has them, and through the portable code.
    for (bool hardware : {false, true}) {
        Sha256UseHardware(hardware);
        for (const Case& c : cases) {
            Sha256 whole;
            whole.Update(c.input);
            EXPECT_EQ(whole.HexDigest(), c.digest);
            // Pieces that straddle the 64-byte blocks and the padding's edge in every way.
            for (size_t piece : {1u, 55u, 63u, 64u, 65u, 1000u}) {
                Sha256 pieces;
                for (size_t at = 0; at < c.input.size(); at += piece)
                    pieces.Update(std::string_view(c.input).substr(at, piece));
                EXPECT_EQ(pieces.HexDigest(), c.digest) << "pieces of " << piece;
            }
        }
    }
    Sha256UseHardware(true);
}

TEST(Sha256, FilesAsSha256sumSeesThem)
{
    TempDir dir;
    // Sizes around the reader's block and the hash's block.
    for (size_t size : {0u, 56u, (1u << 20) - 1, (1u << 20) + 7}) {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
        const std::string path = dir / ("f" + std::to_string(size));
        WriteFileBytes(path, bytes);
        std::string digest;
        ASSERT_TRUE(Sha256OfFile(path, digest));
        const ProgramRun run = RunProgram({"sha256sum", path});
        EXPECT_EQ(run.out.substr(0, 64), digest) << size;
    }
    std::string digest;
    const Result missing = Sha256OfFile(dir / "missing", digest);
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.Error(), ENOENT);
}

}  // namespace
