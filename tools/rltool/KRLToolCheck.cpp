// rltool check OLD NEW: what replacing OLD's appearance by NEW's would lose
// in the game, read through the represent library as the viewer reads it.
#include "tools/rltool/KRLToolCommands.h"

#include "platform/BraskRepresent.h"
#include "platform/QVBase.h"
#include "client/KRLAnimationState.h"
#include "tools/rltool/KRLToolLibrary.h"

#include <set>
#include <string>

namespace
{

const float RLTOOL_CAPTION_ABOVE_HEIGHT = 30.0f;    // the scene character's caption sits this far above the unit's height

// The files a unit names, each once, in the order the viewer loads them.
class KFileFindings
{
public:
    explicit KFileFindings(FILE* pOut) : m_nMissing(0), m_pOut(pOut) {}

    void Check(const char* pcszKind, const char* pcszPath)
    {
        if (!pcszPath || !pcszPath[0] || !m_Seen.insert(pcszPath).second)
            return;
        if (g_IsFileExist(pcszPath))
            return;
        fprintf(m_pOut, "file\t%s\t%s\n", pcszKind, pcszPath);
        ++m_nMissing;
    }

    void CheckSockets(const KRLSocket* pSockets, int nSocketCount)
    {
        for (int i = 0; pSockets && i < nSocketCount; ++i)
        {
            Check("part", pSockets[i].szMeshFile);
            // a socket without a mesh loads no material either
            if (pSockets[i].szMeshFile && pSockets[i].szMeshFile[0])
                Check("material", pSockets[i].szMaterialFile);
        }
    }

    int m_nMissing;

private:
    FILE*                 m_pOut;
    std::set<std::string> m_Seen;
};

std::set<int> GetStates(const KRLUnit* pUnit)
{
    std::set<int> States;
    for (int i = 0; pUnit && pUnit->pAnimations && i < pUnit->nAnimationCount; ++i)
        States.insert(pUnit->pAnimations[i].nState);
    return States;
}

}  // namespace

// Findings, one a line:
//   unit<TAB>unreadable             NEW's represent file is missing or refused
//   state<TAB>N<TAB>NAME            OLD's unit has an animation in state N, NEW's has none
//   idle<TAB>missing                NEW's unit has no "Idle" animation
//   file<TAB>KIND<TAB>PATH          a file NEW's unit names is not in the client's file system
//   caption-height<TAB>OLD<TAB>NEW  the caption moves (not a loss)
int CheckCommand(KRLTOOL_RUN* pRun, char** ppszArgs)
{
    const char*    pcszOldID = ppszArgs[0];
    const char*    pcszNewID = ppszArgs[1];
    FILE*          pOut      = pRun->pOut;
    int            nResult  = RLTOOL_FAILED;
    BOOL           bLost    = FALSE;
    const KRLUnit* pOldUnit = NULL;
    const KRLUnit* pNewUnit = NULL;
    KRLToolLibrary Library;
    std::string    strError;
    std::set<int>  NewStates;

    if (!Library.Load(&strError))
    {
        RLToolFail(pRun, "%s", strError.c_str());
        goto Exit0;
    }

    // OLD as the game shows it now; an OLD without a readable unit has
    // nothing to lose
    pOldUnit = Library.m_piLoader->GetUnit(pcszOldID);
    pNewUnit = Library.m_piLoader->GetUnit(pcszNewID);
    if (!pNewUnit || !pNewUnit->pModel)
    {
        fprintf(pOut, "unit\tunreadable\n");
        bLost = TRUE;
        goto Exit1;
    }

    NewStates = GetStates(pNewUnit);
    for (int nState : GetStates(pOldUnit))
    {
        if (NewStates.count(nState))
            continue;
        std::string strName;
        // the state names are rltool's own: one of them not convertible is a fault of ours
        pRun->pText->AppendOutput(GetAnimationStateName(nState), &strName);
        fprintf(pOut, "state\t%d\t%s\n", nState, strName.c_str());
        bLost = TRUE;
    }

    if (Library.m_piLoader->GetAnimationID(pNewUnit, "Idle") == 0)
    {
        fprintf(pOut, "idle\tmissing\n");
        bLost = TRUE;
    }

    {
        KFileFindings Files(pOut);
        Files.Check("mesh", pNewUnit->pModel->szMDLFile);
        Files.CheckSockets(pNewUnit->pModel->pSockets, pNewUnit->pModel->nSocketCount);
        for (int i = 0; pNewUnit->pAnimations && i < pNewUnit->nAnimationCount; ++i)
        {
            Files.Check("animation", pNewUnit->pAnimations[i].szFilePath);
            Files.CheckSockets(pNewUnit->pAnimations[i].pSockets, pNewUnit->pAnimations[i].nSocketCount);
        }
        bLost = bLost || Files.m_nMissing > 0;
    }

    if (pOldUnit && pOldUnit->pModel && pOldUnit->pModel->fHeight != pNewUnit->pModel->fHeight)
        fprintf(pOut, "caption-height\t%.3f\t%.3f\n", pOldUnit->pModel->fHeight + RLTOOL_CAPTION_ABOVE_HEIGHT,
                pNewUnit->pModel->fHeight + RLTOOL_CAPTION_ABOVE_HEIGHT);

Exit1:
    nResult = bLost ? RLTOOL_NOTHING : RLTOOL_OK;
Exit0:
    return nResult;
}
