// The generated full-size client the base library's figures are taken on:
// an NPC table of 30,000 rows x 60 columns with GBK names, and 20,000
// represent files in 4 packages plus 2,000 loose ones.
#pragma once

#include "represent_files/KRLFilePath.h"
#include "tools/democlient/KZipWriter.h"

#include <filesystem>
#include <fstream>
#include <stdio.h>
#include <string>
#include <vector>

// Creates missing parent folders and replaces an existing file. Binary mode matters: text mode on
// Windows would turn the "\n" of a "\r\n" into another "\r\n" and damage zip bytes.
inline void QVBenchWriteFile(const std::string& strPath, const std::string& strBytes)
{
    std::filesystem::create_directories(std::filesystem::path(strPath).parent_path());
    std::ofstream File(strPath, std::ios::binary | std::ios::trunc);
    File.write(strBytes.data(), (std::streamsize)strBytes.size());
}

// Gives an empty string for an ID that GetRLFilePath refuses.
inline std::string QVBenchRepresentPath(int nID)
{
    char szPath[MAX_PATH];
    if (!GetRLFilePath(std::to_string(nID).c_str(), szPath))
        szPath[0] = '\0';
    return szPath;
}

// A GBK name of 2 to 6 characters, different per seed.
inline std::string QVBenchGbkName(unsigned uSeed)
{
    std::string strName;
    // The seed modulo 5 gives 0 to 4, so a name has 2 to 6 characters of two bytes, 4 to 12 bytes
    // in all.
    unsigned    uLength = 2 + uSeed % 5;
    for (unsigned i = 0; i < uLength; ++i)
    {
        uSeed = uSeed * 1103515245u + 12345u;
        // Lead bytes run from 0xB0 to 0xD7 and trail bytes from 0xA1 to 0xFE, so a name can never
        // contain a tab or line break that would split a cell. Seed 0 becomes 12345 and gives 0xB0
        // 0xD1 first.
        strName.push_back((char)(0xB0 + (uSeed >> 16) % 0x28));   // lead bytes of the common characters
        strName.push_back((char)(0xA1 + (uSeed >> 8) % 0x5E));
    }
    return strName;
}

// Builds the tab-separated table from the row number alone, so the same nRows gives the same bytes
// on each run.
inline std::string QVBenchNpcTable(int nRows = 30000)
{
    static const char* s_aszNamed[] = {"ID", "Name", "Title", "MapName", "ForceID", "Species", "Level", "MaxLife", "MaxMana"};
    std::string        strText;
    std::vector<std::string> aColumn(s_aszNamed, s_aszNamed + 9);
    for (int n = 1; n <= 10; ++n)
        aColumn.push_back("RepresentID" + std::to_string(n));
    // Nine named and ten RepresentID columns leave 41 to add; they are numbered by position,
    // Attribute19 to Attribute59.
    while (aColumn.size() < 60)
        aColumn.push_back("Attribute" + std::to_string(aColumn.size()));

    strText.reserve((size_t)nRows * 400);
    for (size_t i = 0; i < aColumn.size(); ++i)
        strText += aColumn[i] + (i + 1 == aColumn.size() ? "\r\n" : "\t");
    for (int nRow = 0; nRow < nRows; ++nRow)
    {
        // Unsigned multiplication wraps, and as the factor is odd, no two rows share a seed.
        unsigned uSeed = (unsigned)nRow * 2654435761u;
        strText += std::to_string(nRow + 1) + "\t" + QVBenchGbkName(uSeed) + "\t" + QVBenchGbkName(uSeed >> 3) + "\t" +
                   QVBenchGbkName(uSeed >> 7) + "\t" + std::to_string(uSeed % 200) + "\t" + std::to_string(uSeed % 10) +
                   "\t" + std::to_string(1 + uSeed % 120) + "\t" + std::to_string(uSeed % 1000000) + "\t" +
                   std::to_string(uSeed % 50000);
        // One to three of the ten cells are filled and the others stay empty, but their tabs are
        // still written to keep the columns in place. Row 0 has seed 0, so only RepresentID1 is
        // set, to 1 + (0 + 1) % 29999 = 2.
        for (int n = 1; n <= 10; ++n)
            strText += "\t" + (n <= 1 + (int)(uSeed % 3) ? std::to_string(1 + (nRow * 3 + n) % 29999) : std::string());
        // Starts at 19, after the columns written above. Positions divisible by 7 (21, 28 and so
        // on to 56) get names, the others numbers below 100,000.
        for (size_t i = 19; i < aColumn.size(); ++i)
        {
            unsigned uValue = (uSeed >> (i % 16)) % 100000;
            strText += "\t" + (i % 7 == 0 ? QVBenchGbkName(uValue) : std::to_string(uValue));
        }
        strText += "\r\n";
    }
    return strText;
}

// 20,000 represent files (IDs 1 to 20,000) in 4 packages listed in
// NewPackageList.txt, and 2,000 loose ones (IDs 20,001 to 22,000).
inline void QVBenchWriteRepresentClient(const std::string& strFolder)
{
    const std::string strKrl(200, 'k');
    std::string       strList;
    for (int nPackage = 0; nPackage < 4; ++nPackage)
    {
        std::vector<KZIP_ENTRY> aEntry;
        // Package 0 takes IDs 1 to 5000 and package 3 takes 15001 to 20000, with no overlap. The
        // third field alternates with even and odd IDs, so a package holds both kinds of entry in
        // equal number.
        for (int nID = 1 + nPackage * 5000; nID <= (nPackage + 1) * 5000; ++nID)
            aEntry.push_back({QVBenchRepresentPath(nID), strKrl, nID % 2 == 0});
        std::string strName = "pak/represent" + std::to_string(nPackage + 1) + ".zip";
        QVBenchWriteFile(strFolder + "/" + strName, QVMakeZip(aEntry).strBytes);
        // The listed name is relative to the client folder, the same one the zip is written under.
        strList += strName + "\r\n";
    }
    QVBenchWriteFile(strFolder + "/NewPackageList.txt", strList);
    for (int nID = 20001; nID <= 22000; ++nID)
        QVBenchWriteFile(strFolder + "/" + QVBenchRepresentPath(nID), strKrl);
}
