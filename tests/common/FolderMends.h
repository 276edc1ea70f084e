// What the tests of folders open to other users share: another user and a group with another
// member, named without the accounts existing, and the mend a refusal prints, run as printed.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace folder_mends {

inline const uid_t kOther = geteuid() == 4242 ? 4243 : 4242;
inline const gid_t kShared = getegid() == 4343 ? 4344 : 4343;

inline int Shell(const std::string& line) {
    return std::system(line.c_str());
}

// The command that a refusal names to mend it: the text between "mend it with: " and the
// refusal's last ")".
inline std::string MendOf(const std::string& refusal) {
    const std::string lead = "mend it with: ";
    const std::size_t from = refusal.rfind(lead);
    if (from == std::string::npos || !refusal.ends_with(")")) return {};
    return refusal.substr(from + lead.size(), refusal.size() - from - lead.size() - 1);
}

}  // namespace folder_mends
