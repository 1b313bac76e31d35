// KZipWriter: writes a ZIP package (stored and deflated entries, no ZIP64,
// fixed timestamps so that the output is the same on every run). Entries are
// kept in memory and written at Finish, to a temporary file that is then
// renamed over the target.
#pragma once

#include <stdint.h>
#include <string>
#include <vector>

class KZipWriter
{
public:
    // Adds one entry; bDeflate chooses deflate over stored. FALSE when zlib fails.
    bool Add(const std::string& strName, const std::string& strBytes, bool bDeflate);
    bool Finish(const std::string& strPath, std::string* pstrError);

    size_t GetEntryCount() const { return m_aEntry.size(); }

private:
    struct ENTRY
    {
        std::string strName;
        uint32_t    uCRC;
        uint32_t    uSize;
        uint16_t    wMethod;
        uint32_t    uOffset;
        uint32_t    uCompressedSize;
    };

    std::vector<ENTRY> m_aEntry;
    std::string        m_strData;   // local headers and entry data, in order
};
