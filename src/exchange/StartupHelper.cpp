// The work of the start-up helper VLStartup.
#include "exchange/StartupHelper.h"

#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <ranges>
#include <string_view>
#include <vector>

#include "algorithms/Uq519algtextformat.h"
#include "exchange/RestartRequests.h"
#include "exchange/Uimportexport.h"
#include "platform/KernelLock.h"
#include "shell/MessageDlg.h"
#include "shell/Ulanguage.h"
#include "store/Usettings.h"

namespace {

// The texts of "Startup.lng" [Startup] where the language file has none.
struct TDefault {
    const char* Key;
    const char* Text;
};
constexpr TDefault kDefaults[] = {
    {"Header", "Vemly could not do everything it was asked to at this start."},
    {"BackupFailed", "The budget could not be backed up:"},
    {"RecoveryFailed", "The budget could not be recovered:"},
    {"DeleteFailed", "The budget's folder could not be moved to the trash:"},
    {"TrashUnusable",
     "The budget's folder could not be moved to the trash: the trash cannot be used (no trash "
     "folder could be made for this account, or it did not take the folder). The folder:"},
    {"NoBackupCommand", "No archiver is set: [Backup] BackupCommand in vemly.ini is empty."},
    {"NoArchiveName", "No archive file was named for the backup of the budget:"},
    {"NoBudgetFolder", "The budget's folder does not exist:"},
    {"UnknownRequest", "The pending request is unknown:"},
    {"RequestNotWhole",
     "The pending request was not carried out and was dropped: it was written only in part, so "
     "it could name the wrong budget or archive. Nothing was changed; ask for it again. It "
     "named:"},
    {"Failed", "The work stopped with an error:"},
    {"NotCleared",
     "The work asked for was done, but the request could not be cleared from the settings. The "
     "next start clears it without doing the work again. What the settings said:"},
    {"RecoveryUnfinished",
     "The budget's old folder is in the trash, but the recovered copy could not be put in its "
     "place. The next start puts it there. The copy:"},
    {"ListNotChanged",
     "The budget's folder was moved to the trash, but the budget could not be taken out of the "
     "budget list. The next start takes it out. The budget:"},
    {"NotDropped", "The request could not be dropped; it stays pending:"},
    {"DropRequest",
     "The budget was left as it was. Drop the request? Yes drops it; No keeps it, to be tried "
     "again at the next start."},
    {"TrimFailed",
     "Older backups could not be removed, so more backups are kept than the settings ask for:"},
    {"DayDue",
     "The day's backups are tried again at the next start of Vemly, which makes only those that "
     "are missing."},
    {"LeftOut",
     "The backup was made without these entries of the budget's folder, which are not files of "
     "the budget (a pipe, a socket, a device, or a link that leads to no file, to a folder or out "
     "of the budget's folder) or no part of a budget:"},
};

// The failures after which the budget is no longer as it was: the request stays, so that the
// next start finishes what was begun, and it is not offered to be dropped.
bool LeavesWorkToFinish(const TRequestFailure& failure) {
    return failure.Key == "NotCleared" || failure.Key == "RecoveryUnfinished" ||
           failure.Key == "ListNotChanged";
}

// Whether a request is still pending; false when the settings cannot be read.
bool RequestPending() {
    try {
        return GetSettingInt("Startup", kRequestNone) != kRequestNone;
    } catch (const std::exception&) {
        return false;
    }
}

// The texts of "Startup.lng" [Lock] where the language file has none.
constexpr TDefault kLockDefaults[] = {
    {"HelperWorks",
     "Another start-up helper of Vemly works now, so this one did nothing. What was asked is "
     "done at the next start."},
    {"CopyRuns",
     "Vemly runs, so the start-up helper did nothing: it changes no budget under a running "
     "copy. What was asked is done at the next start, once Vemly has ended."},
    {"NotHeld",
     "Vemly cannot hold its lock file, which tells whether another copy of Vemly or its "
     "start-up helper works, so the start-up helper did nothing; what was asked is done at the "
     "first start that can hold it. What keeps it from the lock:"},
    {"HolderNotHelper",
     "The process that holds the start-up helper's lock is not Vemly's start-up helper of this "
     "user, so Stop did not end it, and Vemly does not start while that lock is held. Start "
     "Vemly again once that process has ended. The lock file:"},
    {"HelperNotStarted",
     "Vemly could not start its start-up helper, so it made no backups and carried out no "
     "pending backup, recovery or deletion; they are done at the next start that can start it. "
     "The helper and why:"},
    {"HelperFailed",
     "Vemly's start-up helper ended before its work was done, so the day's backups and a "
     "pending backup, recovery or deletion may not have been made; they are done at the next "
     "start whose helper ends well. Should this box show at every start, the installation is "
     "damaged: install Vemly again. The helper, how it ended and what it wrote last on its "
     "error output:"},
    {"FolderNotOwn",
     "A folder of Vemly's data, or a file in it, is not this user's own: another user may "
     "change it. The start-up helper read and ran nothing of it and did nothing; what was "
     "asked is done at the first start after it is mended. The folder, why, and how to mend "
     "it:"},
    {"EndedWithCode", "ended with code [Code]."},
    {"EndedBySignal", "was ended by signal [Code] ([Signal])."},
    {"ProgramNotHeld",
     "Vemly cannot hold its lock file, which keeps a second copy of Vemly from running beside "
     "this one, so it does not start: it could not tell whether another copy runs, nor keep one "
     "from starting. It starts once the lock can be held. What keeps it from the lock:"},
};

}  // namespace

std::string LockText(const std::string& langPath, const std::string& key) {
    for (const TDefault& entry : kLockDefaults)
        if (key == entry.Key)
            return TLangFile(langPath + "Startup.lng").Read("Lock", key, entry.Text);
    return key;
}

namespace {

// Says a line on the standard output at once.
void Tell(const char* word) {
    std::printf("%s\n", word);
    std::fflush(stdout);
}

// Says on the standard output that a box of the helper shows now, shows it, and says once it
// is closed.
int HelperBox(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
    Tell(kBoxWord);
    const int answer = MessageDlg(text, type, buttons, nullptr);
    Tell(kBoxClosedWord);
    return answer;
}

std::string Text(const TLangFile& texts, const std::string& key) {
    for (const TDefault& entry : kDefaults)
        if (key == entry.Key) return texts.Read("Startup", key, entry.Text);
    // The refusals of an archive, named as the import names them.
    for (int p = 1; p <= static_cast<int>(TArchiveProblem::Outside); ++p) {
        const TProblemText refusal = ArchiveProblemText(static_cast<TArchiveProblem>(p));
        if (key == refusal.Key) return texts.Read("Startup", key, refusal.Text);
    }
    return key;
}

}  // namespace

std::string LockRefusalText(const std::string& langPath, const char* key,
                            const std::string& refusal) {
    return LockText(langPath, key) + "\n" + refusal;
}

namespace {

// The end of a text as a box quotes it: its last `lines` lines and, of these, its last
// `characters` characters (a line of hundreds of kilobytes would make the box taller than the
// screen), cut before a character and never inside one (a UTF-8 sequence), after a line "..."
// where anything before was left out.
std::string QuotedEnd(std::string_view text, std::size_t lines, std::size_t characters) {
    std::vector<std::string_view> split;
    for (const auto line : std::views::split(text, '\n'))
        split.emplace_back(line.begin(), line.end());
    while (!split.empty() && split.back().empty()) split.pop_back();
    const std::size_t first = split.size() > lines ? split.size() - lines : 0;
    std::string last;
    for (std::size_t i = first; i < split.size(); ++i) {
        last += split[i];
        if (i + 1 < split.size()) last += '\n';
    }
    bool cut = first > 0;
    // Back from the end over `characters` characters: a byte that begins one is no UTF-8
    // continuation byte (10xxxxxx).
    std::size_t start = last.size();
    for (std::size_t counted = 0; start > 0 && counted < characters; ++counted) {
        do --start;
        while (start > 0 && (static_cast<unsigned char>(last[start]) & 0xC0) == 0x80);
    }
    if (start > 0) {
        last.erase(0, start);
        cut = true;
    }
    return cut ? "...\n" + last : last;
}

}  // namespace

std::string HelperFailedText(const std::string& langPath, const std::string& helper, bool signal,
                             int code, const std::string& errorTail) {
    std::string ended = ReplaceAllText(
        LockText(langPath, signal ? "EndedBySignal" : "EndedWithCode"), "[Code]",
        std::to_string(code));
    if (signal) {
        const char* description = sigdescr_np(code);
        ended = ReplaceAllText(ended, "[Signal]", description != nullptr ? description : "?");
    }
    std::string text = LockText(langPath, "HelperFailed") + "\n" + helper + " " + ended;
    if (const std::string last = QuotedEnd(errorTail, kHelperErrorLines, kHelperErrorCharacters);
        !last.empty())
        text += "\n\n" + last;
    return text;
}

std::string MayRunStartupWork(const TMainState& state, TStartupLocks& held) {
    auto work = MakeStartupLock(state);
    switch (work->TryLock()) {
        case TLockTry::Taken:
            break;
        case TLockTry::Held:
            return LockText(state.LangPath, "HelperWorks");
        case TLockTry::Refused:
            return LockRefusalText(state.LangPath, "NotHeld", work->Refusal());
    }
    auto program = MakeCopyLock(state);
    switch (program->TryLock()) {
        case TLockTry::Taken:
            break;
        case TLockTry::Held:
            if (program->Holder() != getppid()) return LockText(state.LangPath, "CopyRuns");
            program.reset();
            break;
        case TLockTry::Refused:
            return LockRefusalText(state.LangPath, "NotHeld", program->Refusal());
    }
    held = {std::move(work), std::move(program)};
    return {};
}

namespace {

// Shows the box of the failures, with the question whether to drop the request where one is
// pending and the budget was left as it was (closing the box keeps it: only Yes changes
// anything).
void TellFailures(const TLangFile& texts, std::string message,
                  const std::vector<TRequestFailure>& failures) {
    if (!RequestPending() || std::any_of(failures.begin(), failures.end(), LeavesWorkToFinish)) {
        HelperBox(message, TMsgDlgType::mtError, mbOK);
        return;
    }
    message += "\n\n" + Text(texts, "DropRequest");
    if (HelperBox(message, TMsgDlgType::mtError, mbYes | mbNo) != mrYes) return;
    try {
        DropRestartRequest();
    } catch (const std::exception& error) {
        HelperBox(Text(texts, "NotDropped") + "\n" + error.what(), TMsgDlgType::mtError, mbOK);
    }
}

}  // namespace

int RunStartupWork(const TMainState& state, TDateTime now) {
    const TLangFile texts(state.LangPath + "Startup.lng");
    std::vector<TRequestFailure> failures;
    TLeftOut leftOut;
    bool dayDone = false;
    try {
        RemoveRecordedPartialArchive();
        failures = DailyBackup(state, now, &leftOut);
        if (failures.empty()) {
            dayDone = true;
            Tell(kDayDoneWord);
        }
        if (TRequestResult failure = CarryOutRequest(state, now, &leftOut))
            failures.push_back(*failure);
    } catch (const std::exception& error) {
        failures.push_back({"Failed", error.what()});
    }
    // What the backups left out: said with the failures, or alone once everything was done.
    std::string leftOutText;
    if (!leftOut.empty()) {
        leftOutText = Text(texts, "LeftOut");
        for (const std::string& entry : leftOut) leftOutText += "\n" + entry;
    }
    if (failures.empty()) {
        if (!leftOut.empty()) HelperBox(leftOutText, TMsgDlgType::mtWarning, mbOK);
        return 0;
    }
    std::string message = Text(texts, "Header");
    for (const TRequestFailure& failure : failures) {
        message += "\n\n" + Text(texts, failure.Key);
        if (!failure.Detail.empty()) message += "\n" + failure.Detail;
    }
    if (!leftOut.empty()) message += "\n\n" + leftOutText;
    if (!dayDone) message += "\n\n" + Text(texts, "DayDue");
    TellFailures(texts, message, failures);
    Tell(kToldWord);
    return 1;
}
