// rltool's entry: the program is RLToolMain (KRLTool.h).
#include "tools/rltool/KRLTool.h"

#include <stdio.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv)
{
    static char s_szOutBuffer[1 << 16];

#ifdef _WIN32
    // names are the table's bytes: written unchanged, lines end in LF
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    setvbuf(stdout, s_szOutBuffer, _IOFBF, sizeof(s_szOutBuffer));
    return RLToolMain(argc, argv, stdout, stderr);
}
