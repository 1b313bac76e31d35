// KZipWriter: builds a ZIP package in memory (stored and deflated entries, no
// ZIP64, fixed timestamps so that the output is the same on every run), for
// the demo client's packages and for test fixtures. The image tells where
// every header starts, so that a test can damage one field on purpose.
// Window-free; builds in both presets (library qvzipwriter, zlib only).
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>

struct KZIP_ENTRY
{
    std::string strName;
    std::string strBytes;
    bool        bDeflate;       // deflate rather than stored
};

struct KZIP_IMAGE
{
    std::string         strBytes;         // the whole file
    std::vector<size_t> aLocalOffset;     // each entry's local header
    std::vector<size_t> aCentralOffset;   // each entry's central directory header
    size_t              uEndOffset;       // the end of central directory record
};

class KZipWriter
{
public:
    // Adds one entry; bDeflate chooses deflate over stored. FALSE when zlib fails.
    bool Add(const std::string& strName, const std::string& strBytes, bool bDeflate);
    // The package of the entries added so far, in their order. FALSE (and
    // *pstrError) when it does not fit a ZIP without ZIP64.
    bool Build(KZIP_IMAGE* pImage, std::string* pstrError) const;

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

// A fixture's package in one call: the entries in their order. An empty
// image (no bytes) when zlib fails or the entries do not fit.
KZIP_IMAGE QVMakeZip(const std::vector<KZIP_ENTRY>& aEntry);
