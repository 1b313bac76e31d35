/*
 * Assembles a ZIP file in a string. KZipWriter::Add appends a local header and the entry's data to
 * m_strData and remembers what the central directory will need; Build copies that data and puts
 * the directory and the end record behind it. Build leaves the writer as it was, so more entries
 * may be added and the package built again. QVMakeZip runs the whole sequence for a ready list.
 */
#include "tools/democlient/KZipWriter.h"

#include <zlib.h>

namespace
{

// 2026-01-01 00:00:00 in DOS form
const uint16_t s_wDosTime = 0;
// Year since 1980 in the top seven bits, then month, then day: 46, 1, 1 gives 0x5C21.
const uint16_t s_wDosDate = ((2026 - 1980) << 9) | (1 << 5) | 1;

// ZIP fields are little-endian, so the low byte goes first.
void Put16(std::string* pstr, uint32_t u)
{
    pstr->push_back((char)(u & 0xFF));
    pstr->push_back((char)((u >> 8) & 0xFF));
}

void Put32(std::string* pstr, uint32_t u)
{
    Put16(pstr, u & 0xFFFF);
    Put16(pstr, u >> 16);
}

// Compresses the whole input in one call; there is no loop for more output, so the buffer must be
// large enough from the start.
bool Deflate(const std::string& strIn, std::string* pstrOut)
{
    z_stream Stream = {};
    bool     bResult = false;

    // raw deflate (negative window bits): ZIP stores no zlib header
    if (deflateInit2(&Stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // The bound depends on the settings given to deflateInit2, so it is asked for afterwards. It
    // is above zero even for empty input, so taking the address of the first byte below is valid.
    pstrOut->resize(deflateBound(&Stream, (uLong)strIn.size()));
    Stream.next_in   = (Bytef*)strIn.data();
    Stream.avail_in  = (uInt)strIn.size();
    Stream.next_out  = (Bytef*)&(*pstrOut)[0];
    Stream.avail_out = (uInt)pstrOut->size();
    // Only Z_STREAM_END means that all the input went in and the stream was closed; total_out then
    // gives the real length.
    if (deflate(&Stream, Z_FINISH) == Z_STREAM_END)
    {
        pstrOut->resize(Stream.total_out);
        bResult = true;
    }
    deflateEnd(&Stream);
    return bResult;
}

}  // namespace

// Compression comes before the first write to m_strData, so a failed entry leaves the package
// unchanged.
bool KZipWriter::Add(const std::string& strName, const std::string& strBytes, bool bDeflate)
{
    ENTRY       Entry;
    std::string strCompressed;

    Entry.strName = strName;
    // The checksum covers the original bytes, also for a deflated entry; the inner call returns
    // zlib's starting value.
    Entry.uCRC    = (uint32_t)crc32(crc32(0L, Z_NULL, 0), (const Bytef*)strBytes.data(), (uInt)strBytes.size());
    Entry.uSize   = (uint32_t)strBytes.size();
    Entry.wMethod = bDeflate ? 8 : 0;
    // Taken before the header is appended, because the directory must point at the header's first
    // byte.
    Entry.uOffset = (uint32_t)m_strData.size();
    if (bDeflate && !Deflate(strBytes, &strCompressed))
        return false;
    const std::string& strStored = bDeflate ? strCompressed : strBytes;
    Entry.uCompressedSize        = (uint32_t)strStored.size();

    // The fixed part is 30 bytes, then name and data. Checksum and sizes are already known, so the
    // flags stay 0 and no data descriptor follows.
    Put32(&m_strData, 0x04034B50);
    Put16(&m_strData, 20);                  // version needed
    Put16(&m_strData, 0);                   // flags
    Put16(&m_strData, Entry.wMethod);
    Put16(&m_strData, s_wDosTime);
    Put16(&m_strData, s_wDosDate);
    Put32(&m_strData, Entry.uCRC);
    Put32(&m_strData, Entry.uCompressedSize);
    Put32(&m_strData, Entry.uSize);
    Put16(&m_strData, (uint32_t)strName.size());
    Put16(&m_strData, 0);                   // extra field
    m_strData += strName;
    m_strData += strStored;
    m_aEntry.push_back(Entry);
    return true;
}

// With no entries the result is just the 22-byte end record.
bool KZipWriter::Build(KZIP_IMAGE* pImage, std::string* pstrError) const
{
    std::string strDirectory;

    pImage->strBytes.clear();
    pImage->aLocalOffset.clear();
    pImage->aCentralOffset.clear();
    pImage->uEndOffset = 0;
    for (const ENTRY& Entry : m_aEntry)
    {
        pImage->aLocalOffset.push_back(Entry.uOffset);
        // The directory will follow the entry data, so a position in the file is the data's length
        // plus the directory written so far.
        pImage->aCentralOffset.push_back(m_strData.size() + strDirectory.size());
        Put32(&strDirectory, 0x02014B50);
        Put16(&strDirectory, 20);           // made by
        Put16(&strDirectory, 20);           // version needed
        Put16(&strDirectory, 0);
        Put16(&strDirectory, Entry.wMethod);
        Put16(&strDirectory, s_wDosTime);
        Put16(&strDirectory, s_wDosDate);
        Put32(&strDirectory, Entry.uCRC);
        Put32(&strDirectory, Entry.uCompressedSize);
        Put32(&strDirectory, Entry.uSize);
        Put16(&strDirectory, (uint32_t)Entry.strName.size());
        Put16(&strDirectory, 0);            // extra
        Put16(&strDirectory, 0);            // comment
        Put16(&strDirectory, 0);            // disk
        Put16(&strDirectory, 0);            // internal attributes
        Put32(&strDirectory, 0);            // external attributes
        Put32(&strDirectory, Entry.uOffset);
        strDirectory += Entry.strName;
    }
    std::string& strFile = pImage->strBytes;
    strFile            = m_strData + strDirectory;
    // Noted before the end record is appended, so it points at the record's signature.
    pImage->uEndOffset = strFile.size();
    Put32(&strFile, 0x06054B50);
    Put16(&strFile, 0);
    Put16(&strFile, 0);
    Put16(&strFile, (uint32_t)m_aEntry.size());
    Put16(&strFile, (uint32_t)m_aEntry.size());
    Put32(&strFile, (uint32_t)strDirectory.size());
    Put32(&strFile, (uint32_t)m_strData.size());
    Put16(&strFile, 0);
    // Checked last, as the total is known only now. Offsets and directory size are smaller than
    // the file, so the one size check covers them too; the cut-off numbers already written are
    // discarded with the image.
    if (m_aEntry.size() > 0xFFFF || strFile.size() > 0xFFFFFFFFu)
    {
        *pstrError = "too large for a ZIP without ZIP64";
        *pImage    = KZIP_IMAGE();
        return false;
    }
    return true;
}

KZIP_IMAGE QVMakeZip(const std::vector<KZIP_ENTRY>& aEntry)
{
    KZipWriter  Writer;
    KZIP_IMAGE  Image;
    std::string strError;

    // This field has no default value, and the early return below hands the image out as it
    // stands.
    Image.uEndOffset = 0;
    for (const KZIP_ENTRY& Entry : aEntry)
        if (!Writer.Add(Entry.strName, Entry.strBytes, Entry.bDeflate))
            return Image;
    Writer.Build(&Image, &strError);
    return Image;
}
