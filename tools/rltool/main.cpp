// rltool's entry: the program is RLToolMain (KRLTool.h).
#include "tools/rltool/KRLTool.h"

#include <stdio.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

int main(int argc, char** argv)
{
    static char s_szOutBuffer[1 << 16];

#ifdef _WIN32
    // names are the table's bytes: written unchanged, lines end in LF
    _setmode(_fileno(stdout), _O_BINARY);
#endif
#ifdef __GLIBC__
    // a run is short: every block comes from the heap, and memory freed
    // stays for what the run asks next; a large block of its own would cost
    // a mapping, its unmapping and fresh pages each time
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
    setvbuf(stdout, s_szOutBuffer, _IOFBF, sizeof(s_szOutBuffer));
    return RLToolMain(argc, argv, stdout, stderr);
}
