// The ini reader over arbitrary bytes: fixed and input-taken names are
// looked up with small capacities.
#include "standin/base/QVBasePrivate.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pbyData, size_t uSize)
{
    IQVIniFile* piIni = QVCreateIniFile(pbyData, uSize, "fuzz");
    // Refusing the input is a valid outcome; there is then nothing to look up.
    if (!piIni)
        return 0;

    // "Loading" and "loading" differ only in case, and the empty name is tried as well.
    const char* aszSection[] = {"Loading", "NuvClient", "", "loading"};
    const char* aszKey[]     = {"background", "ProgressX", "Package1", "", "a"};
    // Up to 16 leading input bytes serve as a key, so the input can name a key that it also
    // defines. c_str() ends that key at its first zero byte.
    std::string strSome((const char*)pbyData, uSize < 16 ? uSize : 16);
    char        szText[32];
    for (const char* pcszSection : aszSection)
    {
        for (const char* pcszKey : aszKey)
        {
            int nValue = 0;
            piIni->GetInteger(pcszSection, pcszKey, 1, &nValue);
            for (unsigned uCapacity : {1u, 2u, 7u, 32u})
            {
                piIni->GetString(pcszSection, pcszKey, "default value", szText, uCapacity);
                // strnlen returns the capacity only when no terminator lies within it. With
                // capacity 1 the text must therefore be empty.
                if (strnlen(szText, uCapacity) == uCapacity)
                    __builtin_trap();
            }
        }
        piIni->GetString(pcszSection, strSome.c_str(), "", szText, sizeof(szText));
    }
    piIni->Release();
    return 0;
}
