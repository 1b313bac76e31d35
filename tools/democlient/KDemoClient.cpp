#include "tools/democlient/KDemoClient.h"

#include "tools/democlient/KDemoLoading.h"
#include "tools/democlient/KZipWriter.h"
#include "represent_files/KRLFilePath.h"
#include "tools/democontent/QVDemoContent.h"

#include <errno.h>
#include <iconv.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

namespace fs = std::filesystem;

const KDEMO_CLIENT_SIZE g_DemoClientSmall = {300, 4, 12, 2, 380, 12};
const KDEMO_CLIENT_SIZE g_DemoClientFull  = {30000, 41, 200, 4, 20000, 2000};

namespace
{

// ---------------------------------------------------------------- paths

// Every engine file the represent files name, in one place: the demo
// content's (tools/democontent, docs/engine.md) real paths. A kind wears the
// body g_aDemoBody[kind % g_nDemoBodyCount]; each of the 13 socket slots is
// one of the bodies' five sockets with a part and, where the represent file
// gives one, a material or effect file (loaded both ways: as the part's
// material and as an effect on the socket); each state plays one of the six
// animations (loops for looping states, play-once ones for the others).
struct KDEMO_SLOT
{
    const char* pcszSocket;         // the bodies' socket
    const char* pcszMesh;           // the part
    const char* pcszEffect;         // its material / effect, when the slot has one
};

struct KDEMO_PATHS
{
    KDEMO_SLOT  aSlot[13];
    const char* pcszIdle;           // the idle loops
    const char* pcszIdleCalm;
    const char* pcszWalk;           // the moving loop
    const char* pcszWave;           // play-once
    const char* pcszAttack;
    const char* pcszDie;
    const char* pcszAvatar;         // the portrait (not part of the demo content)
};

const KDEMO_PATHS s_Paths = {
    {
        {"S_Face", "data/source/npc/parts/mask.obj", "data/source/npc/fx/cloth.fx"},            // face
        {"S_Head", "data/source/npc/parts/hat_cone.obj", "data/source/npc/fx/gold.fx"},         // hat
        {"S_Head", "data/source/npc/parts/hat_flat.obj", "data/source/npc/fx/cloth.fx"},        // hair
        {"S_Back", "data/source/npc/parts/staff.obj", "data/source/npc/fx/aura_blue.fx"},       // cloak
        {"S_LHand", "data/source/npc/parts/staff.obj", "data/source/npc/fx/steel.fx"},          // shield
        {"S_RHand", "data/source/npc/parts/sword.obj", "data/source/npc/fx/steel.fx"},          // sword
        {"S_Back", "data/source/npc/parts/sword.obj", "data/source/npc/fx/spark_red.fx"},       // belt
        {"S_LHand", "data/source/npc/parts/sword.obj", "data/source/npc/fx/gold.fx"},           // lpad
        {"S_RHand", "data/source/npc/parts/staff.obj", "data/source/npc/fx/gold.fx"},           // rpad
        {"S_Back", "data/source/npc/parts/hat_flat.obj", "data/source/npc/fx/orb_green.fx"},    // armor
        {"S_Back", "data/source/npc/parts/staff.obj", "data/source/npc/fx/spark_red.fx"},       // lboot
        {"S_Back", "data/source/npc/parts/sword.obj", "data/source/npc/fx/aura_blue.fx"},       // rboot
        {"S_Back", "data/source/npc/parts/staff.obj", "data/source/npc/fx/spark_red.fx"},       // quiver
    },
    "data/source/npc/anim/idle.ani",
    "data/source/npc/anim/idle_calm.ani",
    "data/source/npc/anim/walk.ani",
    "data/source/npc/anim/wave.ani",
    "data/source/npc/anim/attack.ani",
    "data/source/npc/anim/die.ani",
    "ui/avatar/%s.tga",
};

std::string Format(const char* pcszFormat, ...)
{
    char    szBuffer[1024];
    va_list Args;
    va_start(Args, pcszFormat);
    vsnprintf(szBuffer, sizeof(szBuffer), pcszFormat, Args);
    va_end(Args);
    return szBuffer;
}

std::string RepresentPath(int nID)
{
    char szPath[MAX_PATH];
    if (!GetRLFilePath(std::to_string(nID).c_str(), szPath))
        szPath[0] = '\0';
    return szPath;
}

// ---------------------------------------------------------------- word lists (UTF-8; written as GBK)

const char* const s_apcszSurname[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴",
                                      "徐", "孙", "胡", "朱", "高", "林", "何", "郭", "马", "罗"};
const char* const s_apcszGiven[]   = {"小虎", "长风", "云飞", "青竹", "明月", "铁山", "秋水", "无忌",
                                      "灵儿", "天行", "若兰", "子墨", "逍遥", "寒江", "星河", "紫烟"};
const char* const s_apcszRole[]    = {"守卫", "商人", "铁匠", "药师", "捕快", "书生", "镖师", "和尚",
                                      "道士", "渔夫", "猎户", "樵夫", "掌柜", "侠客", "刺客", "将军"};
const char* const s_apcszTitle[]   = {"天策府", "纯阳宫", "万花谷", "七秀坊", "少林寺", "藏剑山庄", "五毒教",
                                      "唐门", "丐帮", "明教", "杂货商人", "武器商人", "客栈老板"};
const char* const s_apcszMap[]     = {"稻香村", "洛阳", "长安", "扬州", "成都", "枫华谷",
                                      "龙门荒漠", "昆仑", "南屏山", "巴陵县"};
const char* const s_apcszForce[]   = {"中立", "正义", "邪恶", "天策", "纯阳", "万花",
                                      "少林", "七秀", "藏剑", "五毒", "唐门", "丐帮"};

struct KKIND
{
    const char* pcszFolder;     // ASCII: it is part of the file paths
    const char* pcszName;       // UTF-8 description
};

const KKIND s_aKind[] = {
    {"guard", "守卫"},    {"knight", "骑士"},    {"merchant", "商人"}, {"smith", "铁匠"},
    {"healer", "药师"},   {"monk", "和尚"},      {"taoist", "道士"},   {"scholar", "书生"},
    {"archer", "弓手"},   {"assassin", "刺客"},  {"general", "将军"},  {"fisher", "渔夫"},
    {"hunter", "猎户"},   {"woodcutter", "樵夫"}, {"wolf", "野狼"},    {"tiger", "猛虎"},
    {"puppet", "木甲人"}, {"zombie", "行尸"},    {"spirit", "妖灵"},   {"vine", "藤妖"},
    {"qilin", "麒麟"},    {"rabbit", "兔子"},    {"crane", "仙鹤"},    {"panda", "熊猫"},
};

// One animation per state 0..25: its name (the Name key), whether it loops,
// and the demo animation it plays.
enum KDEMO_ANIMATION
{
    kIdle, kIdleCalm, kWalk, kWave, kAttack, kDie
};

struct KSTATE
{
    const char*     pcszName;
    int             nLoop;
    KDEMO_ANIMATION eFile;
};

const KSTATE s_aState[26] = {
    {"Rest", 1, kIdleCalm},     {"Idle", 1, kIdle},         {"Walk", 1, kWalk},          {"Run", 1, kWalk},
    {"FightIdle", 1, kIdle},    {"Attack", 0, kAttack},     {"Hit", 0, kAttack},         {"Emote", 0, kWave},
    {"Death", 0, kDie},         {"Swim", 1, kWalk},         {"SwimIdle", 1, kIdleCalm},  {"KnockBack", 0, kDie},
    {"GetUp", 0, kWave},        {"Dodge", 0, kAttack},      {"Parry", 0, kAttack},       {"Stun", 1, kIdleCalm},
    {"JumpStart", 0, kWave},    {"Jump", 1, kWalk},         {"JumpLand", 0, kAttack},    {"DoubleJump", 0, kWave},
    {"DoubleJumpAir", 1, kWalk}, {"DoubleJumpLand", 0, kAttack}, {"Dash", 0, kAttack},  {"Sit", 1, kIdleCalm},
    {"StandUp", 0, kWave},      {"Chant", 1, kIdleCalm},
};

const char* AnimationPath(KDEMO_ANIMATION eFile)
{
    const char* const apcszFile[] = {s_Paths.pcszIdle, s_Paths.pcszIdleCalm, s_Paths.pcszWalk,
                                     s_Paths.pcszWave, s_Paths.pcszAttack,   s_Paths.pcszDie};
    return apcszFile[eFile];
}

const QVDEMO_BODY& KindBody(const KKIND& Kind)
{
    return g_aDemoBody[(int)(&Kind - s_aKind) % g_nDemoBodyCount];
}

// ---------------------------------------------------------------- text conversion

struct KGBK
{
    iconv_t hConv = (iconv_t)-1;
    ~KGBK()
    {
        if (hConv != (iconv_t)-1)
            iconv_close(hConv);
    }
};

KGBK s_Gbk;

std::string Gbk(const char* pcszUtf8)
{
    std::string strGbk;
    if (!QVToGbk(pcszUtf8, &strGbk))
    {
        fprintf(stderr, "democlient: iconv cannot convert UTF-8 to GBK\n");
        exit(1);
    }
    return strGbk;
}

// ---------------------------------------------------------------- represent files

// A small deterministic mixer: the same ID gives the same unit on every run.
unsigned Hash(unsigned u)
{
    u ^= u >> 16;
    u *= 0x7FEB352Du;
    u ^= u >> 15;
    u *= 0x846CA68Bu;
    u ^= u >> 16;
    return u;
}

void AppendSocket(std::string* pstrText, int nSlot, bool bMaterial, bool bEmpty)
{
    const KDEMO_SLOT& Slot = s_Paths.aSlot[nSlot];
    if (bEmpty)
    {
        *pstrText += Format("Socket = %d, %s, ,\n", nSlot, Slot.pcszSocket);
        return;
    }
    *pstrText += Format("Socket = %d, %s, %s", nSlot, Slot.pcszSocket, Slot.pcszMesh);
    if (bMaterial)
        *pstrText += std::string(", ") + Slot.pcszEffect;
    *pstrText += "\n";
}

struct KUNIT_SHAPE
{
    int  nSockets;          // slots 0 .. nSockets-1
    bool bLastEmpty;        // the last socket line names no mesh
    int  nAnimations;       // 0 .. 40
    bool bNamedIdle;        // the idle animation carries Name = Idle
    bool bIdle;             // there is an animation in state 1
    int  nWornPerAnimation; // sockets each animation wears (0 .. 3)
};

std::string MakeUnitText(const KKIND& Kind, const KUNIT_SHAPE& Shape, const char* pcszNote, unsigned uHash)
{
    std::string strText;
    const char*        pcszKind = Kind.pcszFolder;
    const QVDEMO_BODY& Body     = KindBody(Kind);
    double             dScale   = 0.8 + (double)((uHash >> 8) % 5) * 0.1;

    strText += Format("# %s: one NPC appearance (see docs/krl-format.md)\n", pcszKind);
    if (pcszNote && pcszNote[0])
        strText += Format("# %s\n", pcszNote);
    strText += "[Unit]\n";
    strText += "Description = " + Gbk(Kind.pcszName) + (pcszNote && pcszNote[0] ? Gbk("（改）") : "") + "\n";
    strText += std::string("MDLFile = ") + Body.pcszMesh + "\n";
    strText += Format("UsePlayerModel = %d\n", uHash % 23 == 0 ? 1 : 0);
    strText += Format("Selectable = %d\n", uHash % 29 == 0 ? 0 : 1);
    // the height is the scaled body's, so that the captions stand just above its head
    strText += Format("Height = %.1f\n", (double)Body.fHeight * dScale);
    strText += Format("TintTable = %d\n", uHash % 4 == 0 ? 0 : 1);     // the bodies' tints are in table 1
    strText += Format("Tint = %d\n", (int)((uHash >> 4) % (unsigned)(Body.nTintCount + 1)));
    strText += Format("MDLScale = %.2f\n", dScale);
    strText += Format("SocketScale = %.2f\n", 1.0);
    strText += "AvatarFile = " + Format(s_Paths.pcszAvatar, pcszKind) + "\n";
    strText += Format("Mark = %d\n", (int)((uHash >> 12) % 1000));
    for (int s = 0; s < Shape.nSockets; ++s)
        AppendSocket(&strText, s, s % 3 == 0, Shape.bLastEmpty && s == Shape.nSockets - 1);

    for (int a = 0; a < Shape.nAnimations; ++a)
    {
        // the first 26 follow the states; beyond them, more attacks and emotes
        int nState   = a < 26 ? a : (a % 2 ? 5 : 7);
        int nVariant = a < 26 ? 1 : 2 + (a - 26) / 2;
        if (nState == 1 && !Shape.bIdle)
        {
            nState   = 0;       // a second resting animation instead, with an ID of its own
            nVariant = 9;
        }
        const KSTATE& State = s_aState[nState];
        std::string   strAnimation = nVariant == 1 ? State.pcszName : Format("%s%d", State.pcszName, nVariant);

        strText += "\n[Animation]\n";
        strText += Format("ID = %d\n", nState * 100 + nVariant);
        if (nState != 1 || Shape.bNamedIdle)
            strText += "Name = " + strAnimation + "\n";
        strText += Format("State = %d\n", nState);
        strText += std::string("File = ") + AnimationPath(State.eFile) + "\n";
        // defaults (main track, play once, speed 1) are left out, as a person would
        if (nState == 7)
            strText += "Track = 1\n";
        if (State.nLoop)
            strText += "PlayMode = 1\n";
        if (nState == 3 || nState == 22)
            strText += "Speed = 1.50\n";
        for (int w = 0; w < Shape.nWornPerAnimation; ++w)
        {
            // attacks hold a weapon, chants an effect, others something of their own
            int nSlot = (nState == 5) ? 5 - w : (nState == 25 ? 9 + w : (a + w * 5) % 13);
            AppendSocket(&strText, nSlot, nState == 25 || w == 0, false);
        }
    }
    return strText;
}

std::string MakeUnit(int nID, std::string* pstrNote)
{
    unsigned     uHash = Hash((unsigned)nID);
    const KKIND& Kind  = s_aKind[uHash % (sizeof(s_aKind) / sizeof(s_aKind[0]))];
    KUNIT_SHAPE  Shape;

    if (nID == 33)
        return QVMakeTypicalUnitText();
    // every unit shows something of each kind: slots 0..3 at least (slot 3
    // carries an effect), the idle loop and the first play-once states
    Shape.nSockets          = 4 + (int)((uHash >> 3) % 10);
    Shape.bLastEmpty        = Shape.nSockets > 4 && uHash % 5 == 0;
    Shape.nAnimations       = 6 + (int)((uHash >> 9) % 21);
    Shape.bNamedIdle        = uHash % 19 != 0;     // else GetAnimationID falls back to state 1
    Shape.bIdle             = true;
    Shape.nWornPerAnimation = (int)((uHash >> 17) % 3);
    return MakeUnitText(Kind, Shape, pstrNote ? pstrNote->c_str() : NULL, uHash);
}

// ---------------------------------------------------------------- tables

std::string NpcName(int i, int nCount)
{
    if (i % 40 == 20)
        return s_apcszRole[0];              // a name many NPCs share
    std::string strName = std::string(s_apcszSurname[i % 20]) + s_apcszGiven[(i / 20) % 16];
    if (nCount > 320)
        strName += s_apcszRole[(i / 320) % 16];
    if (i >= 20 * 16 * 16)
        strName += Format("%d", i / 5120);
    return strName;
}

struct KCLIENT
{
    std::string              strFolder;
    KDEMO_CLIENT_SIZE        Size;
    std::vector<int>         aPackedID;     // represent IDs with a package copy
    std::vector<int>         aLooseID;      // represent IDs with only a loose file
    int                      nOverrideID;   // packed ID whose loose copy wins
    int                      nMalformedID;  // a loose file the library refuses
};

int PackedID(const KDEMO_CLIENT_SIZE& Size, int k)
{
    // the small client leaves gaps between IDs; the full one is dense
    return Size.nNpcCount > 1000 ? 1 + k : 30 + 3 * k;
}

std::string MakeNpcTable(const KCLIENT& Client)
{
    const KDEMO_CLIENT_SIZE& Size = Client.Size;
    std::vector<std::string> aColumn = {"ID", "Name", "Title", "MapName", "ForceID", "Species", "Level",
                                        "MaxLife", "MaxMana"};
    const char* const        apcszExtra[] = {"Kind", "Camp", "AIType", "DropListID"};
    std::string              strTable;
    size_t                   uKnown = 0;

    for (int n = 1; n <= 10; ++n)
        aColumn.push_back(Format("RepresentID%d", n));
    uKnown = aColumn.size();
    for (int e = 0; e < Size.nExtraColumns; ++e)
        aColumn.push_back(e < 4 ? apcszExtra[e] : Format("Param%02d", e - 3));
    for (size_t c = 0; c < aColumn.size(); ++c)
        strTable += (c ? "\t" : "") + aColumn[c];
    strTable += "\r\n";

    int nFiles = (int)Client.aPackedID.size();
    for (int i = 0; i < Size.nNpcCount; ++i)
    {
        std::vector<std::string> aCell(aColumn.size());
        int                      nLevel = 1 + (i * 37) % 100;
        int                      nPrimary = Client.aPackedID[(size_t)(i % nFiles)];

        aCell[0] = Format("%d", 10000 + i);
        aCell[1] = Gbk(NpcName(i, Size.nNpcCount).c_str());
        aCell[2] = i % 6 == 0 ? "" : Gbk(s_apcszTitle[i % 13]);
        aCell[3] = Gbk(s_apcszMap[i % 10]);
        aCell[4] = Format("%d", i % Size.nForceCount);
        aCell[5] = Format("%d", i % 97 == 0 ? 12 : i % 10);       // 12: a species without a name
        aCell[6] = Format("%d", nLevel);
        aCell[7] = Format("%d", nLevel * 150 + (i % 7) * 13);
        aCell[8] = i % 4 == 0 ? "" : Format("%d", nLevel * 80);    // an empty cell reads as 0

        // the ten columns are used sparsely; some NPCs share an ID, some have none
        if (i % 10 != 9)
        {
            if (i % 7 == 3)
                nPrimary = Client.aPackedID[(size_t)((i - 1) % nFiles)];
            aCell[9 + (i % 13 == 0 ? 1 : 0)] = Format("%d", nPrimary);
            if (i % 5 == 0)
                aCell[12] = Format("%d", Client.aPackedID[(size_t)((i + Size.nNpcCount) % nFiles)]);
            if (i % 11 == 0)
                aCell[18] = Format("%d", nPrimary);                // the same ID twice in one row
            if (i % 17 == 8)
                aCell[15] = Format("%d", 29000 + i % 999);         // an ID without a represent file
            if (i % 50 == 25 && !Client.aLooseID.empty())
                aCell[13] = Format("%d", Client.aLooseID[(size_t)(i / 50) % Client.aLooseID.size()]);
        }
        for (size_t e = uKnown; e < aColumn.size(); ++e)
            aCell[e] = Format("%d", (int)((Hash((unsigned)(i * 64 + (int)e)) % 1000)));
        for (size_t c = 0; c < aCell.size(); ++c)
            strTable += (c ? "\t" : "") + aCell[c];
        strTable += "\r\n";
    }
    // The reader reads rows 2 .. H-1 of H: the last row it counts is never
    // read. The file therefore ends with one row that is no NPC (no
    // represent ID, so even a reader that does read it files nothing) and no
    // line break after it, so that it is that last row H and every NPC row
    // before it is read, whether or not the reader counts an empty piece
    // after a final line break as a row.
    for (size_t c = 1; c < aColumn.size(); ++c)
        strTable += "\t";
    return strTable;
}

std::string MakeForceTable(const KDEMO_CLIENT_SIZE& Size)
{
    std::string strTable = "ID\tName\r\n";
    for (int i = 0; i < Size.nForceCount; ++i)
    {
        std::string strName = s_apcszForce[i % 12];
        if (i >= 12)
            strName += Format("%d", i / 12);
        strTable += Format("%d\t", i) + Gbk(strName.c_str()) + "\r\n";
    }
    // the row the reader skips, as in the NPC table (ID 0 is a real force)
    strTable += Format("%d\t", Size.nForceCount);
    return strTable;
}

std::string MalformedUnitText()
{
    return "# refused on purpose: slot 13 does not exist (the log names this line)\n"
           "[Unit]\n"
           "Description = broken\n"
           "MDLFile = " + std::string(g_aDemoBody[0].pcszMesh) + "\n"
           "Socket = 13, S_Back, " + std::string(s_Paths.aSlot[3].pcszMesh) + "\n";
}

// The represent IDs of a client of this size: where its files are and the
// two loose ones with a purpose of their own.
KCLIENT MakeClient(const std::string& strFolder, const KDEMO_CLIENT_SIZE& Size)
{
    KCLIENT Client;

    Client.strFolder = strFolder;
    Client.Size      = Size;
    for (int k = 0; k < Size.nPackedFiles; ++k)
        Client.aPackedID.push_back(PackedID(Size, k));
    for (int j = 0; j < Size.nLooseFiles; ++j)
        Client.aLooseID.push_back(Size.nNpcCount > 1000 ? Size.nPackedFiles + 1 + j : 1500 + j);
    Client.nOverrideID  = Client.aPackedID[2];
    Client.nMalformedID = Client.aLooseID.back() + 1;
    return Client;
}

bool WriteClientFile(const KCLIENT& Client, const std::string& strRelative, const std::string& strBytes,
                     std::string* pstrError)
{
    return QVWriteWholeFile(Client.strFolder + "/" + strRelative, strBytes, pstrError);
}

}  // namespace

bool QVToGbk(const std::string& strUtf8, std::string* pstrGbk)
{
    if (s_Gbk.hConv == (iconv_t)-1)
    {
        s_Gbk.hConv = iconv_open("GBK", "UTF-8");
        if (s_Gbk.hConv == (iconv_t)-1)
            return false;
    }
    std::vector<char> aOut(strUtf8.size() * 2 + 4);
    char*             pcIn     = const_cast<char*>(strUtf8.data());
    size_t            uInLeft  = strUtf8.size();
    char*             pcOut    = aOut.data();
    size_t            uOutLeft = aOut.size();
    iconv(s_Gbk.hConv, NULL, NULL, NULL, NULL);
    if (iconv(s_Gbk.hConv, &pcIn, &uInLeft, &pcOut, &uOutLeft) == (size_t)-1)
        return false;
    pstrGbk->assign(aOut.data(), (size_t)(pcOut - aOut.data()));
    return true;
}

bool QVWriteWholeFile(const std::string& strPath, const std::string& strBytes, std::string* pstrError)
{
    std::error_code Error;
    fs::path        Path = strPath;
    std::string     strTemp = strPath + ".tmp";

    fs::create_directories(Path.parent_path(), Error);
    {
        std::ofstream File(strTemp, std::ios::binary | std::ios::trunc);
        File.write(strBytes.data(), (std::streamsize)strBytes.size());
        File.close();
        if (!File)
        {
            *pstrError = strPath + ": cannot be written";
            fs::remove(strTemp, Error);
            return false;
        }
    }
    fs::rename(strTemp, Path, Error);
    if (Error)
    {
        *pstrError = strPath + ": " + Error.message();
        fs::remove(strTemp, Error);
        return false;
    }
    return true;
}

std::string QVMakeTypicalUnitText()
{
    KUNIT_SHAPE Shape;
    Shape.nSockets          = 13;
    Shape.bLastEmpty        = false;
    Shape.nAnimations       = 40;
    Shape.bNamedIdle        = true;
    Shape.bIdle             = true;
    Shape.nWornPerAnimation = 3;
    return MakeUnitText(s_aKind[0], Shape, NULL, 7);
}

std::string QVMakeDemoNpcTable(const KDEMO_CLIENT_SIZE& Size)
{
    return MakeNpcTable(MakeClient(std::string(), Size));
}

bool QVWriteDemoClient(const std::string& strFolder, const KDEMO_CLIENT_SIZE& Size, std::string* pstrError)
{
    KCLIENT                 Client = MakeClient(strFolder, Size);
    std::vector<KZipWriter> aPackage((size_t)Size.nPackageCount);
    std::string             strIni = "[NuvClient]\r\n";
    std::string             strList;
    int                     nIniPackages = (Size.nPackageCount + 1) / 2;

    // represent files: spread over the packages, every third one stored
    for (size_t k = 0; k < Client.aPackedID.size(); ++k)
    {
        int  nID   = Client.aPackedID[k];
        bool bDeflate = k % 3 != 0;
        // a few entries in capitals: package entries ignore letter case
        std::string strName = RepresentPath(nID);
        if (k % 50 == 7)
            for (char& c : strName)
                c = (char)(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        if (!aPackage[k % aPackage.size()].Add(strName, MakeUnit(nID, NULL), bDeflate))
        {
            *pstrError = "zlib failed";
            return false;
        }
    }
    for (size_t p = 0; p < aPackage.size(); ++p)
    {
        std::string strRelative = Format("pak/represent%d.zip", (int)p + 1);
        KZIP_IMAGE  Image;
        if (!aPackage[p].Build(&Image, pstrError))
        {
            *pstrError = strFolder + "/" + strRelative + ": " + *pstrError;
            return false;
        }
        if (!WriteClientFile(Client, strRelative, Image.strBytes, pstrError))
            return false;
        if ((int)p < nIniPackages)
            strIni += Format("Package%d=%s\r\n", (int)p + 1, strRelative.c_str());
        else
            strList += strRelative + "\r\n";
    }
    if (!WriteClientFile(Client, "package.ini", strIni, pstrError) ||
        !WriteClientFile(Client, "NewPackageList.txt", strList, pstrError))
        return false;

    for (int nID : Client.aLooseID)
        if (!WriteClientFile(Client, RepresentPath(nID), MakeUnit(nID, NULL), pstrError))
            return false;
    std::string strNote = "the loose copy: it wins over the package's";
    if (!WriteClientFile(Client, RepresentPath(Client.nOverrideID), MakeUnit(Client.nOverrideID, &strNote), pstrError) ||
        !WriteClientFile(Client, RepresentPath(Client.nMalformedID), MalformedUnitText(), pstrError))
        return false;

    if (!WriteClientFile(Client, "settings/NpcTemplate.tab", MakeNpcTable(Client), pstrError) ||
        !WriteClientFile(Client, "settings/RelationForce.tab", MakeForceTable(Size), pstrError))
        return false;

    if (!WriteClientFile(Client, "ui/loading/loading.ini", QVMakeLoadingIni(), pstrError) ||
        !WriteClientFile(Client, "ui/loading/background.bmp", QVMakeLoadingBackground(), pstrError) ||
        !WriteClientFile(Client, "ui/loading/progress.bmp", QVMakeLoadingProgress(), pstrError) ||
        !WriteClientFile(Client, "ui/loading/sprite.bmp", QVMakeLoadingSprite(), pstrError))
        return false;

    // the meshes, materials, effects, animations and map the represent files name
    if (!QVWriteDemoContent(strFolder.c_str()))
    {
        *pstrError = strFolder + ": the engine's demo content cannot be written";
        return false;
    }
    return true;
}
