// The ".krl" parser: what a file becomes, and which files are refused.
#include "standin/represent/KRLUnitData.h"

#include <gtest/gtest.h>

#include <string.h>
#include <string>

namespace
{

// Mixes the forms a file may take: both kinds of line break, a comment, blank lines, section and
// key names in small letters, and a last line that simply stops.
const char s_szFullUnit[] =
    "# a knight\r\n"
    "[Unit]\r\n"
    "Description = \xC6\xEF\xCA\xBF  \r\n"            // "骑士" in GBK, trailing blanks trimmed
    "MDLFile = data/source/npc/knight/knight.obj\r\n"
    "UsePlayerModel = 1\n"
    "Selectable = 0\n"
    "Height = 182.5\n"
    "TintTable = 3\n"
    "Tint = -2\n"
    "MDLScale = 1.25\n"
    "SocketScale = 0.5\n"
    "AvatarFile = ui/avatar/knight.tga\n"
    "Mark = 7\n"
    "Socket = 0, S_Face, data/source/npc/knight/face.obj, data/source/npc/knight/face.mtl\n"
    "Socket = 12, S_Back, ,\n"
    "\n"
    "[Animation]\n"
    "ID = 101\n"
    "Name = Idle\n"
    "State = 1\n"
    "File = data/source/npc/knight/idle.ani\n"
    "Track = 0\n"
    "PlayMode = 1\n"
    "Speed = 1.0\n"
    "\n"
    "[animation]\n"
    "id = 4294967295\n"
    "State = 25\n"
    "File = data/source/npc/knight/cast.ani\n"
    "Track = 1\n"
    "Socket = 5, S_RH, data/source/npc/knight/staff.obj\n"
    "Socket = 4, S_LH, data/source/npc/knight/book.obj, data/source/npc/knight/book.mtl";   // no final line break

TEST(KRLParseUnit, BuildsEveryRecordFromTheText)
{
    KRLUnitData Unit;
    char        szError[256];
    // A refusal prints the parser's own report, which names the line at fault.
    ASSERT_TRUE(KRLParseUnit(s_szFullUnit, strlen(s_szFullUnit), &Unit, szError, sizeof(szError))) << szError;

    const KRLUnit*      pUnit  = Unit.GetUnit();
    const KRLUnitModel* pModel = pUnit->pModel;
    ASSERT_NE(pModel, nullptr);
    // The GBK bytes are kept as they are; the parser does not convert them.
    EXPECT_STREQ(pModel->szDescription, "\xC6\xEF\xCA\xBF");
    EXPECT_STREQ(pModel->szMDLFile, "data/source/npc/knight/knight.obj");
    EXPECT_EQ(pModel->bUsePlayerModel, 1);
    EXPECT_EQ(pModel->bSelectable, 0);
    EXPECT_FLOAT_EQ(pModel->fHeight, 182.5f);
    EXPECT_EQ(pModel->nTintTable, 3);
    EXPECT_EQ(pModel->nTint, -2);
    EXPECT_FLOAT_EQ(pModel->fMDLScale, 1.25f);
    EXPECT_FLOAT_EQ(pModel->fSocketScale, 0.5f);
    EXPECT_STREQ(pModel->szAvatarFile, "ui/avatar/knight.tga");
    EXPECT_EQ(pModel->nMark, 7);

    ASSERT_EQ(pModel->nSocketCount, 2);
    EXPECT_EQ(pModel->pSockets[0].nIndex, 0);
    EXPECT_STREQ(pModel->pSockets[0].szSocketName, "S_Face");
    EXPECT_STREQ(pModel->pSockets[0].szMeshFile, "data/source/npc/knight/face.obj");
    EXPECT_STREQ(pModel->pSockets[0].szMaterialFile, "data/source/npc/knight/face.mtl");
    // Records keep the order of the file, so index 1 is the second socket line and not slot 1.
    EXPECT_EQ(pModel->pSockets[1].nIndex, 12);
    EXPECT_STREQ(pModel->pSockets[1].szMeshFile, "");      // an empty slot
    EXPECT_STREQ(pModel->pSockets[1].szMaterialFile, "");

    ASSERT_EQ(pUnit->nAnimationCount, 2);
    const KRLAnimation& Idle = pUnit->pAnimations[0];
    EXPECT_EQ(Idle.dwAnimationID, 101u);
    EXPECT_EQ(Idle.nState, 1);
    EXPECT_STREQ(Idle.szFilePath, "data/source/npc/knight/idle.ani");
    EXPECT_EQ(Idle.nPlayMode, 1);
    EXPECT_EQ(Idle.nSocketCount, 0);
    // Without sockets the pointer is null, so a reader has to go by the count.
    EXPECT_EQ(Idle.pSockets, nullptr);
    EXPECT_STREQ(Unit.GetAnimationName(0), "Idle");

    const KRLAnimation& Cast = pUnit->pAnimations[1];
    // 4294967295 is the largest value 32 bits can hold. A parser that went through a signed int
    // would lose it.
    EXPECT_EQ(Cast.dwAnimationID, 4294967295u);
    EXPECT_EQ(Cast.nState, 25);
    EXPECT_EQ(Cast.nTrack, 1);
    EXPECT_EQ(Cast.nPlayMode, 0);                          // defaults: play once, speed 1
    EXPECT_FLOAT_EQ(Cast.fSpeed, 1.0f);
    ASSERT_EQ(Cast.nSocketCount, 2);
    // Slot 5 comes before slot 4 because the file has them that way; nothing is sorted.
    EXPECT_EQ(Cast.pSockets[0].nIndex, 5);
    // The line stops after the mesh, and the left-out material becomes an empty string, not null.
    EXPECT_STREQ(Cast.pSockets[0].szMaterialFile, "");
    EXPECT_EQ(Cast.pSockets[1].nIndex, 4);
    EXPECT_STREQ(Cast.pSockets[1].szMaterialFile, "data/source/npc/knight/book.mtl");
    // An animation without a name gives an empty string too.
    EXPECT_STREQ(Unit.GetAnimationName(1), "");
}

TEST(KRLParseUnit, AMinimalUnitTakesTheDefaults)
{
    // Starts with the three bytes of a UTF-8 byte order mark, which must not hide the section
    // line. There are no blanks around the equals sign and no line break at the end.
    const char  szText[] = "\xEF\xBB\xBF[Unit]\nMDLFile=a.obj";
    KRLUnitData Unit;
    char        szError[256];
    ASSERT_TRUE(KRLParseUnit(szText, strlen(szText), &Unit, szError, sizeof(szError))) << szError;
    const KRLUnitModel* pModel = Unit.GetUnit()->pModel;
    EXPECT_STREQ(pModel->szMDLFile, "a.obj");
    EXPECT_STREQ(pModel->szDescription, "");
    EXPECT_STREQ(pModel->szAvatarFile, "");
    // A unit can be selected unless its file says otherwise, so this default is 1 and not 0.
    EXPECT_EQ(pModel->bSelectable, 1);
    EXPECT_FLOAT_EQ(pModel->fMDLScale, 1.0f);
    EXPECT_FLOAT_EQ(pModel->fSocketScale, 1.0f);
    EXPECT_EQ(pModel->nSocketCount, 0);
    EXPECT_EQ(pModel->pSockets, nullptr);
    EXPECT_EQ(Unit.GetUnit()->nAnimationCount, 0);
}

// One malformed text and the start of the report expected for it.
struct KBAD_FILE
{
    const char* pcszText;
    const char* pcszError;      // the report the parser gives
};

const KBAD_FILE s_aBadFile[] = {
    {"", "line 1: the file has no [Unit] section"},
    {"[Unit]\nDescription = x\n", "line 3: [Unit] has no MDLFile"},
    {"MDLFile = a.obj\n", "line 1: \"MDLFile\" before any section"},
    {"[Unit]\nMDLFile = a.obj\n[Unit]\n", "line 3: a second [Unit] section"},
    {"[Unit\nMDLFile = a.obj\n", "line 1: a section line must end with ']'"},
    {"[Units]\n", "line 1: unknown section [Units]"},
    {"[Unit]\nMDLFile = a.obj\nHieght = 3\n", "line 3: unknown key \"Hieght\" in [Unit]"},
    {"[Unit]\nMDLFile = a.obj\nMDLFile = b.obj\n", "line 3: MDLFile is given twice"},
    {"[Unit]\nMDLFile =\n", "line 2: MDLFile is empty"},
    {"[Unit]\nMDLFile = a.obj\njust words\n", "line 3: not a \"Key = Value\" line"},
    {"[Unit]\nMDLFile = a.obj\nSelectable = 2\n", "line 3: Selectable must be 0 or 1"},
    {"[Unit]\nMDLFile = a.obj\nTint = 3x\n", "line 3: Tint \"3x\" is not a whole number"},
    {"[Unit]\nMDLFile = a.obj\nTint = 2147483648\n", "line 3: Tint \"2147483648\" is not a whole number"},
    {"[Unit]\nMDLFile = a.obj\nHeight = nan\n", "line 3: Height \"nan\" is not a number"},
    {"[Unit]\nMDLFile = a.obj\nHeight = 1e999\n", "line 3: Height \"1e999\" is not a number"},
    {"[Unit]\nMDLFile = a.obj\nSocket = 13, S, m.obj\n", "line 3: socket slot \"13\" is not a number from 0 to 12"},
    {"[Unit]\nMDLFile = a.obj\nSocket = -1, S, m.obj\n", "line 3: socket slot \"-1\" is not a number from 0 to 12"},
    {"[Unit]\nMDLFile = a.obj\nSocket = 1, S\n", "line 3: a socket line needs slot, name and mesh"},
    {"[Unit]\nMDLFile = a.obj\nSocket = 1, S, m, t, x\n", "line 3: a socket line has at most 4 fields"},
    {"[Unit]\nMDLFile = a.obj\n[Animation]\nFile = a.ani\n", "line 3: the animation has no ID"},
    {"[Unit]\nMDLFile = a.obj\n[Animation]\nName = a\n", "line 3: the animation has no ID"},   // nor File
    {"[Unit]\nMDLFile = a.obj\n[Animation]\nID = 5\n", "line 3: animation 5 has no File"},
    {"[Unit]\nMDLFile = a.obj\n[Animation]\nID = 0\n", "line 4: animation ID \"0\" is not a number from 1"},
    {"[Unit]\nMDLFile = a.obj\n[Animation]\nID = 4294967296\n", "line 4: animation ID \"4294967296\" is not"},
    {"[Unit]\nMDLFile = a.obj\n[Animation]\nID=5\nFile=a\n[Animation]\nID=5\nFile=b\n",
     "line 6: animation ID 5 is given twice (also at line 3)"},
    {"[Unit]\nMDLFile = a.obj\n[Animation]\nID = 5\nFile = a\nState = 26\n", "line 6: State \"26\" is not a number from 0 to 25"},
    {"[Unit]\nMDLFile = a.obj\n[Animation]\nID = 5\nFile = a\nPlayMode = 2\n", "line 6: PlayMode must be 0 or 1"},
    {"[Unit]\nMDLFile = a.obj\n[Animation]\nID = 5\nFile = a\nSpeed = fast\n", "line 6: Speed \"fast\" is not a number"},
    {"[Unit]\nMDLFile = a.obj\n[Animation]\nID = 5\nFile = a\nMark = 1\n", "line 6: unknown key \"Mark\" in [Animation]"},
};

TEST(KRLParseUnit, RefusesAMalformedFileWithTheLineAndTheReason)
{
    for (const KBAD_FILE& Case : s_aBadFile)
    {
        // A new unit for each case, so nothing from the previous case can affect this one.
        KRLUnitData Unit;
        char        szError[256];
        EXPECT_FALSE(KRLParseUnit(Case.pcszText, strlen(Case.pcszText), &Unit, szError, sizeof(szError)))
            << Case.pcszText;
        // Compares just as many characters as the expected text has, so an entry may leave out the
        // end of a longer report, as the one for ID 4294967296 does.
        EXPECT_EQ(std::string(szError).compare(0, strlen(Case.pcszError), Case.pcszError), 0)
            << "file:\n" << Case.pcszText << "\nreport: " << szError;
        // a refused unit is left empty, nothing points anywhere
        EXPECT_EQ(Unit.GetUnit()->pModel, nullptr);
        // The parser may have stored part of the file before it met the error, so the count has to
        // be back at 0 along with the null model.
        EXPECT_EQ(Unit.GetUnit()->nAnimationCount, 0);
    }
}

// Each text goes just past a limit or breaks a rule about raw bytes, and the report has to name
// the line where that happens.
TEST(KRLParseUnit, RefusesAbsurdSizes)
{
    std::string strSockets = "[Unit]\nMDLFile = a.obj\n";
    for (int i = 0; i < 65; ++i)
        strSockets += "Socket = 1, S, m.obj\n";

    std::string strAnimations = "[Unit]\nMDLFile = a.obj\n";
    for (int i = 1; i <= 1025; ++i)
        strAnimations += "[Animation]\nID = " + std::to_string(i) + "\nFile = a.ani\n";

    // The value alone is 5000 bytes, past the limit of 4096 for a whole line.
    std::string strLongLine = "[Unit]\nMDLFile = " + std::string(5000, 'a') + "\n";
    const char  szNul[]     = "[Unit]\nMDLFile = a.obj\nDescription = a\0b\n";
    // Built with an explicit length, because the text has a NUL in its middle and strlen would
    // stop there. The 1 taken off is the terminator the compiler adds.
    std::string strNul(szNul, sizeof(szNul) - 1);

    const struct
    {
        const std::string* pstrText;
        const char*        pcszError;
    } aCase[] = {
        {&strSockets, "line 67: more than 64 socket lines in one section"},
        {&strAnimations, "line 3075: more than 1024 animations"},
        {&strLongLine, "line 2: the line is longer than 4096 bytes"},
        {&strNul, "line 3: a NUL byte"},
    };
    for (const auto& Case : aCase)
    {
        KRLUnitData Unit;
        char        szError[256];
        // Passes the stored size and not strlen, so the parser sees the NUL and what follows it.
        EXPECT_FALSE(KRLParseUnit(Case.pstrText->data(), Case.pstrText->size(), &Unit, szError, sizeof(szError)));
        EXPECT_EQ(std::string(szError).compare(0, strlen(Case.pcszError), Case.pcszError), 0) << szError;
    }
}

// Parses a full file and then a small one into the same object. A field the second file leaves out
// has to show its default and not the first file's value.
TEST(KRLParseUnit, AReusedUnitKeepsNothingOfTheLastFile)
{
    KRLUnitData Unit;
    char        szError[256];
    ASSERT_TRUE(KRLParseUnit(s_szFullUnit, strlen(s_szFullUnit), &Unit, szError, sizeof(szError)));
    const char szSmall[] = "[Unit]\nMDLFile = b.obj\n";
    ASSERT_TRUE(KRLParseUnit(szSmall, strlen(szSmall), &Unit, szError, sizeof(szError)));
    EXPECT_STREQ(Unit.GetUnit()->pModel->szMDLFile, "b.obj");
    EXPECT_STREQ(Unit.GetUnit()->pModel->szDescription, "");
    // The first file had two sockets; a count left over from it would lead readers to records that
    // no longer belong to the unit.
    EXPECT_EQ(Unit.GetUnit()->pModel->nSocketCount, 0);
    // The first file set this to 0, so 1 shows that the default was put back.
    EXPECT_EQ(Unit.GetUnit()->pModel->bSelectable, 1);
    EXPECT_EQ(Unit.GetUnit()->nAnimationCount, 0);
}

}  // namespace
