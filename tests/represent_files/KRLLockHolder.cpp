// lock_holder: holds the represent file store's lock of the client in the
// current folder, as a writer of either build does, until a file "release"
// appears there (at most a minute). Says "locked" or "busy" on standard
// output once it has tried. For lock_across_builds.sh.
#include "represent_files/KRLFileOps.h"

#include <chrono>
#include <stdio.h>
#include <thread>

int main()
{
    KRLStoreLock Lock;
    BOOL         bLocked = Lock.Lock();

    puts(bLocked ? "locked" : "busy");
    fflush(stdout);
    for (int nWait = 0; bLocked && nWait < 3000; ++nWait)
    {
        FILE* pRelease = fopen("release", "rb");
        if (pRelease)
        {
            fclose(pRelease);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return bLocked ? 0 : 1;
}
