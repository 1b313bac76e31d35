/*
 * Appends engine calls as lines of text to a file held open through one file-wide handle, which is
 * null while tracing is off. KTraceCall asks IsOn, builds a line in a string with the KTraceAppend
 * overloads and passes it to WriteLine. The overloads only extend the caller's string, so the file
 * is touched by Open, Close and WriteLine alone.
 */
#include "standin/engine/KTrace.h"

#include <stdio.h>
#include <stdlib.h>

namespace
{

FILE* s_pTraceFile = NULL;

void AppendFloat(std::string* pstr, float f)
{
    char szBuffer[32];
    // Nine significant digits bring a 32-bit float back exactly: 0.5 prints as 0.5, 0.1f as
    // 0.100000001.
    snprintf(szBuffer, sizeof(szBuffer), "%.9g", (double)f);
    *pstr += szBuffer;
}

// Callers pass the address of a record's first float, so the nCount members must follow it in
// memory without gaps.
void AppendFloats(std::string* pstr, const float* pf, int nCount)
{
    *pstr += '(';
    for (int i = 0; i < nCount; ++i)
    {
        if (i)
            *pstr += ", ";
        AppendFloat(pstr, pf[i]);
    }
    *pstr += ')';
}

}  // namespace

BOOL KTrace::IsOn() { return s_pTraceFile != NULL; }

void KTrace::Open()
{
    // A second Open must not leak the first handle; with the variable unset or empty, tracing then
    // stays off.
    Close();
    const char* pcszPath = getenv("QV3D_TRACE");
    // Append mode keeps the lines of earlier runs, and binary mode keeps '\n' as one byte on
    // Windows.
    if (pcszPath && pcszPath[0])
        s_pTraceFile = fopen(pcszPath, "ab");
}

void KTrace::Close()
{
    if (s_pTraceFile)
        fclose(s_pTraceFile);
    s_pTraceFile = NULL;
}

void KTrace::WriteLine(const std::string& strLine)
{
    if (!s_pTraceFile)
        return;
    fwrite(strLine.data(), 1, strLine.size(), s_pTraceFile);
    fputc('\n', s_pTraceFile);
    // Flushed per line, so the calls before a crash are already out of the process's buffer.
    fflush(s_pTraceFile);
}

// int and long need separate overloads: a long argument would otherwise be ambiguous between the
// int and float ones.
void KTraceAppend(std::string* pstr, int n) { *pstr += std::to_string(n); }
void KTraceAppend(std::string* pstr, unsigned int u) { *pstr += std::to_string(u); }
void KTraceAppend(std::string* pstr, long n) { *pstr += std::to_string(n); }
void KTraceAppend(std::string* pstr, unsigned long u) { *pstr += std::to_string(u); }
void KTraceAppend(std::string* pstr, float f) { AppendFloat(pstr, f); }
void KTraceAppend(std::string* pstr, const KTraceRaw& Raw) { *pstr += Raw.str; }

void KTraceAppend(std::string* pstr, const char* pcsz)
{
    if (!pcsz)
    {
        *pstr += "null";
        return;
    }
    *pstr += '"';
    // Read as unsigned, since bytes from 0x80 up would be negative in a signed char and be escaped
    // as control characters.
    for (const unsigned char* p = (const unsigned char*)pcsz; *p; ++p)
    {
        if (*p == '"' || *p == '\\')
        {
            *pstr += '\\';
            *pstr += (char)*p;
        }
        else if (*p < 0x20 || *p == 0x7F)
        {
            char szBuffer[8];
            // A tab becomes \x09: four characters and the terminator.
            snprintf(szBuffer, sizeof(szBuffer), "\\x%02X", *p);
            *pstr += szBuffer;
        }
        else
        {
            *pstr += (char)*p;
        }
    }
    *pstr += '"';
}

void KTraceAppend(std::string* pstr, const QV3DVECTOR& v) { AppendFloats(pstr, &v.x, 3); }

void KTraceAppend(std::string* pstr, const QV3DVECTOR* pv)
{
    if (pv)
        AppendFloats(pstr, &pv->x, 3);
    else
        *pstr += "null";
}

void KTraceAppend(std::string* pstr, const QV3DQUATERNION* pq)
{
    if (pq)
        AppendFloats(pstr, &pq->x, 4);
    else
        *pstr += "null";
}

void KTraceAppend(std::string* pstr, const QV3DCOLORVALUE* pc)
{
    if (pc)
        AppendFloats(pstr, &pc->r, 4);
    else
        *pstr += "null";
}

void KTraceAppend(std::string* pstr, const QV3DANIMATION_RANGE* pr)
{
    if (pr)
        *pstr += "(" + std::to_string(pr->nStart) + ", " + std::to_string(pr->nEnd) + ")";
    else
        *pstr += "null";
}

void KTraceAppend(std::string* pstr, const QV3DBONE_TRANSFORM* pt)
{
    if (!pt)
    {
        *pstr += "null";
        return;
    }
    *pstr += '(';
    AppendFloats(pstr, &pt->qRotation.x, 4);
    *pstr += ", ";
    AppendFloats(pstr, &pt->vTranslation.x, 3);
    *pstr += ", ";
    AppendFloats(pstr, &pt->vScaling.x, 3);
    *pstr += ')';
}

void KTraceAppend(std::string* pstr, const QV3DEngineContext* pc)
{
    if (!pc)
    {
        *pstr += "null";
        return;
    }
    *pstr += "(" + std::to_string(pc->nTimeOfDay);
    // This array sets the order in which the floats are printed.
    const float* apf[] = {&pc->fTimeScale, &pc->fNearPlane, &pc->fRegionWidth, &pc->fRegionHeight, &pc->fMinHeight,
                          &pc->fMaxHeight, &pc->fLODNearDistance, &pc->fLODFarDistance, &pc->fCellSize};
    for (const float* pf : apf)
    {
        *pstr += ", ";
        AppendFloat(pstr, *pf);
    }
    *pstr += ", " + std::to_string(pc->nDefaultRegion) + ")";
}

void KTraceAppend(std::string* pstr, const QV3DSceneLoadOption* po)
{
    if (!po)
    {
        *pstr += "null";
        return;
    }
    *pstr += "(" + std::to_string(po->dwFlags) + ", ";
    AppendFloats(pstr, &po->vLowerBound.x, 3);
    *pstr += ')';
}
