// Any bytes as the backup file of represent ID 33, then a restore: the
// reader must refuse what is not a backup, and a restore must never write
// past what was read. Each run enters a folder of its own under the temp
// folder and leaves it again (libFuzzer's corpus paths are relative).
#include "client/QVClientSetup.h"
#include "platform/QVBase.h"
#include "represent_files/KRLBackup.h"

#include <filesystem>
#include <fstream>
#include <stdint.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

const char* const BACKUP_PATH = "represent/rl/00000000/00000033.krl.bak";
const char* const LOOSE_PATH  = "represent/rl/00000000/00000033.krl";

fs::path s_Folder;

KRLBackup* PrepareOnce()
{
    static KRLBackup* s_pBackup = NULL;
    if (s_pBackup)
        return s_pBackup;

    s_Folder = fs::temp_directory_path() / ("qvfuzz_backup_" + std::to_string((unsigned)getpid()));
    fs::create_directories(s_Folder / "represent/rl/00000000");
    atexit([] {
        std::error_code Error;
        fs::remove_all(s_Folder, Error);
    });
    ResetClientFiles((s_Folder.generic_string() + "/").c_str());

    s_pBackup = new KRLBackup;
    s_pBackup->Init();
    return s_pBackup;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pbyData, size_t uSize)
{
    KRLBackup*      pBackup = PrepareOnce();
    fs::path        Home    = fs::current_path();
    std::error_code Error;

    fs::current_path(s_Folder);
    {
        std::ofstream Backup(BACKUP_PATH, std::ios::binary | std::ios::trunc);
        Backup.write((const char*)pbyData, (std::streamsize)uSize);
        std::ofstream Loose(LOOSE_PATH, std::ios::binary | std::ios::trunc);
        Loose << "replaced";
    }

    pBackup->ReadBackupFile(BACKUP_PATH);
    pBackup->Restore("33");

    fs::remove(BACKUP_PATH, Error);
    fs::remove(LOOSE_PATH, Error);
    fs::remove(std::string(LOOSE_PATH) + ".tmp", Error);
    fs::current_path(Home, Error);
    return 0;
}
