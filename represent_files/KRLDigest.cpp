/*
 * Computes a SHA-256 digest of a whole byte string in one call. KRLDigestBytes feeds each full
 * 64-byte block to Compress straight from the input, then pads the remainder in a local buffer and
 * compresses that too. The eight state words carry the result from block to block, so blocks must
 * go in input order. Nothing is kept between calls.
 */
#include "represent_files/KRLDigest.h"

#include <stdint.h>
#include <string.h>

namespace
{

const uint32_t s_auRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

inline uint32_t RotateRight(uint32_t uValue, int nBits)
{
    // nBits must lie between 1 and 31, since a shift by 32 is undefined; the callers pass 2 to 25.
    return (uValue >> nBits) | (uValue << (32 - nBits));
}

void Compress(uint32_t auState[8], const BYTE* pbyBlock)
{
    uint32_t auWord[64];

    // Words are built big-endian by shifts, so the host's byte order does not matter.
    for (int i = 0; i < 16; ++i)
        auWord[i] = (uint32_t)pbyBlock[4 * i] << 24 | (uint32_t)pbyBlock[4 * i + 1] << 16 |
                    (uint32_t)pbyBlock[4 * i + 2] << 8 | (uint32_t)pbyBlock[4 * i + 3];
    for (int i = 16; i < 64; ++i)
    {
        uint32_t uS0 = RotateRight(auWord[i - 15], 7) ^ RotateRight(auWord[i - 15], 18) ^ (auWord[i - 15] >> 3);
        uint32_t uS1 = RotateRight(auWord[i - 2], 17) ^ RotateRight(auWord[i - 2], 19) ^ (auWord[i - 2] >> 10);
        auWord[i]    = auWord[i - 16] + uS0 + auWord[i - 7] + uS1;
    }

    uint32_t a = auState[0], b = auState[1], c = auState[2], d = auState[3];
    uint32_t e = auState[4], f = auState[5], g = auState[6], h = auState[7];
    for (int i = 0; i < 64; ++i)
    {
        uint32_t uT1 = h + (RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25)) + ((e & f) ^ (~e & g)) +
                       s_auRound[i] + auWord[i];
        uint32_t uT2 = (RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // The moves run from h down to a, so each one reads its neighbour's value from before this
        // round.
        h = g;
        g = f;
        f = e;
        e = d + uT1;
        d = c;
        c = b;
        b = a;
        a = uT1 + uT2;
    }
    auState[0] += a;
    auState[1] += b;
    auState[2] += c;
    auState[3] += d;
    auState[4] += e;
    auState[5] += f;
    auState[6] += g;
    auState[7] += h;
}

}  // namespace

void KRLDigestBytes(const void* pvData, size_t uSize, BYTE abyDigest[KRL_DIGEST_SIZE])
{
    uint32_t    auState[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                              0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    const BYTE* pbyData    = (const BYTE*)pvData;
    size_t      uLeft      = uSize;
    BYTE        abyTail[128];
    size_t      uTail      = 0;
    // Widened before the multiplication: with a 32-bit size_t, 0x20000000 bytes would otherwise
    // wrap to 0 bits.
    uint64_t    uBits      = (uint64_t)uSize * 8;

    for (; uLeft >= 64; uLeft -= 64, pbyData += 64)
        Compress(auState, pbyData);

    // the last bytes, a one bit, zeros and the length in bits: one block or two
    memset(abyTail, 0, sizeof(abyTail));
    // Skipping the copy when nothing is left lets an empty input come with a null pvData.
    if (uLeft)
        memcpy(abyTail, pbyData, uLeft);
    abyTail[uLeft] = 0x80;
    // The 0x80 byte and the 8-byte length need 9 bytes: 55 left over still fit one block, 56 take
    // two.
    uTail          = uLeft + 1 + 8 <= 64 ? 64 : 128;
    // The length goes in big-endian, filled from the last byte backwards: 3 input bytes give 24
    // bits, so abyTail[63] is 0x18.
    for (int i = 0; i < 8; ++i)
        abyTail[uTail - 1 - i] = (BYTE)(uBits >> (8 * i));
    for (size_t uBlock = 0; uBlock < uTail; uBlock += 64)
        Compress(auState, abyTail + uBlock);

    for (int i = 0; i < 8; ++i)
    {
        abyDigest[4 * i]     = (BYTE)(auState[i] >> 24);
        abyDigest[4 * i + 1] = (BYTE)(auState[i] >> 16);
        abyDigest[4 * i + 2] = (BYTE)(auState[i] >> 8);
        abyDigest[4 * i + 3] = (BYTE)auState[i];
    }
}
