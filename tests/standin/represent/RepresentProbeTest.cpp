// The represent library as the viewer meets it: BraskRepresent.dll loaded by
// full path from the program folder, its exports looked up by name, the
// 108-byte parameter block, records read at their byte offsets and the
// loader's operations called through the vtable by slot number. Nothing of
// platform/BraskRepresent.h is used, so a slip in those declarations cannot
// hide a slip in the library.
#include "platform/QVBase.h"
#include "tests/support/QVTestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <stdint.h>
#include <string.h>
#include <string>

namespace
{

// The exports are plain functions without an object, so they use the ordinary calling convention,
// unlike the member operations below.
typedef void* (*PFN_CREATE_NUV_REPRESENT)(void);
typedef void* (*PFN_CREATE_RL_LOADER)(const void* pvParam);

// member operations: thiscall, the object in ECX
typedef void (__attribute__((thiscall)) *PFN_RELEASE)(void* pvThis);
// The typedefs spell out the object as the first parameter. The convention has to match the
// library's, or the object and the stack would not be where the callee expects them.
typedef const void* (__attribute__((thiscall)) *PFN_GET_UNIT)(void* pvThis, const char* pcszID);
typedef BOOL (__attribute__((thiscall)) *PFN_RESET)(void* pvThis);
typedef const void* (__attribute__((thiscall)) *PFN_GET_ANIMATION)(void* pvThis, const void* pvUnit, DWORD dwID);
typedef DWORD (__attribute__((thiscall)) *PFN_GET_ANIMATION_ID)(void* pvThis, const void* pvUnit, const char* pcszName);

// Fetches an operation from an object's vtable and gives it the type the caller names. Nothing
// checks that type, so the slot number and the typedef have to agree at each call.
template <typename T>
T Slot(void* pvObject, int nSlot)
{
    // The first word of the object is the address of its table of function pointers, and slot n is
    // the n-th entry counted from 0.
    void** ppvTable = *(void***)pvObject;
    return (T)ppvTable[nSlot];
}

// Reads four bytes at a byte offset. memcpy does this without assuming anything about the record's
// type or alignment.
uint32_t U32(const void* pvRecord, size_t uOffset)
{
    uint32_t u = 0;
    memcpy(&u, (const unsigned char*)pvRecord + uOffset, sizeof(u));
    return u;
}

int32_t I32(const void* pvRecord, size_t uOffset)
{
    return (int32_t)U32(pvRecord, uOffset);
}

float F32(const void* pvRecord, size_t uOffset)
{
    float f = 0.0f;
    memcpy(&f, (const unsigned char*)pvRecord + uOffset, sizeof(f));
    return f;
}

// Pointers in the records are four bytes wide, so this holds for a 32-bit process, where the value
// is a complete address.
const unsigned char* Ptr(const void* pvRecord, size_t uOffset)
{
    return (const unsigned char*)(uintptr_t)U32(pvRecord, uOffset);
}

// Gives a null pointer a text of its own, so a check for an empty string cannot pass on a null.
std::string Str(const void* pvRecord, size_t uOffset)
{
    const char* pcsz = (const char*)Ptr(pvRecord, uOffset);
    return pcsz ? pcsz : "<null>";
}

// Neighbouring fields have different values, so a read that is off by one field gives a wrong
// answer: TintTable is 2, Tint is 3, the scales are 1.25 and 0.75. Two sockets and two animations
// show the distance from one record to the next.
const char s_szUnit33[] =
    "[Unit]\n"
    "Description = \xCA\xD8\xCE\xC0\n"                  // "守卫"
    "MDLFile = data/source/npc/guard/guard.obj\n"
    "UsePlayerModel = 1\n"
    "Selectable = 0\n"
    "Height = 180.5\n"
    "TintTable = 2\n"
    "Tint = 3\n"
    "MDLScale = 1.25\n"
    "SocketScale = 0.75\n"
    "AvatarFile = ui/avatar/guard.tga\n"
    "Mark = 77\n"
    "Socket = 0, S_Face, face.obj, face.mtl\n"
    "Socket = 12, S_Spine, ,\n"
    "[Animation]\n"
    "ID = 101\nName = Idle\nState = 1\nFile = idle.ani\nPlayMode = 1\n"
    "[Animation]\n"
    "ID = 501\nState = 5\nFile = attack.ani\nTrack = 1\nSpeed = 1.5\n"
    "Socket = 5, S_RH, spear.obj, spear.mtl\n"
    "Socket = 4, S_LH, shield.obj\n";

// Loads the library, looks up its two exports and puts one unit file into a temporary client. Each
// failed step in SetUp ends the test before a null handle or function could be used.
class RepresentProbe : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // the program folder: build/win32/bin beside this test's folder
        char  szModule[MAX_PATH];
        DWORD dwLength = GetModuleFileNameA(NULL, szModule, MAX_PATH);
        ASSERT_GT(dwLength, 0u);
        // The function returns the full buffer size when the path was cut short, so a length below
        // MAX_PATH means the path is whole.
        ASSERT_LT(dwLength, (DWORD)MAX_PATH);
        *strrchr(szModule, '\\') = '\0';
        // The file name was cut off at the last backslash, which leaves the folder to start from.
        std::string strRelative = std::string(szModule) + "\\..\\bin\\BraskRepresent.dll";
        char        szFull[MAX_PATH];
        // Resolves the ".." so that LoadLibraryA is given a plain full path and does not search
        // for the library.
        ASSERT_GT(GetFullPathNameA(strRelative.c_str(), MAX_PATH, szFull, NULL), 0u);
        m_hLibrary = LoadLibraryA(szFull);
        ASSERT_NE(m_hLibrary, nullptr) << szFull;

        m_pfnCreateNuvRepresent = (PFN_CREATE_NUV_REPRESENT)(void*)GetProcAddress(m_hLibrary, "CreateNuvRepresent");
        m_pfnCreateRLLoader     = (PFN_CREATE_RL_LOADER)(void*)GetProcAddress(m_hLibrary, "CreateRLLoader");
        ASSERT_NE(m_pfnCreateNuvRepresent, nullptr);
        ASSERT_NE(m_pfnCreateRLLoader, nullptr);

        // the library shares this process's base library: its file system sees the fixture
        m_FileSystem.emplace(m_Client.Path());
        // ID 33 belongs to folder 00000000, by the path rule the loader follows.
        m_Client.WriteFile("represent/rl/00000000/00000033.krl", s_szUnit33);
    }

    void TearDown() override
    {
        m_FileSystem.reset();
        // TearDown runs even when SetUp stopped early, so the library may not have been loaded.
        if (m_hLibrary)
            FreeLibrary(m_hLibrary);
    }

    // Makes the smallest valid block: 108 bytes of zero, with the size in the first four.
    void* CreateLoader()
    {
        unsigned char abyParam[108];
        memset(abyParam, 0, sizeof(abyParam));
        uint32_t uSize = 108;
        memcpy(abyParam, &uSize, sizeof(uSize));
        return m_pfnCreateRLLoader(abyParam);
    }

    // Declared before the file system, so the folder is also the later of the two to be destroyed.
    KTempFolder              m_Client;
    std::optional<KClientFileSystem> m_FileSystem;
    KLogCapture              m_Log;
    HMODULE                  m_hLibrary              = NULL;
    PFN_CREATE_NUV_REPRESENT m_pfnCreateNuvRepresent = NULL;
    PFN_CREATE_RL_LOADER     m_pfnCreateRLLoader     = NULL;
};

TEST_F(RepresentProbe, TheRepresentObjectIsCreatedAndReleasedBySlot1)
{
    void* pvRepresent = m_pfnCreateNuvRepresent();
    ASSERT_NE(pvRepresent, nullptr);
    // The object is passed a second time as the argument, because a call through a plain function
    // pointer does not supply it.
    Slot<PFN_RELEASE>(pvRepresent, 1)(pvRepresent);
}

TEST_F(RepresentProbe, TheLoaderWantsTheBlockOf108Bytes)
{
    unsigned char abyParam[108] = {};
    // Four bytes short of the expected size: the library has to compare the stated size and refuse
    // the block.
    uint32_t      uSize         = 104;
    memcpy(abyParam, &uSize, sizeof(uSize));
    EXPECT_EQ(m_pfnCreateRLLoader(abyParam), nullptr);
    EXPECT_EQ(m_pfnCreateRLLoader(NULL), nullptr);

    void* pvLoader = CreateLoader();
    ASSERT_NE(pvLoader, nullptr);
    // The loader is released through slot 0, whereas the represent object above uses slot 1; the
    // two tables are laid out differently.
    Slot<PFN_RELEASE>(pvLoader, 0)(pvLoader);
}

TEST_F(RepresentProbe, AUnitReadsAtTheRecordsByteOffsets)
{
    void* pvLoader = CreateLoader();
    ASSERT_NE(pvLoader, nullptr);

    const void* pvUnit = Slot<PFN_GET_UNIT>(pvLoader, 1)(pvLoader, "33");
    ASSERT_NE(pvUnit, nullptr);
    // In the unit record the model pointer is at 8, the animation count at 12 and the animation
    // pointer at 16.
    const unsigned char* pbyModel = Ptr(pvUnit, 8);
    ASSERT_NE(pbyModel, nullptr);
    EXPECT_EQ(Str(pbyModel, 8), "\xCA\xD8\xCE\xC0");
    EXPECT_EQ(Str(pbyModel, 12), "data/source/npc/guard/guard.obj");
    EXPECT_EQ(I32(pbyModel, 16), 1);
    EXPECT_EQ(I32(pbyModel, 20), 0);
    EXPECT_FLOAT_EQ(F32(pbyModel, 24), 180.5f);
    EXPECT_EQ(I32(pbyModel, 36), 2);
    EXPECT_EQ(I32(pbyModel, 40), 3);
    EXPECT_FLOAT_EQ(F32(pbyModel, 44), 1.25f);
    EXPECT_FLOAT_EQ(F32(pbyModel, 48), 0.75f);
    EXPECT_EQ(Str(pbyModel, 72), "ui/avatar/guard.tga");
    EXPECT_EQ(I32(pbyModel, 76), 77);

    // The model keeps its socket count at 64 and the pointer to the sockets at 68. The count is
    // checked first, because the reads below go into the second record.
    ASSERT_EQ(I32(pbyModel, 64), 2);
    const unsigned char* pbySockets = Ptr(pbyModel, 68);
    EXPECT_EQ(I32(pbySockets, 0), 0);
    EXPECT_EQ(Str(pbySockets, 4), "S_Face");
    EXPECT_EQ(Str(pbySockets, 8), "face.obj");
    EXPECT_EQ(Str(pbySockets, 12), "face.mtl");
    // A socket record is 16 bytes, so the second one starts at 16 and its mesh is at 16 + 8 = 24.
    EXPECT_EQ(I32(pbySockets, 16 + 0), 12);
    EXPECT_EQ(Str(pbySockets, 16 + 8), "");

    ASSERT_EQ(I32(pvUnit, 12), 2);
    const unsigned char* pbyAnimations = Ptr(pvUnit, 16);
    EXPECT_EQ(U32(pbyAnimations, 4), 101u);
    EXPECT_EQ(I32(pbyAnimations, 8), 1);
    EXPECT_EQ(Str(pbyAnimations, 16), "idle.ani");
    EXPECT_EQ(I32(pbyAnimations, 24), 1);
    // Offset 36 is the animation's socket count; this animation has none.
    EXPECT_EQ(I32(pbyAnimations, 36), 0);

    // An animation record is 48 bytes, so the second one starts there.
    const unsigned char* pbyAttack = pbyAnimations + 48;
    EXPECT_EQ(U32(pbyAttack, 4), 501u);
    EXPECT_EQ(I32(pbyAttack, 8), 5);
    EXPECT_EQ(Str(pbyAttack, 16), "attack.ani");
    EXPECT_EQ(I32(pbyAttack, 20), 1);
    EXPECT_EQ(I32(pbyAttack, 24), 0);
    EXPECT_FLOAT_EQ(F32(pbyAttack, 28), 1.5f);
    ASSERT_EQ(I32(pbyAttack, 36), 2);
    const unsigned char* pbyWorn = Ptr(pbyAttack, 40);
    EXPECT_EQ(I32(pbyWorn, 0), 5);
    EXPECT_EQ(Str(pbyWorn, 4), "S_RH");
    EXPECT_EQ(Str(pbyWorn, 8), "spear.obj");
    EXPECT_EQ(Str(pbyWorn, 12), "spear.mtl");
    EXPECT_EQ(I32(pbyWorn, 16), 4);
    // The second socket's material, at 16 + 12 = 28, was left out in the file and reads as an
    // empty string; a null would give "<null>".
    EXPECT_EQ(Str(pbyWorn, 16 + 12), "");

    // slot 6 by ID, slot 7 by name
    EXPECT_EQ(Slot<PFN_GET_ANIMATION>(pvLoader, 6)(pvLoader, pvUnit, 501), pbyAttack);
    // An ID the unit does not have gives null.
    EXPECT_EQ(Slot<PFN_GET_ANIMATION>(pvLoader, 6)(pvLoader, pvUnit, 502), nullptr);
    EXPECT_EQ(Slot<PFN_GET_ANIMATION_ID>(pvLoader, 7)(pvLoader, pvUnit, "Idle"), 101u);

    // an unknown ID: null and one log line
    m_Log.Clear();
    EXPECT_EQ(Slot<PFN_GET_UNIT>(pvLoader, 1)(pvLoader, "34"), nullptr);
    EXPECT_EQ(m_Log.Texts().size(), 1u);
    Slot<PFN_RELEASE>(pvLoader, 0)(pvLoader);
}

TEST_F(RepresentProbe, ResetRereadsTheFilesAndKeepsOldRecordsReadable)
{
    void* pvLoader = CreateLoader();
    ASSERT_NE(pvLoader, nullptr);

    const void* pvOld = Slot<PFN_GET_UNIT>(pvLoader, 1)(pvLoader, "33");
    ASSERT_NE(pvOld, nullptr);
    // The same pointer comes back from the cache, so the change of pointer after Reset means
    // something.
    EXPECT_EQ(Slot<PFN_GET_UNIT>(pvLoader, 1)(pvLoader, "33"), pvOld);

    // the viewer's replace: another file under the same ID, then slot 4
    m_Client.WriteFile("represent/rl/00000000/00000033.krl",
                       "[Unit]\nMDLFile = other.obj\n[Animation]\nID = 7\nName = Idle\nFile = other.ani\n");
    EXPECT_NE(Slot<PFN_RESET>(pvLoader, 4)(pvLoader), 0);
    const void* pvNew = Slot<PFN_GET_UNIT>(pvLoader, 1)(pvLoader, "33");
    ASSERT_NE(pvNew, nullptr);
    EXPECT_NE(pvNew, pvOld);
    // Two steps: the model pointer at 8 in the unit, then the mesh name at 12 in the model.
    EXPECT_EQ(Str(Ptr(pvNew, 8), 12), "other.obj");
    EXPECT_EQ(Slot<PFN_GET_ANIMATION_ID>(pvLoader, 7)(pvLoader, pvNew, "Idle"), 7u);

    // the unit held from before: whole, and still served
    const unsigned char* pbyOldModel = Ptr(pvOld, 8);
    EXPECT_EQ(Str(pbyOldModel, 12), "data/source/npc/guard/guard.obj");
    EXPECT_EQ(Str(Ptr(pbyOldModel, 68), 4), "S_Face");
    EXPECT_EQ(Slot<PFN_GET_ANIMATION_ID>(pvLoader, 7)(pvLoader, pvOld, "Idle"), 101u);
    const unsigned char* pbyAttack = Ptr(pvOld, 16) + 48;
    // The lookup still accepts the old unit and returns the record inside it, 48 bytes past its
    // first animation.
    EXPECT_EQ(Slot<PFN_GET_ANIMATION>(pvLoader, 6)(pvLoader, pvOld, 501), pbyAttack);
    EXPECT_EQ(Str(Ptr(pbyAttack, 40), 8), "spear.obj");

    // a file that went away is seen as gone after the next Reset
    DeleteFileA(m_Client.Join("represent/rl/00000000/00000033.krl").c_str());
    EXPECT_NE(Slot<PFN_RESET>(pvLoader, 4)(pvLoader), 0);
    // The cached unit must not answer for a file that has been deleted.
    EXPECT_EQ(Slot<PFN_GET_UNIT>(pvLoader, 1)(pvLoader, "33"), nullptr);
    // This unit was retired by the second Reset, and its records have to stay whole just like
    // those of the first.
    EXPECT_EQ(Str(Ptr(pvNew, 8), 12), "other.obj");
    // Comes last because the records read above belong to the loader.
    Slot<PFN_RELEASE>(pvLoader, 0)(pvLoader);
}

}  // namespace
