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

// Why other users may change the entry `path`, whose lstat is `info` (any of the permissions
// `bits`, by its mode and its access ACL, a group of the user's own passing: OthersAccess),
// or empty: "<path>: <what> (its access list names <AclEntryInWords>; mend it with:
// <OthersAccessMend>)", or that its access list cannot be read.
std::string OpenToOthersText(const std::string& path, const struct stat& info, unsigned bits,
                             const std::string& chmodChange, const std::string& what);

// Why the link `link` may not stand for an entry of the user's own, or empty: every folder of
// the path it leads to, from "/" on, must be root's or the user's and closed to other users'
// writes (a folder of root's that everybody may write but only each entry's owner move, as
// /tmp, passes), and the entry it leads to the user's. The refusal names the link, where it
// leads, the level that fails and why, and advises to replace the link with a `kind` ("folder",
// "file") of the user's own: never a chown or chmod, which would act on what it leads to.
std::string LinkRefusal(const std::string& link, const std::string& kind);

// Why the existing entry `path` may not be taken as one of the running user's own, from which
// the program reads its settings, commands or paths, or empty where it may: it must be of the
// kind asked for, the user's, and closed to other users' writes by its mode and its access ACL
// (a group of the user's own passes); a link is judged by the path it leads to (LinkRefusal).
// A refusal names the entry, why and its mend: OthersFolderText for another user's, the
// setfacl and chmod that close it (OpenToOthersText), "rename it" for another kind, and the
// system's error where it cannot be looked at (FolderErrorText).
enum class TOwnKind { Folder, File };
std::string OwnEntryRefusal(const std::string& path, TOwnKind kind);

// The path as one word for the shell, so that a command naming it can be pasted as it is.
std::string ShellWord(const std::string& path);

// An account in words: "root", "the user 'name' (1001)".
std::string AccountInWords(uid_t user);
// Who owns an entry, in words: "belongs to root", "belongs to the user 'name' (1001)".
std::string OwnerInWords(uid_t owner);

// An entry of TOthersAccess::AclEntries in words, naming its user or group as the user database
// does: "u:1001 (the user 'name')", "g:50 (the group 'staff')".
std::string AclEntryInWords(const std::string& entry);

// A folder that is not the running user's, in one line. In the running user's own home folder
// (UserHomeFolder, both resolved), it is given back: "<folder>: belongs to root, not to this
// user (an administrator gives it to this user with: chown -R <uid>:<gid> <folder>)". Elsewhere
// a chown would take it from a user whose own it may be (a session's variables that name
// another user's folders, as "sudo -E" gives): the folder of another named user is that user's,
// "...: these are the books of '<name>': start Vemly as that user", and any other is left to
// whom it belongs, with no command.
std::string OthersFolderText(const std::string& folder, uid_t owner);

// The error `error` that a start met writing or making an entry in `folder`, in one line: the
// folder, the system's reason in words and how to mend it ("<folder>: No space left on device
// (free space ...)"). A denial names the owner where the folder is not the user's
// (OthersFolderText) and the chmod where its owner may not write it.
std::string FolderErrorText(const std::string& folder, int error);
