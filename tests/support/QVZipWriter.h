// A small ZIP writer for test fixtures: stored or deflated entries, and the
// offsets of every header, so that a test can damage one field on purpose.
#pragma once

#include <stdint.h>
#include <string>
#include <vector>
#include <zlib.h>

struct QV_ZIP_ENTRY
{
    std::string strName;
    std::string strBytes;
    bool        bDeflate;
};

struct QV_ZIP
{
    std::string         strBytes;
    std::vector<size_t> aLocalOffset;     // each entry's local header
    std::vector<size_t> aCentralOffset;   // each entry's central directory header
    size_t              uEndOffset;       // the end of central directory record
};

// Writes the low byte first whatever the host's byte order, as ZIP wants it: 0x1234 becomes 34 12.
// Bits above the 16th are dropped.
inline void QVPutWord(std::string* pstr, uint32_t u)
{
    pstr->push_back((char)(u & 0xFF));
    pstr->push_back((char)((u >> 8) & 0xFF));
}

inline void QVPutDword(std::string* pstr, uint32_t u)
{
    QVPutWord(pstr, u & 0xFFFF);
    QVPutWord(pstr, u >> 16);
}

// Overwrites four bytes in place, low byte first, and never grows the string, so uOffset + 4 must
// lie within it.
inline void QVSetDword(std::string* pstr, size_t uOffset, uint32_t u)
{
    for (int i = 0; i < 4; ++i)
        (*pstr)[uOffset + i] = (char)((u >> (8 * i)) & 0xFF);
}

inline std::string QVDeflateRaw(const std::string& strBytes)
{
    z_stream Stream = {};
    // Negative window bits ask zlib for a raw deflate stream without its own header and checksum,
    // which is the form a ZIP entry holds.
    deflateInit2(&Stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case size, so the single Z_FINISH call below has room to finish
    // the stream.
    std::string strOut(deflateBound(&Stream, (uLong)strBytes.size()) + 16, '\0');
    Stream.next_in   = (Bytef*)strBytes.data();
    Stream.avail_in  = (uInt)strBytes.size();
    Stream.next_out  = (Bytef*)&strOut[0];
    Stream.avail_out = (uInt)strOut.size();
    deflate(&Stream, Z_FINISH);
    strOut.resize(Stream.total_out);
    deflateEnd(&Stream);
    return strOut;
}

// Local headers and data go straight into the archive while the central records gather in
// strCentral, since the directory must follow the last entry's data. One stored entry "a" of 3
// bytes takes 30 + 1 + 3 = 34 bytes, its central record 46 + 1 = 47, so uEndOffset is 81.
inline QV_ZIP QVMakeZip(const std::vector<QV_ZIP_ENTRY>& aEntry)
{
    QV_ZIP      Zip;
    std::string strCentral;

    for (const QV_ZIP_ENTRY& Entry : aEntry)
    {
        std::string strData = Entry.bDeflate ? QVDeflateRaw(Entry.strBytes) : Entry.strBytes;
        // The checksum covers the original bytes, also when the entry is deflated.
        uint32_t    uCRC    = (uint32_t)crc32(0, (const Bytef*)Entry.strBytes.data(), (uInt)Entry.strBytes.size());
        uint16_t    wMethod = Entry.bDeflate ? 8 : 0;
        size_t      uLocal  = Zip.strBytes.size();

        Zip.aLocalOffset.push_back(uLocal);
        std::string& s = Zip.strBytes;
        QVPutDword(&s, 0x04034b50);
        QVPutWord(&s, 20);
        QVPutWord(&s, 0);
        QVPutWord(&s, wMethod);
        QVPutWord(&s, 0);
        QVPutWord(&s, 0x21);
        QVPutDword(&s, uCRC);
        // Compressed size first, then original size; the two are equal for a stored entry.
        QVPutDword(&s, (uint32_t)strData.size());
        QVPutDword(&s, (uint32_t)Entry.strBytes.size());
        QVPutWord(&s, (uint32_t)Entry.strName.size());
        QVPutWord(&s, 0);
        s += Entry.strName;
        s += strData;

        std::string c;
        QVPutDword(&c, 0x02014b50);
        QVPutWord(&c, 20);
        QVPutWord(&c, 20);
        QVPutWord(&c, 0);
        QVPutWord(&c, wMethod);
        QVPutWord(&c, 0);
        QVPutWord(&c, 0x21);
        QVPutDword(&c, uCRC);
        QVPutDword(&c, (uint32_t)strData.size());
        QVPutDword(&c, (uint32_t)Entry.strBytes.size());
        QVPutWord(&c, (uint32_t)Entry.strName.size());
        QVPutWord(&c, 0);
        QVPutWord(&c, 0);
        QVPutWord(&c, 0);
        QVPutWord(&c, 0);
        QVPutDword(&c, 0);
        QVPutDword(&c, (uint32_t)uLocal);
        c += Entry.strName;
        Zip.aCentralOffset.push_back(strCentral.size());   // made absolute below
        strCentral += c;
    }
    // Central offsets were counted from the directory's start, which is known only now that the
    // last entry is written.
    size_t uCentral = Zip.strBytes.size();
    for (size_t& uOffset : Zip.aCentralOffset)
        uOffset += uCentral;
    Zip.strBytes += strCentral;
    Zip.uEndOffset = Zip.strBytes.size();
    std::string& s = Zip.strBytes;
    QVPutDword(&s, 0x06054b50);
    QVPutWord(&s, 0);
    QVPutWord(&s, 0);
    QVPutWord(&s, (uint32_t)aEntry.size());
    QVPutWord(&s, (uint32_t)aEntry.size());
    QVPutDword(&s, (uint32_t)strCentral.size());
    QVPutDword(&s, (uint32_t)uCentral);
    QVPutWord(&s, 0);
    return Zip;
}
