// democlient DIR [--full]: writes the demo game client's data into DIR.
#include "tools/democlient/KDemoClient.h"

#include <stdio.h>
#include <string.h>

// Returns 0 when the client is written, 1 when writing fails and 2 for wrong arguments.
int main(int argc, char** argv)
{
    const char*              pcszFolder = NULL;
    // Points at one of the two global sizes; the final message compares the address to tell which
    // was chosen.
    const KDEMO_CLIENT_SIZE* pSize      = &g_DemoClientSmall;
    std::string              strError;

    for (int i = 1; i < argc; ++i)
    {
        // The switch may stand before or after the folder.
        if (strcmp(argv[i], "--full") == 0)
            pSize = &g_DemoClientFull;
        else if (!pcszFolder && argv[i][0] != '-')
            pcszFolder = argv[i];
        else
        {
            fprintf(stderr, "democlient: unknown argument \"%s\"\n", argv[i]);
            // Dropping the folder sends a bad option or a second folder into the usage message
            // below.
            pcszFolder = NULL;
            break;
        }
    }
    if (!pcszFolder)
    {
        fprintf(stderr, "usage: democlient DIR [--full]\n");
        return 2;
    }
    if (!QVWriteDemoClient(pcszFolder, *pSize, &strError))
    {
        fprintf(stderr, "democlient: %s\n", strError.c_str());
        return 1;
    }
    printf("democlient: wrote the %s client into %s (%d NPCs, %d represent files)\n",
           pSize == &g_DemoClientFull ? "full-size" : "demo", pcszFolder, pSize->nNpcCount,
           pSize->nPackedFiles + pSize->nLooseFiles + 2);
    return 0;
}
