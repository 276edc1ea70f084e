// The file layer under the program's own connections to a tables file: SQLite's file layer, with
// the writes that one commit appends to the file's log sent to the system as one write.
//
// SQLite appends a commit to the log (the "-wal" file) frame by frame, each frame's 24-byte
// header and its page with a write call of their own: a step that changes ten pages makes twenty
// calls, and each call costs far more than the bytes it copies. This layer gathers the calls that
// continue the log's end and writes them at once, with the frame that ends the commit, before
// SQLite tells any reader that the commit is there. What reaches the disk, and when, is the same
// as before: the same bytes at the same places, synced where SQLite syncs.
//
// The contract, for the log file of each connection opened through this layer:
// - a write that continues the log's end (the log's header at its start, then one frame after
//   the other) is held in memory; any other write (a frame of the same commit written again, a
//   checksum rewritten) first sends what is held and then goes out as it is;
// - what is held goes out, in one call, once the page of a commit frame (a frame header whose
//   database size is not 0) is held, before a write that would make it more than 64 KiB (SQLite's
//   own layer writes less than 128 KiB in one call), and before any other call on the log (a
//   read, a sync, its size, a truncation, its close, a file control); the call that sends it
//   returns the failure of the write, so a commit whose log write fails fails;
// - the database file's memory barrier, which SQLite passes before it publishes a commit to the
//   log's readers, sends what its log still holds (nothing, the way SQLite writes); a write that
//   fails there makes every later call on that log fail.
// Everything else is SQLite's own layer, unchanged: locks, shared memory, the database file.
//
// The layer also tells who asks for it (WatchLogHeaders) each header that SQLite writes at the
// start of a log, before it leaves for the system: a log begun anew is known by its header (its
// salts and checkpoint count), and whoever records which log a connection writes must know the
// new one before a byte of it reaches the file.
#pragma once

#include <sqlite3.h>

#include <functional>
#include <string>

// The layer over `lower` (a file layer registered with SQLite), registered under a name of its
// own the first time it is asked for and kept for the life of the process; pass its zName to
// sqlite3_open_v2. Thread-safe. Throws std::runtime_error when SQLite refuses to register it.
sqlite3_vfs* LogWritesVfs(sqlite3_vfs* lower);

// From now on `watch` is told the bytes of each header (32 bytes) that SQLite writes at the start
// of the log of the database named `database` (the name SQLite gives the database file, as
// sqlite3_db_filename gives it), before the header leaves for the system, on the thread that
// writes it, from inside SQLite's write. One watch per database; an empty function ends it.
void WatchLogHeaders(const char* database, std::function<void(const std::string& header)> watch);
