// The record, in the users-data folder's "Seals", of what this program last knew of a folder's
// tables file: which file and log its connection holds (THeldFiles, by their bytes), or that its
// last close left the file with no log beside it.
//
// One record per folder, named by the hash of the folder, holding the folder and one line:
//   held <file header> <writing> <mark> <checked> <log header> <earlier log header> end
//   closed <file header> end
// (headers in hexadecimal, "-" for no log). It is written whole into a file beside it, made
// durable and renamed over it, so that it is always the last one whole. A "held" record stays
// when the program ends with the file open (or its close found the file or its log replaced), and
// tells the next opening which file the log it left was written for; a "closed" one tells that
// the program left no log, so that a log found beside the file later is another program's.
// `checked`: an opening after such an end has checked the file whole (HeldLog.h, CheckWholeFile).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/Database.h"

struct THoldRecord {
    bool Closed = false;  // the last close left the file with no log: `Held.File` is its header
    THeldFiles Held;
    bool Checked = false;
};

// The record's file of the folder (TablesFolderKey) in the seals' folder.
std::filesystem::path HoldRecordFile(const std::filesystem::path& seals, const std::string& key);
// The record of the folder; nothing when there is none, or it is not whole or not of this form.
std::optional<THoldRecord> ReadHoldRecord(const std::filesystem::path& seals,
                                          const std::string& key);
// Writes the record of the folder, whole, in place of the one there. What fails leaves the one
// there as it was.
void WriteHoldRecord(const std::filesystem::path& seals, const std::string& key,
                     const THoldRecord& record);
// Removes the records of folders that hold no tables file any more while the folder around them
// is there (the temporary folders of an import or an export, a budget deleted), so that the
// records do not grow without end; a disk that is not mounted keeps its records.
void DropRecordsOfGoneFolders(const std::filesystem::path& seals);

// Whether the file, by its header, is the one the record names: the file as the connection's own
// last write left it, or, while that write was under way, one whose header bears the mark of the
// write or of the file before it (the write was cut short; the log completes it).
bool RecordedFile(const THeldFiles& held, const std::string& fileHeader);
// Whether the log, by its header, is one the record names.
bool RecordedLog(const THeldFiles& held, const std::string& logHeader);
