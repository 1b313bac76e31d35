// The exports of BraskRepresent.dll: the represent object and the loader.
#include "platform/BraskRepresent.h"

#include "platform/QVBase.h"
#include "platform/QVCheck.h"
#include "standin/represent/KRLLoader.h"

#include <new>

namespace
{

// The viewer only creates and releases it; the game's library keeps its
// shared state here.
class KNuvRepresent final : public INuvRepresent
{
public:
    HRESULT ReservedSlot0() override { return E_FAIL; }
    void    Release() override { delete this; }
};

}  // namespace

extern "C" BRASKREPRESENT_API INuvRepresent* CreateNuvRepresent(void)
{
    INuvRepresent* piResult = new (std::nothrow) KNuvRepresent;

    QVLOG_PROCESS_ERROR(piResult);
Exit0:
    return piResult;
}

extern "C" BRASKREPRESENT_API IRLLoader* CreateRLLoader(const KRL_LOADER_PARAM* pParam)
{
    IRLLoader* piResult = NULL;

    QVLOG_PROCESS_ERROR(pParam);
    QVLOG_PROCESS_ERROR(pParam->dwSize == sizeof(KRL_LOADER_PARAM));
    piResult = new (std::nothrow) KRLLoader(KRLReadGameFile);
    QVLOG_PROCESS_ERROR(piResult);
Exit0:
    return piResult;
}
