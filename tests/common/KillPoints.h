// Kills placed at a chosen file call, for the tests of what a crash leaves: the process kills
// itself when it makes the armed call, so a test hits the moment it means on any machine,
// however fast or loaded.
//
// The library libvemly_kill_points.so replaces the C library's file calls that the program's
// code reaches (through std::filesystem, Qt and its own code) and passes each on unchanged until
// its point is reached:
//   rename:before:<n>:<text>   the n-th renaming whose target holds <text>, before it is done
//   rename:after:<n>:<text>    the same, once it is done
//   remove:before:<n>:<text>   the n-th deletion of a path holding <text> (a file or a folder)
//   remove:after:<n>:<text>
//   write:bytes:<n>:<text>     once n bytes in all went to files whose paths hold <text>: the
//                              write that passes n writes only what reaches it, so the file
//                              is left truly half written
//   write:before:<n>:<text>    the n-th write call (write, pwrite, sendfile, copy_file_range,
//                              fwrite, whose stream is flushed at once while a write is armed)
//   write:after:<n>:<text>     to a file whose path holds <text>, before it is made or once it
//                              is: SQLite writes each page and each log frame's header with a
//                              call of its own, so a kill can come before any commit
// Two ways to arm it:
// - a program the test starts (a helper program, and the archivers it starts) takes the point
//   from its environment, which ArmKillPointForExec sets before the exec. It kills the group of
//   its session's leader and its own group (an archiver's), so the test starts the program in
//   a session of its own.
// - a test binary linked with the library arms it in a forked child with ArmKillPoint(); only
//   that process dies.
//
// The same library fails writes instead, for the tests of a full disk on any machine and as any
// user: TFailedWrites, in a test binary linked with it.
#pragma once

#include <errno.h>

#include <string>

// Arms the point in this process (a child forked for the kill): it kills only itself.
void ArmKillPoint(const std::string& point);
// Sets the environment of this process (a child forked to exec a program) so that the program
// and whatever it starts load the library with the point armed.
void ArmKillPointForExec(const std::string& point);

// While it lives, every write call of this process (write, pwrite, sendfile, copy_file_range,
// fwrite) to a file whose path holds `text` writes nothing and fails with `error` (ENOSPC: the
// disk is full), as a full disk fails it; the file is still made or opened. Writes go on as
// before once it ends (room was freed).
class TFailedWrites {
public:
    explicit TFailedWrites(const std::string& text, int error = ENOSPC);
    ~TFailedWrites();
    TFailedWrites(const TFailedWrites&) = delete;
    TFailedWrites& operator=(const TFailedWrites&) = delete;
};
