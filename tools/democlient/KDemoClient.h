// The demo game client generator: writes a small but real client folder
// (tables in GBK, represent files in ZIP packages and loose, the package
// lists, the loading screen) that exercises every path of the viewer, or a
// full-size one for benchmarks. Deterministic: the same bytes on every run.
// See docs/demo-client.md.
#pragma once

#include <string>

struct KDEMO_CLIENT_SIZE
{
    int nNpcCount;          // NPC template rows
    int nExtraColumns;      // filler columns besides the 19 the viewer reads
    int nForceCount;
    int nPackageCount;      // half registered by package.ini, half by NewPackageList.txt
    int nPackedFiles;       // represent files inside the packages
    int nLooseFiles;        // loose represent files, IDs after the packed ones
};

extern const KDEMO_CLIENT_SIZE g_DemoClientSmall;
extern const KDEMO_CLIENT_SIZE g_DemoClientFull;

// Writes the client into strFolder (made if missing). Existing files of the
// same names are replaced; nothing else is removed.
bool QVWriteDemoClient(const std::string& strFolder, const KDEMO_CLIENT_SIZE& Size, std::string* pstrError);

// The client's settings/NpcTemplate.tab as QVWriteDemoClient writes it, for
// the figures taken on the table alone.
std::string QVMakeDemoNpcTable(const KDEMO_CLIENT_SIZE& Size);

// The represent file of a typical unit: 13 sockets, 40 animations each
// wearing a few sockets (the one shown at start-up, ID 33).
std::string QVMakeTypicalUnitText();

// UTF-8 to GBK through iconv; false when the converter is not available.
bool QVToGbk(const std::string& strUtf8, std::string* pstrGbk);

// Writes a file whole: a temporary file beside it, renamed over the target.
bool QVWriteWholeFile(const std::string& strPath, const std::string& strBytes, std::string* pstrError);
