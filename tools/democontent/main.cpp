// democontent DIR: writes the engine files of the demo client into DIR.
#include "tools/democontent/QVDemoContent.h"

#include <stdio.h>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: democontent DIR\n");
        return 2;
    }
    if (!QVWriteDemoContent(argv[1]))
    {
        fprintf(stderr, "democontent: could not write every file into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
