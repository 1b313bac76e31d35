// Fuzz target of the ".krl" parser: any bytes either give a unit whose
// records keep every promise of the boundary, or a refusal with a report.
#include "standin/represent/KRLUnitData.h"

#include <stdlib.h>
#include <string.h>

namespace
{

void Check(bool bCondition)
{
    // abort works in every build, whereas assert disappears when NDEBUG is defined, and the fuzzer
    // records it as a crash.
    if (!bCondition)
        abort();
}

void CheckSockets(const KRLSocket* pSockets, int nCount)
{
    Check(nCount >= 0 && nCount <= KRL_MAX_SOCKETS_PER_SET);
    // The pointer is NULL exactly when the count is 0, so a reader may test either one.
    Check((nCount == 0) == (pSockets == NULL));
    for (int i = 0; i < nCount; ++i)
    {
        // Keeps the index usable for an array of KRL_SOCKET_SLOT_COUNT entries.
        Check(pSockets[i].nIndex >= 0 && pSockets[i].nIndex < KRL_SOCKET_SLOT_COUNT);
        Check(pSockets[i].szSocketName && pSockets[i].szMeshFile && pSockets[i].szMaterialFile);
        Check(strlen(pSockets[i].szSocketName) < KRL_MAX_LINE_LENGTH);
        Check(strlen(pSockets[i].szMeshFile) < KRL_MAX_LINE_LENGTH);
        Check(strlen(pSockets[i].szMaterialFile) < KRL_MAX_LINE_LENGTH);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pbyData, size_t uSize)
{
    KRLUnitData Unit;
    char        szError[256];

    if (!KRLParseUnit((const char*)pbyData, uSize, &Unit, szError, sizeof(szError)))
    {
        // A refusal must fill szError with a report that begins with the word "line" and a space.
        Check(strncmp(szError, "line ", 5) == 0);
        // After a refusal the unit must be empty, with no model or animations left from the lines
        // read before the error.
        Check(Unit.GetUnit()->pModel == NULL && Unit.GetUnit()->nAnimationCount == 0);
        return 0;
    }
    const KRLUnit*      pUnit  = Unit.GetUnit();
    const KRLUnitModel* pModel = pUnit->pModel;
    Check(pModel != NULL);
    // The description and the avatar file may be empty strings but not NULL; the MDL file must
    // also have a name.
    Check(pModel->szDescription && pModel->szMDLFile && pModel->szMDLFile[0] && pModel->szAvatarFile);
    CheckSockets(pModel->pSockets, pModel->nSocketCount);
    Check(pUnit->nAnimationCount >= 0 && pUnit->nAnimationCount <= KRL_MAX_ANIMATIONS);
    for (int i = 0; i < pUnit->nAnimationCount; ++i)
    {
        const KRLAnimation& Animation = pUnit->pAnimations[i];
        // An ID of 0 must not get through the parser.
        Check(Animation.dwAnimationID != 0);
        Check(Animation.nState >= 0 && Animation.nState < KRL_ANIMATION_STATE_COUNT);
        Check(Animation.nTrack == 0 || Animation.nTrack == 1);
        Check(Animation.nPlayMode == 0 || Animation.nPlayMode == 1);
        Check(Animation.szFilePath && Animation.szFilePath[0]);
        Check(strlen(Unit.GetAnimationName(i)) < KRL_MAX_LINE_LENGTH);
        CheckSockets(Animation.pSockets, Animation.nSocketCount);
        // Compares each ID with those before it, so every pair is checked once. The count was
        // bounded by KRL_MAX_ANIMATIONS above, which limits the work.
        for (int j = 0; j < i; ++j)
            Check(pUnit->pAnimations[j].dwAnimationID != Animation.dwAnimationID);
    }
    return 0;
}
