// The lock folder below the user's home folder, and whether no other local user can take it.
#pragma once

#include <string>

// The lock folder's place below the home folder that the user database names
// (UserHomeFolder): one place per user, found by every start whatever its session's variables,
// on the machine's own disk as a rule and beside nothing that a sync tool carries.
inline constexpr char kLockFolderInHome[] = "/.local/state/vemly/locks";

// Makes the lock folder's missing levels below the home folder, each for the user alone
// whatever the umask (MakePrivateFolder), and says why the folder `folder` (the home folder +
// kLockFolderInHome) may not hold the locks, or empty when it may. No other local user may be
// able to make it first, move it away or put another in its place:
// - every folder from the home folder down must be the user's and closed to other users'
//   writes, by its mode and by its access ACL (OthersAccess): a folder that its group may
//   change passes only where the group is the user's alone (the user-private groups of many
//   systems, with their umask 002), a named user or group of the ACL only where it is the user
//   or such a group;
// - a level that is a link is judged by every folder of the path it leads to, from "/" on: each
//   must be root's or the user's and closed to other users' writes (a folder of root's that
//   everybody may write but only each entry's owner move, as /tmp, passes), the folder it leads
//   to the user's;
// - the lock folder itself must be the user's alone in the same way, and no link.
// A refusal names the folder and why, with the command that mends a folder open to others
// (setfacl for the ACL's entries, chmod for the mode's bits, each naming the folder so that it
// works when run literally), the chown that an administrator runs for a folder of another user,
// and, for a link, to replace the link; a system error names its reason and its mend
// (FolderErrorText).
std::string LockFolderRefusal(const std::string& folder);
