// The tab reader over arbitrary bytes: every row is read under the names of
// the first line's cells (and a few fixed ones), with small capacities.
#include "standin/base/QVBasePrivate.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pbyData, size_t uSize)
{
    IQVTableFile* piTab = QVCreateTabFile(pbyData, uSize, "fuzz");
    if (!piTab)
        return 0;
    piTab->Prepare(0);

    std::vector<std::string> aColumn = {"ID", "Name", "RepresentID1", ""};
    const char* pcszData = (const char*)pbyData;
    const char* pcszLineEnd = (const char*)memchr(pcszData, '\n', uSize);
    std::string strHeader(pcszData, pcszLineEnd ? (size_t)(pcszLineEnd - pcszData) : uSize);
    for (size_t uStart = 0; aColumn.size() < 12 && uStart <= strHeader.size();)
    {
        size_t uTab = strHeader.find('\t', uStart);
        if (uTab == std::string::npos)
            uTab = strHeader.size();
        aColumn.push_back(strHeader.substr(uStart, uTab - uStart));
        uStart = uTab + 1;
    }

    int  nRows = piTab->GetRowCount();
    char szText[64];
    for (int nRow = -1; nRow <= nRows + 1 && nRow < 4000; ++nRow)
    {
        for (size_t i = 0; i < aColumn.size(); ++i)
        {
            int nValue = 0;
            piTab->ReadInt(nRow, aColumn[i].c_str(), 7, &nValue, 1);
            unsigned uCapacity = 1 + (unsigned)((nRow + (int)i) & 63);
            piTab->ReadString(nRow, aColumn[i].c_str(), "default", szText, uCapacity, 1);
            if (strnlen(szText, uCapacity) == uCapacity)
                __builtin_trap();   // must be terminated within the capacity
        }
    }
    piTab->Release();
    return 0;
}
