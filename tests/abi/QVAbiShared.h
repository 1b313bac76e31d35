// QVAbiShared: what the two sides of the ABI tier agree on, the values
// passed and given back and the record a call leaves. Compiled by our
// compiler (the programs' side) and by clang for Microsoft's ABI,
// freestanding (the libraries' side), so it uses the language only.
#pragma once

// The value of type T that uSeed stands for. Its bytes, four at a time, are
// words 0x3F8xxxxx: every argument of a call differs from the others, and a
// float or a double that goes through the x87 unit keeps its bits (the
// words are floats in [1, 2); as the high word of a double, a number near
// 1/128).
template <typename T>
T QVAbiValue(unsigned uSeed)
{
    unsigned char aby[sizeof(T)];
    T             Value;

    for (unsigned i = 0; i < sizeof(T); ++i)
    {
        unsigned uWord = 0x3F800000u | (((uSeed * 2654435761u) ^ ((i / 4u + 1u) * 0x9E3779B9u)) & 0x007FFFFFu);
        aby[i]         = (unsigned char)(uWord >> (8u * (i % 4u)));
    }
    __builtin_memcpy(&Value, aby, sizeof(T));
    return Value;
}

// Seeds: an argument's from its operation and place, the result's from the
// operation alone.
#define QVABI_METHOD_ID(nInterface, nIndex) ((nInterface) * 1000 + (nIndex))
#define QVABI_DESTRUCTOR_ID(nInterface)     QVABI_METHOD_ID(nInterface, 999)
#define QVABI_ARG_SEED(nMethod, nArg)       ((unsigned)(nMethod) * 64u + (unsigned)(nArg) + 1u)
#define QVABI_RESULT_SEED(nMethod)          ((unsigned)(nMethod) * 64u + 63u)

enum
{
    QVABI_MAX_ARG_BYTES    = 256,
    QVABI_MAX_RESULT_BYTES = 64,            // a record given back whole
};

// What the callee saw. The side called fills it; the calling side reads it.
struct QVABI_CALL_RECORD
{
    int           nCalls;                   // operations run since the caller emptied it
    int           nMethod;                  // the last one's QVABI_METHOD_ID
    const void*   pvThis;
    unsigned      uArgBytes;                // the arguments' bytes, one after the other
    unsigned char abyArg[QVABI_MAX_ARG_BYTES];
    unsigned      uEntryMisalignment;       // the stack pointer at entry, mod 16 (our side's callee)
    unsigned      uAlignedLocal;            // a 16-aligned local's address, mod 16 (our side's callee)
};

inline void QVAbiAppendArg(QVABI_CALL_RECORD* pRecord, const void* pvArg, unsigned uSize)
{
    const unsigned char* pbyArg = (const unsigned char*)pvArg;

    for (unsigned i = 0; i < uSize && pRecord->uArgBytes < QVABI_MAX_ARG_BYTES; ++i)
        pRecord->abyArg[pRecord->uArgBytes++] = pbyArg[i];
}

template <typename... A>
void QVAbiRecordCall(QVABI_CALL_RECORD* pRecord, int nMethod, const void* pvThis, const A&... aArg)
{
    pRecord->nCalls++;
    pRecord->nMethod   = nMethod;
    pRecord->pvThis    = pvThis;
    pRecord->uArgBytes = 0;
    (QVAbiAppendArg(pRecord, &aArg, sizeof(aArg)), ...);
}

// What a call from the libraries' side to ours gave back, as that side saw it.
struct QVABI_HANDLER_CALL
{
    int           nStackMoved;              // the stack pointer after the call minus before it: 0
    unsigned char abyResult[QVABI_MAX_RESULT_BYTES];
};

// What the Microsoft-ABI KThread's members saw (tests/abi/msvc/KThreadMsvc.cpp,
// exported as QVAbiKThreadTrace).
struct QVABI_KTHREAD_TRACE
{
    int nConstructed;
    int nCreated;
    int nEntries;
    int nDestroyed;
    int nDestructed;
    int nForeignWrites;                     // members that found the object's bytes changed by someone else
    int nObjectSize;
};
