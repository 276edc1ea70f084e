// What the units of the tables connection (Database.cpp, HeldLog.cpp) share and no one else
// uses: the hooks and the replaced handler the program set (Database.h), and a file's stamp by
// its open descriptor.
#pragma once

#include <optional>
#include <string>

#include "platform/Database.h"

// The hooks of SetTablesHooks.
TTablesHooks& TablesHooks();
// Tells the replaced handler of SetTablesReplacedHandler, if one is set, what a connection found.
void TellTablesChanged(const std::string& folder, const TTablesChanged& changed);
// The stamp of the file open as `fd` (StampOfFile); nothing when the system cannot tell it.
std::optional<TFileStamp> StampOfDescriptor(int fd);
