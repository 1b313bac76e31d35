// A generated full-size game client: the project's NPC table of 30,000 rows
// x 60 columns with GBK names (bench/base/QVBenchClient.h), a force table of
// 200 rows, 20,000
// represent files in 4 packages (two listed in package.ini, two in
// NewPackageList.txt) and 2,000 loose ones. Deterministic.
#pragma once

#include <stddef.h>
#include <string>

struct KBENCH_CLIENT_SIZE
{
    size_t uNpcTableBytes;
    size_t uForceTableBytes;
};

KBENCH_CLIENT_SIZE WriteBenchTables(const std::string& strClient);        // the two tables only
bool               WriteBenchClient(const std::string& strClient);        // tables, packages, loose files
bool               WriteBenchLooseClient(const std::string& strClient);   // tables and 2,000 loose files, no packages
