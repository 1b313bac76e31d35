// KPackage: one ZIP package of the game. Its central directory is checked
// when it is opened and read into a hash map of normalised entry names
// (lower case, '/' separators) when a name is first asked for or listed, so
// a lookup costs no file access and no allocation: the names sit in one
// block, the slots of an open-addressing table hold entry indexes, and a
// name hashed once (QVHashName) can be asked of every package. Only stored and
// deflated entries without encryption are read; ZIP64 is refused. Every
// size and offset taken from the file is checked against the file before it
// is used; a package that lies is refused with a log line naming it.
#pragma once

#include "platform/QVBase.h"
#include "standin/base/QVBasePrivate.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

class KPackage
{
public:
    KPackage();
    ~KPackage();

    BOOL OpenFile(const char* pcszPath);                        // reads the directory; logs and FALSE when refused
    BOOL OpenMemory(const void* pvBytes, size_t uSize, const char* pcszName);  // the same over bytes (not copied)

    BOOL HasEntry(const std::string& strNormalised) const;      // name as QVNormaliseName(name, TRUE) gives it
    // The same for a name of uLength bytes whose QVHashName is uHash.
    BOOL HasEntry(const char* pcszNormalised, size_t uLength, uint32_t uHash) const
    {
        BuildIndex();
        return FindEntry(pcszNormalised, uLength, uHash) != NULL;
    }
    // whether its names are filed yet (a lookup then reads no file)
    BOOL IsIndexed() const { return m_bIndexed.load(std::memory_order_acquire); }
    // The entry's bytes, malloc'ed with one NUL byte past the end; logs and
    // FALSE when the entry is missing or its data lies.
    BOOL ReadEntry(const std::string& strNormalised, char** ppszBytes, DWORD* puSize);

    // the records of its directory that name files (a name given twice
    // counts twice), as the opening counted them
    size_t             GetEntryCount() const { return m_uFiles; }
    std::vector<std::string> GetEntryNames() const;            // normalised, in no particular order
    // pfnFile for every entry below the normalised folder prefix (ending in
    // '/'), with its name after the prefix. Before the index is made (no
    // name asked for yet) they come from the directory as it is, a name the
    // package holds twice twice.
    void ListEntries(const char* pcszPrefix, size_t uPrefix, QVLISTFILE_CALLBACK pfnFile, void* pvArg) const;
    const std::string& GetName() const { return m_strName; }
    // The same file opened twice, by any path, gives the same pair.
    BOOL IsSameFile(const KPackage& Other) const
    {
        return m_hFile != QV_NO_SYSTEM_FILE && m_uVolume == Other.m_uVolume && m_uIndex == Other.m_uIndex;
    }

private:
    struct ENTRY
    {
        uint32_t uLocalOffset;
        uint32_t uCompressedSize;
        uint32_t uSize;
        uint32_t uCRC;
        uint16_t wMethod;
        uint16_t wFlags;
        uint16_t wNameLength;   // of the raw name in the archive
        uint32_t uNameOffset;   // of the normalised name in m_aName
        uint32_t uNameLength;
        uint32_t uNameHash;
    };

    // The slot of the entry of that name, or the free slot where the search
    // for it ends (m_aSlot holds 0 there); SIZE_MAX when there are no slots.
    size_t FindSlot(const char* pcszNormalised, size_t uLength, uint32_t uHash) const
    {
        if (m_aSlot.empty())
            return SIZE_MAX;
        size_t uMask = m_aSlot.size() - 1;
        for (size_t i = uHash & uMask;; i = (i + 1) & uMask)
        {
            uint32_t uSlot = m_aSlot[i];
            if (uSlot == 0)
                return i;
            const ENTRY& Entry = m_aEntry[uSlot - 1];
            if (Entry.uNameHash == uHash && Entry.uNameLength == uLength &&
                memcmp(&m_aName[Entry.uNameOffset], pcszNormalised, uLength) == 0)
                return i;
        }
    }
    const ENTRY* FindEntry(const char* pcszNormalised, size_t uLength, uint32_t uHash) const
    {
        size_t uSlot = FindSlot(pcszNormalised, uLength, uHash);
        return uSlot == SIZE_MAX || m_aSlot[uSlot] == 0 ? NULL : &m_aEntry[m_aSlot[uSlot] - 1];
    }
    BOOL ReadAt(uint64_t uOffset, void* pvBuffer, size_t uSize);
    BOOL ReadDirectory();
    // Every record of the directory checked as the package's rules have it,
    // FALSE (refused, logged) at the first that breaks a rule. SCAN_CHECK
    // counts the files; SCAN_INDEX files them under their normalised names;
    // SCAN_LIST hands those below pListing's prefix to its callback and
    // changes nothing, also when it meets a record that breaks a rule (the
    // file changed since it was opened), which it only logs.
    enum SCAN
    {
        SCAN_CHECK,
        SCAN_INDEX,
        SCAN_LIST,
    };
    struct LISTING
    {
        const char*         pcszPrefix;
        size_t              uPrefix;
        QVLISTFILE_CALLBACK pfnFile;
        void*               pvArg;
    };
    BOOL ScanDirectory(SCAN eScan, const LISTING* pListing);
    // The name index, made the first time a name is asked for or listed,
    // once, whichever thread asks: opening a package checks its directory
    // but files no name, so a program that asks none of it pays for none.
    void BuildIndex() const;
    BOOL Refuse(const char* pcszReason);

    KPackage(const KPackage&);
    KPackage& operator=(const KPackage&);

    std::string                            m_strName;
    QV_SYSTEM_FILE                         m_hFile;
    uint64_t                               m_uVolume;         // with m_uIndex, the file's identity (IsSameFile)
    uint64_t                               m_uIndex;
    const unsigned char*                   m_pbyMemory;
    uint64_t                               m_uFileSize;
    uint64_t                               m_uDataEnd;        // where the entries' data must end: the directory's start
    uint64_t                               m_uDirectoryOffset;
    size_t                                 m_uDirectorySize;
    uint32_t                               m_uRecords;
    size_t                                 m_uFiles;          // records naming files
    // the index, BuildIndex's: read-only once m_bIndexed is set
    mutable std::vector<ENTRY>             m_aEntry;          // the files, first of equal names only
    mutable std::vector<char>              m_aName;           // their normalised names, one after another
    mutable std::vector<uint32_t>          m_aSlot;           // power-of-two table of entry index + 1; 0: empty
    mutable std::atomic<bool>              m_bIndexed;
    mutable std::mutex                     m_IndexLock;
    std::mutex                             m_Lock;            // one reader of m_hFile at a time
};
