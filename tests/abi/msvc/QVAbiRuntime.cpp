/*
 * Supplies the routines a library has to carry itself when it links no C runtime: memory fills and
 * copies, heap access, a call on a deliberately misaligned stack, a path helper and a pointer map.
 * The map is an open-addressed hash table held in file-wide variables without a lock, so its
 * callers must stay on one thread. Filing and finding both go through Lookup, and entries are not
 * removed.
 */
#include "QVAbiRuntime.h"

// What the compiler may call on its own: copies, fills, the floating-point
// marker.
extern "C" {

int _fltused = 0;

void* memcpy(void* pvTo, const void* pvFrom, size_t uSize)
{
    unsigned char*       pbyTo   = (unsigned char*)pvTo;
    const unsigned char* pbyFrom = (const unsigned char*)pvFrom;
    while (uSize--)
        *pbyTo++ = *pbyFrom++;
    return pvTo;
}

void* memset(void* pvTo, int nByte, size_t uSize)
{
    unsigned char* pbyTo = (unsigned char*)pvTo;
    while (uSize--)
        *pbyTo++ = (unsigned char)nByte;
    return pvTo;
}

}

void* QVAbiAllocate(size_t uSize)
{
    // The zeroing matters to Grow: a null key marks an empty slot, so a fresh block is already an
    // empty table.
    return HeapAlloc(GetProcessHeap(), 0x00000008 /* HEAP_ZERO_MEMORY */, uSize);
}

void QVAbiFree(void* pvBlock)
{
    if (pvBlock)
        HeapFree(GetProcessHeap(), 0, pvBlock);
}

void* operator new(size_t uSize)
{
    return QVAbiAllocate(uSize);
}

// A deleting destructor may be reached through a slot that does not hold it
// (the deliberate mismatches): the objects here are static or live as long
// as the process, so nothing is ever given back.
void operator delete(void*) noexcept {}
void operator delete(void*, size_t) noexcept {}

extern "C" __attribute__((naked)) void QVAbiAlignedCall(void (*)(void*), void*, unsigned)
{
    // With uMisalignment 4, the stack is rounded down to 16n, lowered by 32 and raised by 8, and
    // the push then leaves it at 16n + 4 for the call. The 32 bytes keep even the largest raise,
    // 16, below the saved ebp, which restores the stack afterwards.
    __asm__ __volatile__(
        "pushl %ebp\n\t"
        "movl %esp, %ebp\n\t"
        "movl 8(%ebp), %eax\n\t"       // pfnBody
        "movl 12(%ebp), %ecx\n\t"      // pvContext
        "movl 16(%ebp), %edx\n\t"      // uMisalignment
        "andl $-16, %esp\n\t"
        "subl $32, %esp\n\t"
        "leal 4(%esp,%edx), %esp\n\t"  // 16n + 4 + uMisalignment
        "pushl %ecx\n\t"               // 16n + uMisalignment at the call
        "calll *%eax\n\t"
        "movl %ebp, %esp\n\t"
        "popl %ebp\n\t"
        "retl\n\t");
}

extern "C" char __ImageBase;

BOOL QVAbiBesideMe(const char* pcszFile, char* pszPath)
{
    DWORD dwLength = GetModuleFileNameA((HMODULE)&__ImageBase, pszPath, MAX_PATH);
    DWORD dwFolder = dwLength;
    DWORD i        = 0;

    if (dwLength == 0 || dwLength >= MAX_PATH)
        return FALSE;
    while (dwFolder > 0 && pszPath[dwFolder - 1] != '\\' && pszPath[dwFolder - 1] != '/')
        --dwFolder;
    for (i = 0; pcszFile[i]; ++i)
    {
        // The extra 1 reserves the terminator's place: the last character may go to index 258 and
        // the zero to 259. On failure pszPath is left partly overwritten.
        if (dwFolder + i + 1 >= MAX_PATH)
            return FALSE;
        pszPath[dwFolder + i] = pcszFile[i];
    }
    pszPath[dwFolder + i] = '\0';
    return TRUE;
}

namespace
{

struct KSLOT
{
    const void* pvKey;
    void*       pvValue;
};

KSLOT*   s_aSlot     = NULL;
unsigned s_uCapacity = 0;        // a power of two
unsigned s_uCount    = 0;

unsigned Hash(const void* pvKey, unsigned uCapacity)
{
    return (unsigned)(((size_t)pvKey >> 3) * 2654435761u) & (uCapacity - 1);
}

KSLOT* Lookup(KSLOT* aSlot, unsigned uCapacity, const void* pvKey)
{
    unsigned i = Hash(pvKey, uCapacity);
    // Ends only because QVAbiFile keeps at least half the slots empty; the mask wraps the probe
    // from the last slot to the first.
    while (aSlot[i].pvKey && aSlot[i].pvKey != pvKey)
        i = (i + 1) & (uCapacity - 1);
    return &aSlot[i];
}

BOOL Grow()
{
    unsigned uCapacity = s_uCapacity ? s_uCapacity * 2 : 256;
    KSLOT*   aSlot     = (KSLOT*)QVAbiAllocate(uCapacity * sizeof(KSLOT));

    if (!aSlot)
        return FALSE;
    // Entries are placed afresh, since a key's position depends on the capacity.
    for (unsigned i = 0; i < s_uCapacity; ++i)
        if (s_aSlot[i].pvKey)
            *Lookup(aSlot, uCapacity, s_aSlot[i].pvKey) = s_aSlot[i];
    QVAbiFree(s_aSlot);
    s_aSlot     = aSlot;
    s_uCapacity = uCapacity;
    return TRUE;
}

}  // namespace

void* QVAbiFind(const void* pvKey)
{
    return s_uCapacity && pvKey ? Lookup(s_aSlot, s_uCapacity, pvKey)->pvValue : NULL;
}

BOOL QVAbiFile(const void* pvKey, void* pvValue)
{
    KSLOT* pSlot = NULL;

    // Growth comes before the lookup, so that pSlot points into the current table. The first call
    // allocates 256 slots and the 129th key doubles them, as 129 * 2 exceeds 256; if that
    // allocation fails, the old table stays usable.
    if (!pvKey || ((s_uCount + 1) * 2 > s_uCapacity && !Grow()))
        return FALSE;
    pSlot = Lookup(s_aSlot, s_uCapacity, pvKey);
    if (!pSlot->pvKey)
        ++s_uCount;
    pSlot->pvKey   = pvKey;
    pSlot->pvValue = pvValue;
    return TRUE;
}
