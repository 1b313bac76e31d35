// KPackage: one ZIP package of the game. Its central directory is read once
// when it is opened, into a hash map of normalised entry names (lower case,
// '/' separators), so a lookup costs no file access. Only stored and
// deflated entries without encryption are read; ZIP64 is refused. Every
// size and offset taken from the file is checked against the file before it
// is used; a package that lies is refused with a log line naming it.
#pragma once

#include "platform/QVBase.h"

#include <stdint.h>
#include <stdio.h>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class KPackage
{
public:
    KPackage();
    ~KPackage();

    BOOL OpenFile(const char* pcszPath);                        // reads the directory; logs and FALSE when refused
    BOOL OpenMemory(const void* pvBytes, size_t uSize, const char* pcszName);  // the same over bytes (not copied)

    BOOL HasEntry(const std::string& strNormalised) const;      // name as QVNormaliseName(name, TRUE) gives it
    // The entry's bytes, malloc'ed with one NUL byte past the end; logs and
    // FALSE when the entry is missing or its data lies.
    BOOL ReadEntry(const std::string& strNormalised, char** ppszBytes, DWORD* puSize);

    size_t             GetEntryCount() const { return m_Entries.size(); }
    std::vector<std::string> GetEntryNames() const;            // normalised, in no particular order
    const std::string& GetName() const { return m_strName; }

private:
    struct ENTRY
    {
        uint32_t uLocalOffset;
        uint32_t uCompressedSize;
        uint32_t uSize;
        uint32_t uCRC;
        uint16_t wMethod;
        uint16_t wFlags;
        uint16_t wNameLength;
    };

    BOOL ReadAt(uint64_t uOffset, void* pvBuffer, size_t uSize);
    BOOL ReadDirectory();
    BOOL Refuse(const char* pcszReason);

    KPackage(const KPackage&);
    KPackage& operator=(const KPackage&);

    std::string                            m_strName;
    FILE*                                  m_pFile;
    const unsigned char*                   m_pbyMemory;
    uint64_t                               m_uFileSize;
    uint64_t                               m_uDataEnd;        // where the entries' data must end: the directory's start
    std::unordered_map<std::string, ENTRY> m_Entries;
    std::mutex                             m_Lock;            // one reader of m_pFile at a time
};
