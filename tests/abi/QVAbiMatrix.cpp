// The call matrix, our side (built by our compiler, beside a library built
// for Microsoft's ABI from the same headers):
//
//   abi_matrix LIBRARY            every slot of every interface the libraries
//                                 hand out, called from here with distinct
//                                 values on the library's recording objects:
//                                 the operation that ran, this, every
//                                 argument's bytes, the result and the stack
//                                 pointer after the call
//   abi_matrix LIBRARY --handlers our handlers called by the library's code
//                                 as the engine calls them (slot 0 as its
//                                 deleting destructor), from stacks of the
//                                 four alignments a 4-byte-aligned caller gives
//   abi_matrix --layout           every record the libraries read or write,
//                                 as Microsoft's compiler lays it out, against
//                                 ours
//
// One line per disagreement, then a summary; the exit code is 0 when all
// agree. The tables and calls come from tests/abi/qvabi.py.
#include "model/KModelGCMgr.h"
#include "platform/BraskRepresent.h"
#include "platform/QV3DEngine.h"
#include "platform/QVBase.h"
#include "tests/abi/QVAbiShared.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <set>
#include <string>

namespace
{

// the Itanium pointer to a virtual member: 1 + its slot's byte offset
template <typename T>
int QVSlotOf(T pMember)
{
    static_assert(sizeof(T) == 2 * sizeof(ptrdiff_t), "Itanium pointer to member");
    ptrdiff_t aWord[2];
    memcpy(aWord, &pMember, sizeof(aWord));
    return (aWord[0] & 1) ? (int)((aWord[0] - 1) / (ptrdiff_t)sizeof(void*)) : -1;
}

struct QVABI_EXPECTED
{
    unsigned char abyArg[QVABI_MAX_ARG_BYTES];
    unsigned      uArgBytes;
    unsigned char abyResult[QVABI_MAX_RESULT_BYTES];
    unsigned      uResultBytes;
};

template <typename T>
void QVAbiExpectArg(QVABI_EXPECTED* pExpected, T Value)
{
    if (pExpected->uArgBytes + sizeof(T) <= sizeof(pExpected->abyArg))
        memcpy(pExpected->abyArg + pExpected->uArgBytes, &Value, sizeof(T));
    pExpected->uArgBytes += sizeof(T);
}

template <typename T>
void QVAbiExpectResult(QVABI_EXPECTED* pExpected, T Value)
{
    static_assert(sizeof(T) <= sizeof(pExpected->abyResult), "");
    memcpy(pExpected->abyResult, &Value, sizeof(T));
    pExpected->uResultBytes = sizeof(T);
}

struct QVABI_METHOD
{
    int         nInterface;
    int         nIndex;
    const char* pcszInterface;
    const char* pcszName;
    int         nMsvcSlot;                  // in Microsoft's vtable
    int         nOurSlot;                   // in ours
    void (*pfnCall)();                      // the call from here; null for our handlers
    void (*pfnExpect)(QVABI_EXPECTED*);
    bool        bDeleting;                  // our placeholder in the slot of Microsoft's deleting destructor
};

struct QVABI_INTERFACE
{
    int         nNumber;
    const char* pcszName;
    bool        bOurs;                      // implemented here, called by the libraries
    void* (*pfnMakeRecorder)();
};

struct QVABI_LAYOUT
{
    const char* pcszRecord;
    const char* pcszField;                  // or "sizeof", "alignof"
    unsigned    uMsvc;
    unsigned    uOurs;
};

// What a call uses after it is made are globals only: a callee that took the
// wrong number of bytes leaves the stack pointer wrong until the frame ends
// (the calls are built with a frame pointer, so that the frame does end).
void*             g_pvAbiObject;
unsigned char     g_abyAbiResult[QVABI_MAX_RESULT_BYTES];
unsigned          g_uAbiBefore;
unsigned          g_uAbiAfter;
QVABI_CALL_RECORD g_AbiOurRecord;

#define QVABI_CALLER __attribute__((noinline))
#define QVABI_STACK_BEFORE() __asm__ __volatile__("movl %%esp, %0" : "=m"(g_uAbiBefore) : : "memory")
#define QVABI_STACK_AFTER()  __asm__ __volatile__("movl %%esp, %0" : "=m"(g_uAbiAfter) : : "memory")

// An address as a number the compiler cannot reason about (it would take a
// 16-aligned local's address mod 16 to be 0 by its own assumption).
inline unsigned QVAbiAddressMod16(const volatile void* pvAddress)
{
    uintptr_t uAddress = (uintptr_t)pvAddress;
    __asm__("" : "+r"(uAddress));
    return (unsigned)(uAddress % 16);
}

// In our handlers: where the stack pointer was at entry (the first stack
// argument sits just above the return address) and whether a local that
// needs 16 bytes got them.
#define QVABI_OUR_ENTRY(FIRST)                                                                  \
    alignas(16) volatile unsigned char abyAligned[16];                                          \
    abyAligned[0] = 0;                                                                          \
    g_AbiOurRecord.uAlignedLocal      = QVAbiAddressMod16(abyAligned);                         \
    g_AbiOurRecord.uEntryMisalignment = (QVAbiAddressMod16(&FIRST) + 12) % 16

#include "QVAbiGccMatrix.inc"

const int ABI_METHOD_COUNT    = (int)(sizeof(g_aAbiMethod) / sizeof(g_aAbiMethod[0]));
const int ABI_INTERFACE_COUNT = (int)(sizeof(g_aAbiInterface) / sizeof(g_aAbiInterface[0]));

typedef void* (*PFN_CREATE_OBJECT)(int nInterface);
typedef QVABI_CALL_RECORD* (*PFN_RECORD)();
typedef int (*PFN_CALL_HANDLER)(void* pvHandler, int nInterface, int nSlot, unsigned uMisalignment, int bNullPointers,
                                QVABI_HANDLER_CALL* pCall);

std::string Hex(const unsigned char* pby, unsigned uSize)
{
    std::string strHex;
    char        sz[4];
    for (unsigned i = 0; i < uSize && i < 64; ++i)
    {
        snprintf(sz, sizeof(sz), "%02x", pby[i]);
        strHex += sz;
    }
    return strHex.empty() ? "nothing" : strHex;
}

// "Interface::Name", with its place in the declaration when the name is
// overloaded
const char* MethodName(int nMethod, std::string* pstrName)
{
    for (const QVABI_METHOD& Method : g_aAbiMethod)
    {
        if (QVABI_METHOD_ID(Method.nInterface, Method.nIndex) != nMethod)
            continue;
        int nSameName = 0;
        for (const QVABI_METHOD& Other : g_aAbiMethod)
            nSameName += Other.nInterface == Method.nInterface && strcmp(Other.pcszName, Method.pcszName) == 0;
        *pstrName = std::string(Method.pcszInterface) + "::" + Method.pcszName;
        if (nSameName > 1)
            *pstrName += " (the one declared in slot " + std::to_string(Method.nIndex) + ")";
        return pstrName->c_str();
    }
    return (*pstrName = (nMethod % 1000 == 999) ? "the destructor" : "an operation of no interface").c_str();
}

// The callee's record and the result against what the call passed.
std::string Compare(const QVABI_METHOD& Method, const QVABI_CALL_RECORD& Record, const void* pvThis,
                    int nStackMoved, const unsigned char* pbyResult)
{
    QVABI_EXPECTED Expected;
    std::string    strWhy, strName;
    char           sz[160];

    memset(&Expected, 0, sizeof(Expected));
    Method.pfnExpect(&Expected);
    if (Method.nOurSlot != Method.nMsvcSlot)
    {
        snprintf(sz, sizeof(sz), "; slot %d in our vtable, %d in Microsoft's", Method.nOurSlot, Method.nMsvcSlot);
        strWhy += sz;
    }
    if (Record.nCalls != 1)
    {
        snprintf(sz, sizeof(sz), "; %d operations ran", Record.nCalls);
        strWhy += sz;
    }
    if (Record.nCalls >= 1 && Record.nMethod != QVABI_METHOD_ID(Method.nInterface, Method.nIndex))
        strWhy += std::string("; ran ") + MethodName(Record.nMethod, &strName);
    if (Record.nCalls >= 1 && Record.pvThis != pvThis)
    {
        snprintf(sz, sizeof(sz), "; this arrived as %p, not %p", Record.pvThis, pvThis);
        strWhy += sz;
    }
    if (Record.nCalls >= 1 &&
        (Record.uArgBytes != Expected.uArgBytes || memcmp(Record.abyArg, Expected.abyArg, Expected.uArgBytes) != 0))
        strWhy += "; the arguments arrived as " + Hex(Record.abyArg, Record.uArgBytes) + ", not " +
                  Hex(Expected.abyArg, Expected.uArgBytes);
    if (nStackMoved != 0)
    {
        snprintf(sz, sizeof(sz), "; the stack pointer moved by %+d bytes", nStackMoved);
        strWhy += sz;
    }
    if (Expected.uResultBytes && memcmp(pbyResult, Expected.abyResult, Expected.uResultBytes) != 0)
        strWhy += "; the result came back as " + Hex(pbyResult, Expected.uResultBytes) + ", not " +
                  Hex(Expected.abyResult, Expected.uResultBytes);
    return strWhy.empty() ? strWhy : strWhy.substr(2);
}

int CallTheLibraries(HMODULE hLibrary)
{
    PFN_CREATE_OBJECT pfnCreate = (PFN_CREATE_OBJECT)(void*)GetProcAddress(hLibrary, "QVAbiCreateObject");
    PFN_RECORD        pfnRecord = (PFN_RECORD)(void*)GetProcAddress(hLibrary, "QVAbiRecord");
    int               nSlots = 0, nAgreed = 0, nInterfaces = 0;

    if (!pfnCreate || !pfnRecord)
    {
        printf("abi: the library exports no QVAbiCreateObject or QVAbiRecord\n");
        return 1;
    }
    QVABI_CALL_RECORD* pRecord = pfnRecord();
    for (const QVABI_INTERFACE& Interface : g_aAbiInterface)
    {
        if (Interface.bOurs)
            continue;
        ++nInterfaces;
        void* pvObject = pfnCreate(Interface.nNumber);
        for (const QVABI_METHOD& Method : g_aAbiMethod)
        {
            if (Method.nInterface != Interface.nNumber)
                continue;
            ++nSlots;
            memset(pRecord, 0, sizeof(*pRecord));
            memset(g_abyAbiResult, 0, sizeof(g_abyAbiResult));
            g_pvAbiObject = pvObject;
            Method.pfnCall();
            std::string strWhy = Compare(Method, *pRecord, pvObject, (int)(g_uAbiAfter - g_uAbiBefore), g_abyAbiResult);
            if (strWhy.empty())
                ++nAgreed;
            else
                printf("abi: %s::%s (slot %d): %s\n", Method.pcszInterface, Method.pcszName, Method.nIndex, strWhy.c_str());
        }
    }
    printf("abi: %d of %d slots of the %d interfaces the libraries hand out called as declared%s\n", nAgreed, nSlots,
           nInterfaces, nAgreed == nSlots ? "" : "; the rest mismatched");
    return nAgreed == nSlots && nSlots > 0 ? 0 : 1;
}

const unsigned s_auMisalignment[] = { 0, 4, 8, 12 };

// One handler: every slot from each of the four stacks. Recording handlers
// (ours, declared from the header) tell what arrived; a real one of the
// program's is given null pointers and must give the results expected of it
// and leave the stack as it was. Slot 0 is reached by delete, which drops
// what it gives back: that the object lives on shows in the slots after it.
int CallOneHandler(PFN_CALL_HANDLER pfnCall, const QVABI_INTERFACE& Interface, void* pvHandler, const char* pcszWhat,
                   bool bRecording, const HRESULT* phrExpected, int* pnCalls)
{
    int nFailed = 0;

    for (const QVABI_METHOD& Method : g_aAbiMethod)
    {
        if (Method.nInterface != Interface.nNumber)
            continue;
        std::set<unsigned> Seen;
        for (unsigned uMisalignment : s_auMisalignment)
        {
            QVABI_HANDLER_CALL Call;
            std::string        strWhy;
            char               sz[96];

            ++*pnCalls;
            memset(&g_AbiOurRecord, 0, sizeof(g_AbiOurRecord));
            memset(&Call, 0, sizeof(Call));
            if (!pfnCall(pvHandler, Interface.nNumber, Method.nIndex, uMisalignment, !bRecording, &Call))
                strWhy = "the library has no call of this slot";
            else if (bRecording)
            {
                strWhy = Compare(Method, g_AbiOurRecord, pvHandler, Call.nStackMoved, Call.abyResult);
                Seen.insert(g_AbiOurRecord.uEntryMisalignment);
                if (g_AbiOurRecord.uAlignedLocal != 0)
                {
                    snprintf(sz, sizeof(sz), "%sa 16-byte-aligned local at 16n + %u", strWhy.empty() ? "" : "; ",
                             g_AbiOurRecord.uAlignedLocal);
                    strWhy += sz;
                }
            }
            else
            {
                if (Call.nStackMoved != 0)
                {
                    snprintf(sz, sizeof(sz), "the stack pointer moved by %+d bytes", Call.nStackMoved);
                    strWhy = sz;
                }
                if (!Method.bDeleting && memcmp(Call.abyResult, &phrExpected[Method.nIndex], sizeof(HRESULT)) != 0)
                    strWhy += std::string(strWhy.empty() ? "" : "; ") + "the result came back as " +
                              Hex(Call.abyResult, 4);
            }
            if (!strWhy.empty())
            {
                ++nFailed;
                printf("abi: %s %s::%s (slot %d) called from a stack at 16n + %u: %s\n", pcszWhat, Interface.pcszName,
                       Method.pcszName, Method.nIndex, uMisalignment, strWhy.c_str());
            }
        }
        if (bRecording && Seen.size() != 4)
        {
            ++nFailed;
            printf("abi: %s %s::%s met %d of the four stack alignments\n", pcszWhat, Interface.pcszName, Method.pcszName,
                   (int)Seen.size());
        }
    }
    return nFailed;
}

int CallOurHandlers(HMODULE hLibrary)
{
    PFN_CALL_HANDLER pfnCall  = (PFN_CALL_HANDLER)(void*)GetProcAddress(hLibrary, "QVAbiCallHandler");
    int              nFailed  = 0;
    int              nCalls   = 0;

    if (!pfnCall)
    {
        printf("abi: the library exports no QVAbiCallHandler\n");
        return 1;
    }
    for (const QVABI_INTERFACE& Interface : g_aAbiInterface)
    {
        if (!Interface.bOurs)
            continue;
        nFailed += CallOneHandler(pfnCall, Interface, Interface.pfnMakeRecorder(), "the recording", true, NULL, &nCalls);
        if (strcmp(Interface.pcszName, "IQV3DAnimationEventHandler") == 0)
        {
            // the collector as the program has it: slot 0 gives itself back
            // and frees nothing, a finish without a controller and the two
            // events are answered S_OK
            static KModelGCMgr s_Collector;
            const HRESULT      ahrExpected[] = { S_OK, S_OK, S_OK, S_OK };
            nFailed += CallOneHandler(pfnCall, Interface, static_cast<IQV3DAnimationEventHandler*>(&s_Collector),
                                      "the collector's", false, ahrExpected, &nCalls);
        }
    }
    printf("abi: %d of %d calls of our handlers from Microsoft-ABI code as expected\n", nCalls - nFailed, nCalls);
    return nFailed == 0 && nCalls > 0 ? 0 : 1;
}

int CompareLayouts()
{
    int nAgreed = 0;
    int nRows   = (int)(sizeof(g_aAbiLayout) / sizeof(g_aAbiLayout[0]));

    for (const QVABI_LAYOUT& Row : g_aAbiLayout)
    {
        if (Row.uMsvc == Row.uOurs)
            ++nAgreed;
        else
            printf("abi: %s %s: %u under Microsoft's compiler, %u under ours\n", Row.pcszRecord, Row.pcszField,
                   Row.uMsvc, Row.uOurs);
    }
    printf("abi: %d of %d sizes, alignments and offsets of the records that cross agree\n", nAgreed, nRows);
    return nAgreed == nRows && nRows > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    HMODULE hLibrary = NULL;

    if (argc == 2 && strcmp(argv[1], "--layout") == 0)
        return CompareLayouts();
    if (argc < 2)
    {
        printf("usage: abi_matrix LIBRARY [--handlers] | --layout\n");
        return 2;
    }
    hLibrary = LoadLibraryA(argv[1]);
    if (!hLibrary)
    {
        printf("abi: %s cannot be loaded (error %lu)\n", argv[1], (unsigned long)GetLastError());
        return 1;
    }
    if (argc == 3 && strcmp(argv[2], "--handlers") == 0)
        return CallOurHandlers(hLibrary);
    return CallTheLibraries(hLibrary);
}
