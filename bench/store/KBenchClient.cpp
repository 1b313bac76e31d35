/*
 * Writes a synthetic client folder: two tab-separated tables, represent files inside zip packages,
 * the two lists that name those packages, and further represent files left loose. WriteBenchClient
 * has WriteBenchTables do the tables, then walks the ID range twice, once for the packages and
 * once for the loose files. Both walks take path and content from the ID alone, through
 * RepresentPath and RepresentBytes. Nothing here draws on the clock or a random source, so force
 * names and represent contents repeat from run to run.
 */
#include "bench/store/KBenchClient.h"

#include "bench/base/QVBenchClient.h"
#include "represent_files/KRLFilePath.h"
#include "tools/democlient/KZipWriter.h"

#include <filesystem>
#include <fstream>
#include <stdio.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{

const int FORCE_ROWS        = 200;
const int PACKAGES          = 4;
const int PACKAGED_FILES    = 20000;
const int LOOSE_FILES       = 2000;

// Two-byte GBK characters (lead 0xB0..0xF7, trail 0xA1..0xFE): Chinese text
// as the game's tables hold it.
std::string GbkText(unsigned uSeed, int nCharacters)
{
    std::string strText;
    for (int i = 0; i < nCharacters; ++i)
    {
        // The unsigned product wraps by definition, so a seed gives the same text everywhere. The
        // bytes come from bits 8 and up because the lowest bits of such a generator repeat
        // quickly. No byte falls below 0xA1, so a name can never contain a tab or line break that
        // would split its row.
        uSeed = uSeed * 1103515245u + 12345u;
        strText.push_back((char)(0xB0 + (uSeed >> 16) % 0x48));
        strText.push_back((char)(0xA1 + (uSeed >> 8) % 0x5E));
    }
    return strText;
}

bool WriteBytes(const fs::path& Path, const std::string& strBytes)
{
    std::error_code Error;
    fs::create_directories(Path.parent_path(), Error);
    std::ofstream File(Path, std::ios::binary | std::ios::trunc);
    File.write(strBytes.data(), (std::streamsize)strBytes.size());
    // A folder that could not be made shows up here as well, because the file then fails to open
    // and the stream stays in its failed state.
    return (bool)File;
}

std::string RepresentPath(int nID)
{
    char szPath[MAX_PATH];
    if (!GetRLFilePath(std::to_string(nID).c_str(), szPath))
        szPath[0] = '\0';
    return szPath;
}

std::string RepresentBytes(int nID)
{
    std::string strBytes = "KRL1 represent " + std::to_string(nID) + "\n";
    // Sizes run from 300 to 999 bytes, longer than the header line, so resize only pads. ID 20001
    // gives 300 + 401 = 701 bytes, filled up with 'h' (20001 % 26 is 7).
    strBytes.resize(300 + nID % 700, (char)('a' + nID % 26));
    return strBytes;
}

}  // namespace

KBENCH_CLIENT_SIZE WriteBenchTables(const std::string& strClient)
{
    KBENCH_CLIENT_SIZE Size = {0, 0};
    // the project's full-size NPC table, the one the base library's figures
    // are taken on
    std::string        strTable = QVBenchNpcTable();

    WriteBytes(fs::path(strClient) / "settings/NpcTemplate.tab", strTable);
    // The size is saved now because strTable is reused for the force table below.
    Size.uNpcTableBytes = strTable.size();

    strTable = "ID\tName\tColor\n";
    for (int nRow = 0; nRow < FORCE_ROWS; ++nRow)
        strTable += std::to_string(nRow) + "\t" + GbkText((unsigned)nRow + 7, 2 + nRow % 4) + "\t" + std::to_string(nRow * 31) + "\n";
    WriteBytes(fs::path(strClient) / "settings/RelationForce.tab", strTable);
    Size.uForceTableBytes = strTable.size();
    return Size;
}

bool WriteBenchClient(const std::string& strClient)
{
    bool        bResult = true;
    std::string strIni  = "[NuvClient]\n";
    std::string strList;

    WriteBenchTables(strClient);

    // represent IDs 1..20000 in the packages, 20001..22000 loose
    for (int nPackage = 0; nPackage < PACKAGES; ++nPackage)
    {
        std::vector<KZIP_ENTRY> aEntry;
        // Stepping by 4 deals the IDs out in turn: the first package gets 1, 5, 9 and so on, the
        // fourth 4, 8 up to 20000, 5,000 each. The step keeps parity, so the even-ID flag is set
        // for every entry of the second and fourth packages and for none in the other two.
        for (int nID = 1 + nPackage; nID <= PACKAGED_FILES; nID += PACKAGES)
            aEntry.push_back({RepresentPath(nID), RepresentBytes(nID), nID % 2 == 0});
        std::string strName = "pak/represent" + std::to_string(nPackage + 1) + ".zip";
        // The write stands left of && so that it still runs after an earlier failure, while
        // bResult stays false.
        bResult = WriteBytes(fs::path(strClient) / strName, QVMakeZip(aEntry).strBytes) && bResult;
        if (nPackage < 2)
            strIni += "Package" + std::to_string(nPackage + 1) + "=" + strName + "\n";
        else
            strList += strName + "\n";
    }
    bResult = WriteBytes(fs::path(strClient) / "package.ini", strIni) && bResult;
    bResult = WriteBytes(fs::path(strClient) / "NewPackageList.txt", strList) && bResult;

    for (int nID = PACKAGED_FILES + 1; nID <= PACKAGED_FILES + LOOSE_FILES; ++nID)
        bResult = WriteBytes(fs::path(strClient) / RepresentPath(nID), RepresentBytes(nID)) && bResult;
    return bResult;
}
