// KRLDigest: SHA-256 (FIPS 180-4) of a byte string, the digest the represent
// file store records of each file it writes. Portable C++, no library.
#pragma once

#include "platform/QVTypes.h"

#include <stddef.h>

enum
{
    KRL_DIGEST_SIZE = 32,
};

void KRLDigestBytes(const void* pvData, size_t uSize, BYTE abyDigest[KRL_DIGEST_SIZE]);
