// What keeps a folder from serving the user alone or from being written, in words, with the
// command that mends it: other users' permissions by the mode and the access ACL, an owner
// other than the user, and the system's errors.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

// The permissions of one class of users on a folder: read 4, write 2, search 1.
inline constexpr unsigned kMayRead = 4;
inline constexpr unsigned kMayWrite = 2;
inline constexpr unsigned kMaySearch = 1;
inline constexpr unsigned kMayAll = kMayRead | kMayWrite | kMaySearch;

// Through what users other than the running one get some of the permissions asked for.
struct TOthersAccess {
    // Named entries of the access ACL, as setfacl names them ("u:1001", "g:50").
    std::vector<std::string> AclEntries;
    // The owning group: by the mode, or where the entry has an ACL by the ACL's entry for the
    // owning group within the ACL's mask.
    bool OwningGroup = false;
    // Everybody (the mode's bits for others, which are the ACL's entry for them).
    bool Everybody = false;
    // The access ACL could not be read (the errno): who else may use the entry is unknown.
    int Error = 0;

    bool Any() const { return Error != 0 || OwningGroup || Everybody || !AclEntries.empty(); }
};

// Who else gets any of the permissions `bits` on the entry `path` (never followed where it is a
// link), whose lstat is `info`: its mode and its access ACL (the extended attribute
// system.posix_acl_access, read without a library), each named entry and the owning group's
// within the ACL's mask, as the kernel grants them. A named user entry of the running user
// counts never. A group counts unless `privateGroupMay` and it is a group of the running user
// alone (IsPrivateGroup), for a named group one that the process has. A default ACL gives
// nothing on the entry itself and is not read.
TOthersAccess OthersAccess(const std::string& path, const struct stat& info, unsigned bits,
                           bool privateGroupMay);

// The command that takes those permissions away, which works when run literally: "setfacl -x
// <entries> <path>" for the named entries, then "chmod <chmodChange> <path>" for the mode's, or
// both joined by "&&".
std::string OthersAccessMend(const std::string& path, const TOthersAccess& access,
                             const std::string& chmodChange);

// Why the folder may not be a folder of the running user alone, or empty where it may: "is a
// link", "is not a folder", "belongs to another user" or kOpenToOthers. The entry itself is
// judged, never what a link points to; its group may use it where `privateGroupMay` and it is
// a group of the user's own (OthersAccess).
inline constexpr char kOpenToOthers[] = "is open to other users";
std::string PrivateFolderRefusal(const std::string& folder, bool privateGroupMay);

// The path as one word for the shell, so that a command naming it can be pasted as it is.
std::string ShellWord(const std::string& path);

// An account in words: "root", "the user 'name' (1001)".
std::string AccountInWords(uid_t user);
// Who owns an entry, in words: "belongs to root", "belongs to the user 'name' (1001)".
std::string OwnerInWords(uid_t owner);

// A folder that is not the running user's: "<folder>: belongs to root, not to this user (an
// administrator gives it to this user with: chown -R <uid>:<gid> <folder>)".
std::string OthersFolderText(const std::string& folder, uid_t owner);

// The error `error` that a start met writing or making an entry in `folder`, in one line: the
// folder, the system's reason in words and how to mend it ("<folder>: No space left on device
// (free space ...)"). A denial names the owner where the folder is not the user's
// (OthersFolderText) and the chmod where its owner may not write it.
std::string FolderErrorText(const std::string& folder, int error);
