/* tmpfile_race.exe [SECONDS]: calls tmpfile() again and again for SECONDS
 * (default 3) and checks that each call gives a fresh, empty file of this
 * process alone: it writes a mark of its own, reads the file back and counts
 * the calls that gave no file and those whose file held other bytes.
 * Exit 0 when every call was sound, 1 otherwise.
 *
 * Run alone it is sound. Run beside other processes that call tmpfile()
 * (the script tmpfile-race starts several copies at once), Wine's msvcrt
 * fails a few calls in a hundred: tmpfile() takes a name that
 * GetTempFileName made free (created with CREATE_NEW, then closed),
 * deletes the file and opens the name again with OPEN_ALWAYS. Between the
 * delete and the open another process's GetTempFileName can take the same
 * name: the open then fails with a sharing violation (tmpfile() gives NULL,
 * errno EACCES), or both processes end up in one file.
 *
 * Only the C runtime and kernel32: nothing of the project. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

int main(int argc, char** argv)
{
    DWORD         dwSeconds = argc > 1 ? (DWORD)atoi(argv[1]) : 3;
    DWORD         dwStart   = GetTickCount();
    unsigned long ulCalls   = 0;
    unsigned long ulNull    = 0;
    unsigned long ulForeign = 0;
    char          szMark[64];
    char          szBack[64];

    while (GetTickCount() - dwStart < dwSeconds * 1000)
    {
        FILE*  pFile = tmpfile();
        int    nMark = 0;
        size_t uRead = 0;

        ++ulCalls;
        if (!pFile)
        {
            if (ulNull++ == 0)
                fprintf(stderr, "tmpfile_race %lu: tmpfile() gave no file: errno %d (%s)\n",
                        (unsigned long)GetCurrentProcessId(), errno, strerror(errno));
            continue;
        }
        nMark = sprintf(szMark, "process %lu call %lu", (unsigned long)GetCurrentProcessId(), ulCalls);
        fwrite(szMark, 1, (size_t)nMark, pFile);
        fflush(pFile);
        rewind(pFile);
        uRead         = fread(szBack, 1, sizeof(szBack) - 1, pFile);
        szBack[uRead] = '\0';
        if (strcmp(szMark, szBack) != 0 && ulForeign++ == 0)
            fprintf(stderr, "tmpfile_race %lu: wrote \"%s\", read back \"%s\"\n",
                    (unsigned long)GetCurrentProcessId(), szMark, szBack);
        fclose(pFile);
    }
    printf("tmpfile_race %lu: %lu calls, %lu without a file, %lu with bytes not written by this call\n",
           (unsigned long)GetCurrentProcessId(), ulCalls, ulNull, ulForeign);
    return (ulNull || ulForeign) ? 1 : 0;
}
