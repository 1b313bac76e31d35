// The package reader over arbitrary bytes: the directory is read, then
// every entry it lists (up to a bound) is read and inflated.
#include "standin/base/QVBasePrivate.h"
#include "standin/base/QVPackage.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pbyData, size_t uSize)
{
    KPackage Package;
    if (!Package.OpenMemory(pbyData, uSize, "fuzz.zip"))
        return 0;
    size_t uCount = 0;
    for (const std::string& strName : Package.GetEntryNames())
    {
        char* pszBytes = NULL;
        DWORD uBytes   = 0;
        if (!Package.HasEntry(strName))
            __builtin_trap();
        if (Package.ReadEntry(strName, &pszBytes, &uBytes))
        {
            if (pszBytes[uBytes] != '\0')
                __builtin_trap();
            free(pszBytes);
        }
        if (++uCount == 64)
            break;
    }
    return 0;
}
