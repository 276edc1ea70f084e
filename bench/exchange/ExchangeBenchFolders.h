// What the exchange benchmarks share: program folders with a source and a target budget, the
// journal kinds registered, the data module that opens either, and the sync of an archive.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "common/FakeShellServices.h"
#include "common/TestFolders.h"
#include "shell/JournalKinds.h"
#include "store/U_dm.h"

struct TExchangeBenchFolders {
    TExchangeBenchFolders() {
        RegisterJournalKinds();
        shell.state.TempPath = folders.TempPath();
        shell.state.DataPath = folders.DataPath();
        shell.state.BudgetState = 1;  // no recalculation after an import
    }
    // Opens the budget in the data module, as the program opens one.
    void Open(const std::string& budget) {
        shell.state.BudgetPath = budget;
        dm.PrepareTables(folders.UsersDataPath());
        dm.OpenBudget(budget);
        DM = &dm;
    }
    TestFolders folders;
    FakeShellServices shell{folders.UsersDataPath()};
    TDM dm;
    const std::string source = folders.MakeBudget("Source");
    const std::string target = folders.MakeBudget("Target");
};

// Writes the file to the disk, as the program syncs its archives.
inline void SyncFile(const std::string& file) {
    const int handle = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = handle >= 0 && ::fsync(handle) == 0;
    if (handle >= 0) ::close(handle);
    if (!synced) throw std::runtime_error("cannot sync " + file);
}
