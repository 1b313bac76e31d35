// QVFpu: the x87 control word across the boundary to the engine.
//
// The viewer's main thread shares its x87 unit with the engine: a Direct3D 9
// device made without D3DCREATE_FPU_PRESERVE switches the thread that made it
// to 24-bit precision (round to nearest, every exception masked) and leaves
// it so. What our code relies on of the control word:
// - every exception masked and rounding to nearest: what Direct3D sets, and
//   what the stand-in engine and MinGW's start-up leave;
// - precision: the program computes in float (the camera, placement,
//   colours, the loading bar) and keeps float results, which 24, 53 or
//   64-bit precision change by at most their last bit, invisibly; its one
//   double (a socket slot's priority) is only stored and compared;
// - the one place where precision changes a result: printf's digits (its
//   shortcut for short conversions assumes 53-bit arithmetic and prints
//   wrong digits at 24 bits), so numbers are made text under
//   KX87DoublePrecision.
// The program's 32-bit code is x87-only (no SSE), so this is the whole of
// its floating point. Elsewhere (x86-64, SSE) the scope does nothing.
#pragma once

#include <stddef.h>
#include <stdio.h>

// The precision-control field of the x87 control word.
enum : unsigned short
{
    QV_X87_PRECISION_MASK = 0x0300,
    QV_X87_PRECISION_24   = 0x0000,
    QV_X87_PRECISION_53   = 0x0200,
    QV_X87_PRECISION_64   = 0x0300,
};

// For its lifetime at least 53-bit (double) precision; the control word as
// it was afterwards. Exceptions and rounding are left alone.
class KX87DoublePrecision
{
public:
    KX87DoublePrecision();
    ~KX87DoublePrecision();

    KX87DoublePrecision(const KX87DoublePrecision&)            = delete;
    KX87DoublePrecision& operator=(const KX87DoublePrecision&) = delete;

private:
    unsigned short m_wSaved;
};

#if defined(__i386__)
inline KX87DoublePrecision::KX87DoublePrecision()
{
    unsigned short wWord = 0;

    __asm__ __volatile__("fnstcw %0" : "=m"(m_wSaved));
    wWord = m_wSaved;
    if ((wWord & QV_X87_PRECISION_MASK) != QV_X87_PRECISION_64)
        wWord = (unsigned short)((wWord & ~QV_X87_PRECISION_MASK) | QV_X87_PRECISION_53);
    __asm__ __volatile__("fldcw %0" : : "m"(wWord));
}

inline KX87DoublePrecision::~KX87DoublePrecision()
{
    __asm__ __volatile__("fldcw %0" : : "m"(m_wSaved));
}
#else
inline KX87DoublePrecision::KX87DoublePrecision() : m_wSaved(0) {}
inline KX87DoublePrecision::~KX87DoublePrecision() {}
#endif

// A float as the dialogs show it ("%.3f").
inline void QVFormatFloat(char* pszText, size_t uSize, float fValue)
{
    KX87DoublePrecision Precision;
    snprintf(pszText, uSize, "%.3f", fValue);
}
