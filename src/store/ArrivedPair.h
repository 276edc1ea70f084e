// A tables file and a log that came together into a folder while this program did not hold it
// (as a sync tool brings another computer's file and log of a budget open there): judged on a
// copy before anything reads the log into the file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

class TGateWatch;

// What the judgement of a pair found: whether they make a whole (no Fault) or why not; or
// nothing, as the watch stopped it (Stopped).
struct TPairVerdict {
    std::optional<std::string> Fault;
    bool Stopped = false;
};

// Judges whether the folder's tables file and the log beside it make a whole. Judged on copies
// of both in `work` (a folder of the program's own, made anew and removed again), never at the
// path: SQLite reads the log into the copy, whose integrity check must then find nothing, whose
// structure must be one that every opening takes (CheckSchemaOfTables), and which, a budget's
// file, the gate must take as a whole budget of the folder (JudgeSet). A pair that cannot be read
// is no whole either; one that cannot be copied (a full disk) is no fault of the pair: throws
// EDatabaseError naming the tables file, both left as they came. `watch`, if given, is told of
// the judgement and may stop it (the integrity check gives no count: its bar has no end).
TPairVerdict JudgeArrivedPairOnCopy(const std::string& folder, const std::filesystem::path& work,
                                    TGateWatch* watch = nullptr);
