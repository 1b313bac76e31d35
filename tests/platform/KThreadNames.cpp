// Prints the decorations the binding tries, one a line.
#include "platform/KThread.h"

#include <stdio.h>

int main()
{
    for (int i = 0; i < g_nKThreadCandidateCount; ++i)
        printf("%s\n", g_aKThreadCandidates[i].pcszName);
    return 0;
}
