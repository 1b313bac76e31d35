// The ZIP reader of the game's packages. What is read from the file is never
// trusted: each count, size and offset is checked against the bytes the
// file holds before it is followed.
#include "standin/base/QVPackage.h"

#include "standin/base/QVBasePrivate.h"

#include <new>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace
{

// The signatures are written as GetDword returns them, lowest byte first: 0x04034b50 stands in the
// file as the bytes 50 4B 03 04.
const uint32_t ZIP_LOCAL_SIGNATURE      = 0x04034b50;
const uint32_t ZIP_CENTRAL_SIGNATURE    = 0x02014b50;
const uint32_t ZIP_END_SIGNATURE        = 0x06054b50;
const uint32_t ZIP64_LOCATOR_SIGNATURE  = 0x07064b50;
// The three sizes cover only the fixed part of each record; names, extra fields and comments
// follow it and are added from the record's own length fields.
const size_t   ZIP_LOCAL_HEADER_SIZE    = 30;
const size_t   ZIP_CENTRAL_HEADER_SIZE  = 46;
const size_t   ZIP_END_SIZE             = 22;
const size_t   ZIP_MAX_COMMENT          = 0xFFFF;
const uint16_t ZIP_FLAG_ENCRYPTED       = 0x0001;
const uint16_t ZIP_FLAG_DESCRIPTOR      = 0x0008;   // sizes and CRC follow the data, not in the local header
const uint16_t ZIP_METHOD_STORED        = 0;
const uint16_t ZIP_METHOD_DEFLATED      = 8;

// The central directory is read in windows of this size (a package of
// 5,000 entries has one of 400 KB).
const size_t   DIRECTORY_WINDOW_SIZE    = 64 * 1024;

// Puts the value together from single bytes, so it works at odd addresses and on a host of either
// byte order.
inline uint16_t GetWord(const unsigned char* p)  { return (uint16_t)(p[0] | (p[1] << 8)); }
// Each byte is widened to uint32_t before the shift; as an int, a top byte of 0x80 or more would
// be shifted into the sign bit.
inline uint32_t GetDword(const unsigned char* p) { return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24); }

#ifndef _WIN32
// Descriptors kept free for everything else: packages past this many below
// the limit are refused, so that tables, represent files and backups can
// still be opened however many packages a client lists.
const rlim_t QV_RESERVED_FILES = 64;

// POSIX hands out the lowest free descriptor, so the number of the newest one tells roughly how
// many are in use. A limit that is unknown or infinite refuses nothing.
BOOL LeavesRoomForOtherFiles(int nFile)
{
    struct rlimit Limit;
    if (getrlimit(RLIMIT_NOFILE, &Limit) != 0 || Limit.rlim_cur == RLIM_INFINITY)
        return TRUE;
    // With a limit of 1024, descriptor 959 passes (959 + 64 = 1023) and 960 is refused.
    return (rlim_t)nFile + QV_RESERVED_FILES < Limit.rlim_cur;
}
#endif

}  // namespace

KPackage::KPackage()
    : m_hFile(QV_NO_SYSTEM_FILE), m_uVolume(0), m_uIndex(0), m_pbyMemory(NULL), m_uFileSize(0), m_uDataEnd(0),
      m_uDirectoryOffset(0), m_uDirectorySize(0), m_uRecords(0), m_uFiles(0), m_bIndexed(false)
{
}

// Closes the file only. Bytes given to OpenMemory belong to the caller and are not freed here.
KPackage::~KPackage()
{
    QVCloseSystemFile(m_hFile);
}

// Returns FALSE so that callers can write "return Refuse(...)". It drops what an index scan has
// filed so far, so a damaged directory never leaves half an index; m_strName must be set before,
// as the log line shows it.
BOOL KPackage::Refuse(const char* pcszReason)
{
    QVLogPrintf(QVLOG_ERR, "Package \"%s\" refused: %s\n", m_strName.c_str(), pcszReason);
    m_aEntry.clear();
    m_aName.clear();
    m_aSlot.clear();
    return FALSE;
}

// Each failure logs its reason through Refuse and leaves by Exit0, so that the file is closed in
// one place.
BOOL KPackage::OpenFile(const char* pcszPath)
{
    BOOL         bResult    = FALSE;
    int          nRetCode   = 0;
    const char*  pcszReason = NULL;
    QV_OPEN_FILE File;

    m_strName = pcszPath ? pcszPath : "";
    if (!pcszPath)
    {
        Refuse("no path");
        goto Exit0;
    }
    nRetCode = QVOpenRegularFile(pcszPath, TRUE, &File, &pcszReason);
    if (nRetCode != QV_OPEN_DONE)
    {
        if (nRetCode == QV_OPEN_NO_FILE && pcszReason)
            Refuse(pcszReason);
        else
            Refuse((std::string("the file cannot be opened") + (pcszReason ? std::string(": ") + pcszReason : "")).c_str());
        goto Exit0;
    }
    // The handle moves into the member before the next check, because Exit0 closes m_hFile and not
    // File.hFile.
    m_hFile     = File.hFile;
    m_uFileSize = File.uSize;
    m_uVolume   = File.uVolume;
    m_uIndex    = File.uIndex;
#ifndef _WIN32
    if (!LeavesRoomForOtherFiles(m_hFile))
    {
        Refuse("too many files are open");
        goto Exit0;
    }
#endif
    bResult = ReadDirectory();
Exit0:
    if (!bResult)
    {
        QVCloseSystemFile(m_hFile);
        // Without this reset the destructor would close the same handle a second time.
        m_hFile = QV_NO_SYSTEM_FILE;
    }
    return bResult;
}

// Keeps the pointer and copies nothing, so the bytes must stay in place and unchanged as long as
// the package is used. A NULL pointer counts as size 0 and is refused as too small.
BOOL KPackage::OpenMemory(const void* pvBytes, size_t uSize, const char* pcszName)
{
    m_strName   = pcszName ? pcszName : "(memory)";
    m_pbyMemory = (const unsigned char*)pvBytes;
    m_uFileSize = pvBytes ? uSize : 0;
    return ReadDirectory();
}

// Reads all uSize bytes or fails. Both file and memory packages come through here, which makes
// this the last bounds check before bytes are touched.
BOOL KPackage::ReadAt(uint64_t uOffset, void* pvBuffer, size_t uSize)
{
    // Subtracting after the first test cannot wrap, whereas uOffset + uSize could. In a file of
    // 100 bytes, offset 90 allows up to 10 bytes, and offset 100 allows only a read of 0.
    if (uOffset > m_uFileSize || uSize > m_uFileSize - uOffset)
        return FALSE;
    if (uSize == 0)
        return TRUE;
    if (m_pbyMemory)
    {
        memcpy(pvBuffer, m_pbyMemory + uOffset, uSize);
        return TRUE;
    }
    if (m_hFile == QV_NO_SYSTEM_FILE)
        return FALSE;
    // Reads of one package's file take turns; reads from memory need no lock and have returned
    // above.
    std::lock_guard<std::mutex> Lock(m_Lock);
    return QVReadSystemFile(m_hFile, uOffset, pvBuffer, uSize);
}

// Finds the end record, checks the directory's place and size against the file, stores them for
// later scans and walks the directory once. Names are not kept at this point; that waits for
// BuildIndex.
BOOL KPackage::ReadDirectory()
{
    std::vector<unsigned char> aTail;
    const unsigned char*       pbyEnd  = NULL;
    uint64_t                   uEndOffset = 0;
    uint32_t                   uEntries = 0;
    uint32_t                   uDirectorySize = 0;
    uint32_t                   uDirectoryOffset = 0;

    if (m_uFileSize < ZIP_END_SIZE)
        return Refuse("too small to be a ZIP archive");

    // the end record sits in the last 22 + 65535 bytes; the last one whose
    // comment reaches exactly to the end of the file is taken. That is the
    // last 22 bytes in a package without a comment (nearly every one): they
    // are read alone first
    for (size_t uTail = ZIP_END_SIZE;; uTail = (size_t)((m_uFileSize < ZIP_END_SIZE + ZIP_MAX_COMMENT) ? m_uFileSize : ZIP_END_SIZE + ZIP_MAX_COMMENT))
    {
        aTail.resize(uTail);
        if (!ReadAt(m_uFileSize - uTail, aTail.data(), uTail))
            return Refuse("the file cannot be read");
        // Runs from the last possible position down to 0, so the record nearest the end of the
        // file wins. With a tail of 22 bytes only i = 0 is tried.
        for (size_t i = uTail - ZIP_END_SIZE + 1; i-- > 0;)
        {
            const unsigned char* p = aTail.data() + i;
            // The length test rejects a signature that merely occurs inside other data: with a
            // comment of 5 bytes the record must start exactly 27 bytes before the end.
            if (GetDword(p) == ZIP_END_SIGNATURE && i + ZIP_END_SIZE + GetWord(p + 20) == uTail)
            {
                pbyEnd     = p;
                uEndOffset = m_uFileSize - uTail + i;
                break;
            }
        }
        // The second pass already reads the largest tail a comment allows, or the whole file, so
        // the loop ends after two passes at most.
        if (pbyEnd || uTail == m_uFileSize || uTail == ZIP_END_SIZE + ZIP_MAX_COMMENT)
            break;
    }
    if (!pbyEnd)
        return Refuse("no end of central directory record (not a ZIP archive, or truncated)");
    if (GetWord(pbyEnd + 4) != 0 || GetWord(pbyEnd + 6) != 0 || GetWord(pbyEnd + 8) != GetWord(pbyEnd + 10))
        return Refuse("archives spanning several disks are not supported");
    uEntries         = GetWord(pbyEnd + 10);
    uDirectorySize   = GetDword(pbyEnd + 12);
    uDirectoryOffset = GetDword(pbyEnd + 16);
    if (uEntries == 0xFFFF || uDirectorySize == 0xFFFFFFFF || uDirectoryOffset == 0xFFFFFFFF)
        return Refuse("ZIP64 archives are not supported");
    if (pbyEnd - aTail.data() >= 20 && GetDword(pbyEnd - 20) == ZIP64_LOCATOR_SIGNATURE)
        return Refuse("ZIP64 archives are not supported");
    // Added in 64 bits, since two 32-bit values could wrap round to a small sum and pass.
    if ((uint64_t)uDirectoryOffset + uDirectorySize > uEndOffset)
        return Refuse("the central directory lies outside the file");
    // Each entry takes at least 46 bytes, so 10 entries need 460. This also keeps the subtraction
    // in ScanDirectory's reserve call from going below zero and bounds the tables sized by the
    // entry count.
    if ((uint64_t)uEntries * ZIP_CENTRAL_HEADER_SIZE > uDirectorySize)
        return Refuse("the central directory is shorter than its entry count");

    // Entries have to end where the directory starts, so its offset is the upper bound for their
    // data, both in ScanDirectory and in ReadEntry.
    m_uDataEnd         = uDirectoryOffset;
    m_uDirectoryOffset = uDirectoryOffset;
    m_uDirectorySize   = uDirectorySize;
    m_uRecords         = uEntries;
    return ScanDirectory(SCAN_CHECK, NULL);
}

// One walk serves three purposes: SCAN_CHECK validates and counts, SCAN_INDEX also fills the
// lookup tables, and SCAN_LIST hands matching names to the callback. The checks are the same in
// each, and the first bad record ends the walk. In a listing, names before that record have
// already been passed on.
BOOL KPackage::ScanDirectory(SCAN eScan, const LISTING* pListing)
{
    const BOOL                 bIndex = eScan == SCAN_INDEX;
    std::string                strListed;   // SCAN_LIST: a name as it is listed
    std::vector<unsigned char> aWindow;
    size_t                     uWindowStart = 0;
    size_t                     uWindowSize = 0;
    const uint32_t             uEntries = m_uRecords;
    const size_t               uDirectorySize = m_uDirectorySize;
    const uint64_t             uDirectoryOffset = m_uDirectoryOffset;
    size_t                     uPos = 0;
    size_t                     uFiles = 0;
    char                       szReason[256];
    // a listing leaves the package as it is: its refusal is only logged
    auto Fail = [&](const char* pcszReason) -> BOOL {
        if (eScan != SCAN_LIST)
            return Refuse(pcszReason);
        QVLogPrintf(QVLOG_ERR, "Package \"%s\" refused: %s\n", m_strName.c_str(), pcszReason);
        return FALSE;
    };

    if (bIndex)
    {
        // The table is a power of two with at least two slots per entry, so half of it stays free
        // and a search can end at a free slot: 5,000 entries give 16384 slots.
        size_t uSlots = 16;
        while (uSlots < (size_t)uEntries * 2)
            uSlots *= 2;
        m_aSlot.assign(uSlots, 0);
        m_aEntry.reserve(uEntries);
        m_aName.reserve(uDirectorySize - (size_t)uEntries * ZIP_CENTRAL_HEADER_SIZE);   // the names, extras and comments
    }
    // The directory's bytes [uFrom, uFrom + uCount), which lie within it:
    // read a window at a time, each record whole in the window while it is
    // parsed, so that no buffer the size of the directory is filled (fresh
    // memory costs more than the copy); NULL when the file cannot be read.
    auto GetDirectoryBytes = [&](size_t uFrom, size_t uCount) -> const unsigned char* {
        if (m_pbyMemory)
            return m_pbyMemory + uDirectoryOffset + uFrom;
        // A request that is not wholly inside the window moves the window to start at uFrom. With
        // bytes 0 to 65535 loaded, a header at 65500 ends at 65546 and so causes a new read from
        // 65500.
        if (uFrom < uWindowStart || uFrom + uCount > uWindowStart + uWindowSize)
        {
            // A name may have 65535 bytes, which with its header makes 65581, more than one
            // window; such a record enlarges the buffer.
            size_t uRead = uCount > DIRECTORY_WINDOW_SIZE ? uCount : DIRECTORY_WINDOW_SIZE;
            if (uRead > uDirectorySize - uFrom)
                uRead = uDirectorySize - uFrom;
            if (aWindow.size() < uRead)
                aWindow.resize(uRead);
            // Marks the window as empty first, so that a failed read cannot leave old bounds over
            // partly overwritten bytes.
            uWindowSize = 0;
            if (!ReadAt(uDirectoryOffset + uFrom, aWindow.data(), uRead))
                return NULL;
            uWindowStart = uFrom;
            uWindowSize  = uRead;
        }
        // The pointer is good only until the next call, which may refill or move aWindow.
        return aWindow.data() + (uFrom - uWindowStart);
    };

    for (uint32_t uIndex = 0; uIndex < uEntries; ++uIndex)
    {
        const unsigned char* p = NULL;
        ENTRY                Entry;
        uint16_t             wExtra = 0;
        uint16_t             wComment = 0;

        // uPos never exceeds uDirectorySize, because each record is checked against the remaining
        // bytes before uPos moves on. When fewer than 46 bytes remain, p stays NULL and the entry
        // is reported as damaged.
        if (uDirectorySize - uPos >= ZIP_CENTRAL_HEADER_SIZE)
        {
            p = GetDirectoryBytes(uPos, ZIP_CENTRAL_HEADER_SIZE);
            if (!p)
                return Fail("the central directory cannot be read");
        }
        if (!p || GetDword(p) != ZIP_CENTRAL_SIGNATURE)
        {
            snprintf(szReason, sizeof(szReason), "central directory entry %u is damaged", uIndex + 1);
            return Fail(szReason);
        }
        Entry.wFlags          = GetWord(p + 8);
        Entry.wMethod         = GetWord(p + 10);
        Entry.uCRC            = GetDword(p + 16);
        Entry.uCompressedSize = GetDword(p + 20);
        Entry.uSize           = GetDword(p + 24);
        Entry.wNameLength     = GetWord(p + 28);
        wExtra                = GetWord(p + 30);
        wComment              = GetWord(p + 32);
        Entry.uLocalOffset    = GetDword(p + 42);
        // The variable parts are measured before they are touched; in 64 bits the sum cannot wrap.
        if ((uint64_t)ZIP_CENTRAL_HEADER_SIZE + Entry.wNameLength + wExtra + wComment > uDirectorySize - uPos)
        {
            snprintf(szReason, sizeof(szReason), "central directory entry %u runs past the directory", uIndex + 1);
            return Fail(szReason);
        }
        // Asks again, now for header and name together, as the first call promised only the
        // header. The window may move, so p is replaced and the old pointer must not be used.
        p = GetDirectoryBytes(uPos, ZIP_CENTRAL_HEADER_SIZE + Entry.wNameLength);
        if (!p)
            return Fail("the central directory cannot be read");
        const char* pcRawName = (const char*)p + ZIP_CENTRAL_HEADER_SIZE;
        // The raw name has no terminator, so it is printed with a precision; the cut at 200 also
        // leaves room in szReason for the words around it.
        int         nNameShown = Entry.wNameLength < 200 ? (int)Entry.wNameLength : 200;   // for the log lines below
        // Advances before the skips below, so that each continue goes on with the next record.
        uPos += ZIP_CENTRAL_HEADER_SIZE + Entry.wNameLength + wExtra + wComment;

        if (Entry.uCompressedSize == 0xFFFFFFFF || Entry.uSize == 0xFFFFFFFF || Entry.uLocalOffset == 0xFFFFFFFF)
            return Fail("ZIP64 archives are not supported");
        if (Entry.wFlags & ZIP_FLAG_ENCRYPTED)
        {
            snprintf(szReason, sizeof(szReason), "entry \"%.*s\" is encrypted", nNameShown, pcRawName);
            return Fail(szReason);
        }
        if (Entry.wMethod != ZIP_METHOD_STORED && Entry.wMethod != ZIP_METHOD_DEFLATED)
        {
            snprintf(szReason, sizeof(szReason), "entry \"%.*s\" uses compression method %u (only stored and deflated are read)",
                     nNameShown < 150 ? nNameShown : 150, pcRawName, (unsigned)Entry.wMethod);
            return Fail(szReason);
        }
        // ReadEntry checks the data's end with the compressed size but reads uSize bytes of a
        // stored entry, which is right only while the two are equal.
        if (Entry.wMethod == ZIP_METHOD_STORED && Entry.uCompressedSize != Entry.uSize)
        {
            snprintf(szReason, sizeof(szReason), "stored entry \"%.*s\" has two different sizes", nNameShown, pcRawName);
            return Fail(szReason);
        }
        // A first bound without the local header's extra field, whose length is not known here;
        // ReadEntry repeats the test with it.
        if ((uint64_t)Entry.uLocalOffset + ZIP_LOCAL_HEADER_SIZE + Entry.wNameLength + Entry.uCompressedSize > m_uDataEnd)
        {
            snprintf(szReason, sizeof(szReason), "entry \"%.*s\" claims more bytes than the file holds", nNameShown, pcRawName);
            return Fail(szReason);
        }

        // folders are not files
        if (Entry.wNameLength == 0 || pcRawName[Entry.wNameLength - 1] == '/' || pcRawName[Entry.wNameLength - 1] == '\\')
            continue;
        if (memchr(pcRawName, '\0', Entry.wNameLength))
            continue;   // a name with a NUL byte can never be asked for
        // Counts names that come twice as well, so m_uFiles may be larger than the number of
        // indexed entries.
        ++uFiles;
        if (eScan == SCAN_LIST)
        {
            strListed.resize((size_t)Entry.wNameLength + 1);
            size_t uListed = QVNormaliseNameTo(pcRawName, Entry.wNameLength, TRUE, &strListed[0]);
            // A name equal to the prefix is left out, as nothing would remain to pass on. With a
            // prefix of 3 bytes, a name of 8 is handed over as its last 5.
            if (uListed > pListing->uPrefix && memcmp(strListed.data(), pListing->pcszPrefix, pListing->uPrefix) == 0)
                pListing->pfnFile(strListed.data() + pListing->uPrefix, (unsigned)(uListed - pListing->uPrefix),
                                  pListing->pvArg);
        }
        if (bIndex)
        {
            // The name is normalised straight into the end of m_aName and then cut to its real
            // length, so names lie back to back without terminators. Entries keep offsets, not
            // pointers, since the buffer may move when it grows.
            size_t uNameOffset = m_aName.size();
            size_t uNameLength = 0;
            m_aName.resize(uNameOffset + Entry.wNameLength + 1);
            uNameLength = QVNormaliseNameTo(pcRawName, Entry.wNameLength, TRUE, &m_aName[uNameOffset]);
            m_aName.resize(uNameOffset + uNameLength);
            Entry.uNameOffset = (uint32_t)uNameOffset;
            Entry.uNameLength = (uint32_t)uNameLength;
            Entry.uNameHash   = QVHashName(&m_aName[uNameOffset], uNameLength);
            // a name met twice keeps its first entry: the search for it ends
            // at the free slot the new one takes
            size_t uSlot = uNameLength ? FindSlot(&m_aName[uNameOffset], uNameLength, Entry.uNameHash) : SIZE_MAX;
            // An empty or repeated name is taken off the end of m_aName again, which leaves no
            // trace of it in the index.
            if (uSlot == SIZE_MAX || m_aSlot[uSlot] != 0)
            {
                m_aName.resize(uNameOffset);
                continue;
            }
            m_aEntry.push_back(Entry);
            // Stores the position plus one, taken after push_back, because 0 marks a free slot:
            // the first entry is filed as 1.
            m_aSlot[uSlot] = (uint32_t)m_aEntry.size();
        }
    }
    if (eScan == SCAN_CHECK)
        m_uFiles = uFiles;   // read by others only once the opening is done
    return TRUE;
}

// Puts the cost of filing names off until the first lookup. The const methods that need the index
// call it first, hence the const_cast; m_IndexLock and m_bIndexed keep threads from filling the
// tables together.
void KPackage::BuildIndex() const
{
    // the same checks as at the opening: a package changed since is refused
    // (logged) and stays registered without files
    QVRunOnce(m_bIndexed, m_IndexLock, [this] { const_cast<KPackage*>(this)->ScanDirectory(SCAN_INDEX, NULL); });
}

std::vector<std::string> KPackage::GetEntryNames() const
{
    std::vector<std::string> aName;
    BuildIndex();
    aName.reserve(m_aEntry.size());
    for (const ENTRY& Entry : m_aEntry)
        aName.push_back(std::string(&m_aName[Entry.uNameOffset], Entry.uNameLength));
    return aName;
}

void KPackage::ListEntries(const char* pcszPrefix, size_t uPrefix, QVLISTFILE_CALLBACK pfnFile, void* pvArg) const
{
    // without an index the names come straight from the directory, none
    // filed: a listing needs no lookups, and a name the package holds twice
    // may come twice, as a file may come loose and packaged
    if (!m_bIndexed.load(std::memory_order_acquire))
    {
        LISTING Listing = {pcszPrefix, uPrefix, pfnFile, pvArg};
        const_cast<KPackage*>(this)->ScanDirectory(SCAN_LIST, &Listing);
        return;
    }
    for (const ENTRY& Entry : m_aEntry)
    {
        const char* pcszName = &m_aName[Entry.uNameOffset];
        if (Entry.uNameLength > uPrefix && memcmp(pcszName, pcszPrefix, uPrefix) == 0)
            pfnFile(pcszName + uPrefix, (unsigned)(Entry.uNameLength - uPrefix), pvArg);
    }
}

// Expects a name already normalised in the same way as the indexed ones, as it is hashed and
// looked up unchanged.
BOOL KPackage::HasEntry(const std::string& strNormalised) const
{
    BuildIndex();
    return FindEntry(strNormalised.data(), strNormalised.size(), QVHashName(strNormalised.data(), strNormalised.size())) != NULL;
}

// On success the caller owns *ppszBytes, which comes from malloc and must go to free. On failure
// neither output is written.
BOOL KPackage::ReadEntry(const std::string& strNormalised, char** ppszBytes, DWORD* puSize)
{
    BOOL                       bResult = FALSE;
    const char*                pcszReason = NULL;
    unsigned char              abyLocal[ZIP_LOCAL_HEADER_SIZE];
    std::vector<unsigned char> aCompressed;
    char*                      pszBytes = NULL;
    uint64_t                   uDataOffset = 0;
    uint16_t                   wLocalFlags = 0;
    z_stream                   Stream;
    int                        nRetCode = 0;
    const ENTRY*               pEntry = NULL;

    BuildIndex();
    pEntry = FindEntry(strNormalised.data(), strNormalised.size(), QVHashName(strNormalised.data(), strNormalised.size()));

    // A name the package does not hold is no error: pcszReason is still NULL, so nothing is
    // logged.
    if (!pEntry)
        goto Exit0;
    {
        // The block ends before Exit0, because C++ forbids a goto that jumps past the
        // initialisation of a variable still in scope at the label.
        const ENTRY& Entry = *pEntry;

        // Comes before the allocation, so a header's claim cannot ask for gigabytes; it also keeps
        // uSize + 1 below from wrapping.
        if (Entry.uSize > QV_MAX_FILE_SIZE)
        {
            pcszReason = "larger than the 64 MiB a file may have";
            goto Exit0;
        }
        if (!ReadAt(Entry.uLocalOffset, abyLocal, sizeof(abyLocal)) || GetDword(abyLocal) != ZIP_LOCAL_SIGNATURE)
        {
            pcszReason = "its local header is missing";
            goto Exit0;
        }
        wLocalFlags = GetWord(abyLocal + 6);
        if (GetWord(abyLocal + 8) != Entry.wMethod || (wLocalFlags & ZIP_FLAG_ENCRYPTED) ||
            GetWord(abyLocal + 26) != Entry.wNameLength)
        {
            pcszReason = "its local header disagrees with the central directory";
            goto Exit0;
        }
        // With the descriptor flag set, the local fields need not hold the real values, so they
        // are compared only without it. The central directory's values are used from here on in
        // either case.
        if (!(wLocalFlags & ZIP_FLAG_DESCRIPTOR) &&
            (GetDword(abyLocal + 14) != Entry.uCRC || GetDword(abyLocal + 18) != Entry.uCompressedSize ||
             GetDword(abyLocal + 22) != Entry.uSize))
        {
            pcszReason = "its local header disagrees with the central directory";
            goto Exit0;
        }
        // The extra field's length must come from the local header, as it may differ from the
        // central one. An entry at offset 0 with a name of 8 bytes and an extra field of 28 has
        // its data at 30 + 8 + 28 = 66.
        uDataOffset = (uint64_t)Entry.uLocalOffset + ZIP_LOCAL_HEADER_SIZE + Entry.wNameLength + GetWord(abyLocal + 28);
        if (uDataOffset + Entry.uCompressedSize > m_uDataEnd)
        {
            pcszReason = "its data runs past the end of the entries";
            goto Exit0;
        }

        // The extra byte holds the final NUL and, while inflating, shows whether the stream is too
        // long. It also makes an empty file a real allocation.
        pszBytes = (char*)malloc((size_t)Entry.uSize + 1);
        if (!pszBytes)
        {
            pcszReason = "out of memory";
            goto Exit0;
        }
        if (Entry.wMethod == ZIP_METHOD_STORED)
        {
            if (!ReadAt(uDataOffset, pszBytes, Entry.uSize))
            {
                pcszReason = "its data cannot be read";
                goto Exit0;
            }
        }
        else
        {
            aCompressed.resize(Entry.uCompressedSize);
            if (!ReadAt(uDataOffset, aCompressed.data(), Entry.uCompressedSize))
            {
                pcszReason = "its data cannot be read";
                goto Exit0;
            }
            memset(&Stream, 0, sizeof(Stream));
            // Negative window bits select raw deflate, since ZIP entries carry no zlib header or
            // trailer.
            if (inflateInit2(&Stream, -MAX_WBITS) != Z_OK)
            {
                pcszReason = "the inflater cannot start";
                goto Exit0;
            }
            // one byte more than stated: a stream that fills it inflates past its size
            Stream.next_in   = aCompressed.data();
            Stream.avail_in  = Entry.uCompressedSize;
            Stream.next_out  = (Bytef*)pszBytes;
            Stream.avail_out = Entry.uSize + 1;
            // Input and output are both complete in memory, so a single call with Z_FINISH has to
            // reach the end of the stream.
            nRetCode = inflate(&Stream, Z_FINISH);
            uLong uOut = Stream.total_out;
            // Released before the results are judged, so the gotos below leave no inflater state
            // behind.
            inflateEnd(&Stream);
            // Tested before nRetCode, because an overlong stream usually fails to reach its end
            // too and would be reported as damaged. For a stated size of 10 there is room for 11
            // bytes, and a total of 11 shows the excess.
            if (uOut > Entry.uSize)
            {
                pcszReason = "its deflate stream inflates past its stated size";
                goto Exit0;
            }
            if (nRetCode != Z_STREAM_END)
            {
                pcszReason = "its deflate stream is damaged or truncated";
                goto Exit0;
            }
            if (uOut != Entry.uSize)
            {
                pcszReason = "its deflate stream inflates to fewer bytes than stated";
                goto Exit0;
            }
        }
        // Runs over the final bytes of stored and deflated entries alike, before the caller gets
        // to see them.
        if ((uint32_t)crc32(0L, (const Bytef*)pszBytes, Entry.uSize) != Entry.uCRC)
        {
            pcszReason = "its CRC does not match";
            goto Exit0;
        }
        pszBytes[Entry.uSize] = '\0';
        *ppszBytes = pszBytes;
        *puSize    = Entry.uSize;
        // Ownership has passed to the caller; NULL turns the free at Exit0 into a no-op.
        pszBytes   = NULL;
    }
    bResult = TRUE;
Exit0:
    if (pcszReason)
        QVLogPrintf(QVLOG_ERR, "Package \"%s\": entry \"%s\" refused: %s\n", m_strName.c_str(), strNormalised.c_str(), pcszReason);
    free(pszBytes);
    return bResult;
}
