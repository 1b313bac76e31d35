// QVAbiRuntime: the little a library built for Microsoft's ABI without its
// runtime needs here (clang --target=i686-pc-windows-msvc -ffreestanding):
// the heap, placement new, a call from a stack of a chosen alignment, and
// the folder the library was loaded from. There are no static constructors
// and no thread-safe local statics: objects are made on first use.
#pragma once

#include <windows.h>

#include <stddef.h>

inline void* operator new(size_t, void* pvPlace) noexcept { return pvPlace; }

void* QVAbiAllocate(size_t uSize);     // zeroed; null when the heap refuses
void  QVAbiFree(void* pvBlock);

// Calls pfnBody(pvContext) (cdecl) with the stack pointer at the call at
// 16n + uMisalignment (0, 4, 8 or 12): Microsoft's code promises 4 only.
extern "C" void QVAbiAlignedCall(void (*pfnBody)(void*), void* pvContext, unsigned uMisalignment);

// The library's own folder with pcszFile after it, in pszPath (MAX_PATH).
BOOL QVAbiBesideMe(const char* pcszFile, char* pszPath);

// A small map of pointers to pointers, for the adapters' wrappers (one
// thread: the engine's and the represent library's objects are used on the
// main thread only).
void* QVAbiFind(const void* pvKey);
BOOL  QVAbiFile(const void* pvKey, void* pvValue);

// The object of class W standing for pInner: made on first sight, found
// again by pInner's address (null for null).
template <typename W, typename I>
I* QVAbiWrapperOf(I* pInner)
{
    W*    pWrap   = (W*)QVAbiFind(pInner);
    void* pvBlock = NULL;

    if (pWrap || !pInner)
        return pWrap;
    pvBlock = QVAbiAllocate(sizeof(W));
    if (!pvBlock)
        return NULL;
    pWrap = new (pvBlock) W(pInner);
    QVAbiFile(pInner, pWrap);
    return pWrap;
}
