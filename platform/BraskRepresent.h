// BraskRepresent: the game's represent library (BraskRepresent.dll), which
// turns a represent ID into read-only records of how an NPC looks: its main
// mesh, its sockets and its animations.
//
// Rules for callers:
// - The library is loaded at run time (LoadLibraryA by full path, then
//   GetProcAddress of "CreateNuvRepresent" and "CreateRLLoader"); the exports
//   have C linkage and the default calling convention.
// - Interface operations use the compiler's default member calling convention
//   (thiscall on i686). The interfaces have no virtual destructor, so GCC and
//   MSVC lay out the same vtable; objects go back through Release().
// - Slot numbers are fixed: slots the viewer does not call are reserved
//   placeholders and must not be called.
// - Records belong to the loader. They are never written by the caller. After
//   Reset(), records handed out before stay readable until the loader's
//   Release(); later calls hand out records read from the files again.
// - Strings in records are zero-terminated 8-bit text (the game's ANSI code
//   page); a null or empty mesh file means the slot has no model.
// - In the product pointers are 32-bit and every record has the byte layout
//   checked below; a native build keeps the same fields in the same order.
#pragma once

#include "platform/QVTypes.h"
#include <stddef.h>

#if defined(_WIN32) && defined(BRASKREPRESENT_BUILDING)
#define BRASKREPRESENT_API __declspec(dllexport)
#else
#define BRASKREPRESENT_API
#endif

// ---------------------------------------------------------------- records

// Socket slots of a unit are 0..12; animation states 0..25.
enum
{
    KRL_SOCKET_SLOT_COUNT     = 13,
    KRL_ANIMATION_STATE_COUNT = 26,
};

// One socket entry: which slot, the engine's socket name, the mesh worn there
// and its material (also the file of the socket's effect).
struct KRLSocket
{
    int         nIndex;             // socket slot 0..12
    const char* szSocketName;
    const char* szMeshFile;         // null or empty: no model in that slot
    const char* szMaterialFile;
};

// The unit's model: main mesh, its look, its sockets.
struct KRLUnitModel
{
    DWORD            dwReserved0;
    DWORD            dwReserved4;
    const char*      szDescription;
    const char*      szMDLFile;         // main mesh
    BOOL             bUsePlayerModel;
    BOOL             bSelectable;
    float            fHeight;           // caption height above the feet
    DWORD            dwReserved28;
    DWORD            dwReserved32;
    int              nTintTable;
    int              nTint;
    float            fMDLScale;
    float            fSocketScale;
    DWORD            dwReserved52;
    DWORD            dwReserved56;
    DWORD            dwReserved60;
    int              nSocketCount;
    const KRLSocket* pSockets;          // nSocketCount entries
    const char*      szAvatarFile;
    int              nMark;
};

// One animation of a unit, with the sockets it wears while it plays.
struct KRLAnimation
{
    DWORD            dwReserved0;
    DWORD            dwAnimationID;
    int              nState;            // 0..25
    DWORD            dwReserved12;
    const char*      szFilePath;
    int              nTrack;            // 0 main, 1 auxiliary
    int              nPlayMode;         // 0 once, 1 loop
    float            fSpeed;
    DWORD            dwReserved32;
    int              nSocketCount;
    const KRLSocket* pSockets;          // nSocketCount entries
    DWORD            dwReserved44;
};

// One appearance: its model and its animations.
struct KRLUnit
{
    DWORD               dwReserved0;
    DWORD               dwReserved4;
    const KRLUnitModel* pModel;
    int                 nAnimationCount;
    const KRLAnimation* pAnimations;     // nAnimationCount entries, 48 bytes each in the product
};

// Handed to "CreateRLLoader": its own size, then zeros.
struct KRL_LOADER_PARAM
{
    DWORD dwSize;                       // sizeof(KRL_LOADER_PARAM), 108
    BYTE  byReserved[104];              // zero
};

static_assert(sizeof(KRL_LOADER_PARAM) == 108, "the loader parameter block is 108 bytes");
static_assert(offsetof(KRLUnit, pModel) == 8, "");
static_assert(offsetof(KRLUnitModel, szDescription) == 8, "");
static_assert(offsetof(KRLSocket, nIndex) == 0, "");
static_assert(offsetof(KRLAnimation, dwAnimationID) == 4, "");
static_assert(offsetof(KRLAnimation, nState) == 8, "");

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(KRLUnit) == 20, "");
static_assert(offsetof(KRLUnit, nAnimationCount) == 12, "");
static_assert(offsetof(KRLUnit, pAnimations) == 16, "");

static_assert(sizeof(KRLUnitModel) == 80, "");
static_assert(offsetof(KRLUnitModel, szMDLFile) == 12, "");
static_assert(offsetof(KRLUnitModel, bUsePlayerModel) == 16, "");
static_assert(offsetof(KRLUnitModel, bSelectable) == 20, "");
static_assert(offsetof(KRLUnitModel, fHeight) == 24, "");
static_assert(offsetof(KRLUnitModel, nTintTable) == 36, "");
static_assert(offsetof(KRLUnitModel, nTint) == 40, "");
static_assert(offsetof(KRLUnitModel, fMDLScale) == 44, "");
static_assert(offsetof(KRLUnitModel, fSocketScale) == 48, "");
static_assert(offsetof(KRLUnitModel, nSocketCount) == 64, "");
static_assert(offsetof(KRLUnitModel, pSockets) == 68, "");
static_assert(offsetof(KRLUnitModel, szAvatarFile) == 72, "");
static_assert(offsetof(KRLUnitModel, nMark) == 76, "");

static_assert(sizeof(KRLSocket) == 16, "a socket entry is 16 bytes");
static_assert(offsetof(KRLSocket, szSocketName) == 4, "");
static_assert(offsetof(KRLSocket, szMeshFile) == 8, "");
static_assert(offsetof(KRLSocket, szMaterialFile) == 12, "");

static_assert(sizeof(KRLAnimation) == 48, "an animation record is 48 bytes");
static_assert(offsetof(KRLAnimation, szFilePath) == 16, "");
static_assert(offsetof(KRLAnimation, nTrack) == 20, "");
static_assert(offsetof(KRLAnimation, nPlayMode) == 24, "");
static_assert(offsetof(KRLAnimation, fSpeed) == 28, "");
static_assert(offsetof(KRLAnimation, nSocketCount) == 36, "");
static_assert(offsetof(KRLAnimation, pSockets) == 40, "");
#endif

// ---------------------------------------------------------------- interfaces

// The represent object. The viewer only releases it.
class INuvRepresent
{
public:
    virtual HRESULT ReservedSlot0() = 0;  // slot 0: reserved, not called
    virtual void    Release() = 0;        // slot 1: frees the object
};

// The loader: represent ID -> unit records, parsed once and cached.
class IRLLoader
{
public:
    virtual void                Release() = 0;                                                   // slot 0: frees the loader and every record it handed out
    virtual const KRLUnit*      GetUnit(const char* pcszRepresentID) = 0;                        // slot 1: decimal ID text; null when the ID has no readable file
    virtual HRESULT             ReservedSlot2() = 0;                                             // slot 2: reserved, not called
    virtual HRESULT             ReservedSlot3() = 0;                                             // slot 3: reserved, not called
    virtual BOOL                Reset() = 0;                                                     // slot 4: later calls read the files again; old records stay readable
    virtual HRESULT             ReservedSlot5() = 0;                                             // slot 5: reserved, not called
    virtual const KRLAnimation* GetAnimation(const KRLUnit* pUnit, DWORD dwAnimationID) = 0;     // slot 6: the unit's animation with that ID, or null
    virtual DWORD               GetAnimationID(const KRLUnit* pUnit, const char* pcszName) = 0;  // slot 7: ID of the animation so named ("Idle"), 0 when none
};

// ---------------------------------------------------------------- exports

extern "C" {

BRASKREPRESENT_API INuvRepresent* CreateNuvRepresent(void);                         // null on failure
BRASKREPRESENT_API IRLLoader*     CreateRLLoader(const KRL_LOADER_PARAM* pParam);   // null on failure (also for a block of another size)

}

// What GetProcAddress gives for the two exports.
typedef INuvRepresent* (*PFN_CREATE_NUV_REPRESENT)(void);
typedef IRLLoader*     (*PFN_CREATE_RL_LOADER)(const KRL_LOADER_PARAM* pParam);
