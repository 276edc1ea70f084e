// The main window's end and what it tells of a budget's kept files: the end on a signal, the
// close of the tables after the message loop, the texts of what another program changed, the
// record of what is still to be told, and the budget made of kept rows.
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>
#include <filesystem>

#include "algorithms/Uq519algtextformat.h"
#include "exchange/ArchivePicker.h"
#include "exchange/U_dosprocesstomemo.h"
#include "platform/Database.h"
#include "platform/Text.h"
#include "shell/BudgetList.h"
#include "shell/EndSignals.h"
#include "shell/KeptRows.h"
#include "shell/StartupHelperRun.h"
#include "shell/U_formmain.h"
#include "shell/Ulanguage.h"
#include "shell/UntoldRecord.h"
#include "store/U_dm.h"
#include "store/U_fileoperation.h"

namespace fs = std::filesystem;

namespace {

std::string WithFields(std::string text,
                       std::initializer_list<std::pair<const char*, std::string>> fields) {
    for (const auto& [field, value] : fields) text = ReplaceAllText(text, field, value);
    return text;
}

}  // namespace

void TfMain::EndOnSignal(int) {
    state_.FatalClose = true;
    StopEveryCommand(true);
    StopStartupHelperForEnd();
    close();
    // Ends every running message loop, a modal window's included; before the application's own
    // has begun (the start-up helper's wait), the fatal close ends the start at the first show.
    QCoreApplication::exit(0);
}

int TfMain::EndingSignal() const {
    return endSignals_ ? endSignals_->Received() : 0;
}

void TfMain::CloseAtEnd() {
    state_.TypeObject = -1;
    ShowFrame();  // no frame keeps a table open
    if (DM != nullptr) {
        DM->FlushAndCloseTables();
        DM->TableBudgets.Close();
    }
    NoteTablesFindings();
}

std::string TfMain::ChangedText(const std::string& folder, const TTablesChanged& changed) const {
    const TLangFile texts(state_.LangPath + "Main.lng");
    std::string text;
    if (changed.Change == TTablesChange::FileReplaced) {
        text = changed.Copy.empty()
                   ? texts.Read("Main", "StrTablesReplacedNoCopy",
                                "Another program replaced the tables file of the budget in the "
                                "folder [Folder] while Vemly had it open. What Vemly held of it "
                                "could not be saved.")
                   : texts.Read("Main", "StrTablesReplaced",
                                "Another program replaced the tables file of the budget in the "
                                "folder [Folder] while Vemly had it open. What Vemly held of it, "
                                "your changes included, is saved in [Copy].");
    } else {
        text = (changed.Change == TTablesChange::LogReplaced
                    ? texts.Read("Main", "StrLogReplaced",
                                 "Another program put a file of its own in the place of the log "
                                 "(tables.sqlite-wal) of the budget in the folder [Folder] while "
                                 "Vemly had it open.")
                    : texts.Read("Main", "StrLogDeleted",
                                 "Another program deleted the log (tables.sqlite-wal) of the "
                                 "budget in the folder [Folder] while Vemly had it open.")) +
               " " +
               (changed.Written
                    ? texts.Read("Main", "StrLogWritten",
                                 "Your changes are written into the budget's tables file, which "
                                 "is still Vemly's own.")
                : changed.Copy.empty()
                    ? texts.Read("Main", "StrLogNotSaved",
                                 "Vemly could not write your changes into the budget's tables "
                                 "file, nor save them.")
                    : texts.Read("Main", "StrLogSaved",
                                 "Vemly could not write your changes into the budget's tables "
                                 "file: what Vemly held of it, your changes included, is saved "
                                 "in [Copy]."));
    }
    return WithFields(text, {{"[Folder]", folder}, {"[Copy]", changed.Copy}});
}

void TfMain::TellOffering(std::string text, TMsgDlgType type, const std::string& offered) {
    if (offered.empty() || KeptKindOf(offered) == TKeptKind::None) {
        MessageDlg(text, type, mbOK, this);
        return;
    }
    const TLangFile texts(state_.LangPath + "Main.lng");
    text += "\n\n" + WithFields(texts.Read("Main", "StrKeptRowsOffer",
                                           "Vemly can make a new budget of the list of the rows "
                                           "in [File]; the budget and that file stay as they "
                                           "are (later too, with the command \"Budget of kept "
                                           "rows\" of the menu Administration). Make that "
                                           "budget now?"),
                                {{"[File]", offered}});
    if (MessageDlg(text, type, mbYes | mbNo, this) == mrYes) MakeBudgetOfKept(offered);
}

void TfMain::Told(const TUntold& untold) {
    // A box that the program's end closed (a signal, a fatal error) was not read.
    if (!state_.FatalClose) ForgetUntold(state_.UsersDataPath, untold);
}

void TfMain::NoteTablesFindings() {
    for (TTablesFinding& finding : TakeTablesFindings()) {
        // Kept until told, whatever ends the program first.
        RecordUntold(state_.UsersDataPath,
                     {fs::path(finding.Path).parent_path().string(), std::nullopt, finding});
        if (tablesFindings_.empty()) QTimer::singleShot(0, this, [this] { TellTablesFindings(); });
        tablesFindings_.push_back(std::move(finding));
    }
}

// What an opening found outside a budget's switch (the tree's build reads every budget's
// tables), each in a box of its own once no modal window runs, as the replaced files are told
// (ReportReplacedTables).
void TfMain::TellTablesFindings() {
    if (state_.TreeChanging || closed_) return;
    if (QWidget* modal = QApplication::activeModalWidget()) {
        connect(
            modal, &QObject::destroyed, this, [this] { TellTablesFindings(); },
            Qt::QueuedConnection);
        return;
    }
    while (!tablesFindings_.empty()) {
        const TTablesFinding finding = tablesFindings_.front();
        tablesFindings_.erase(tablesFindings_.begin());
        TellOffering(TablesFindingText(finding, state_.LangPath), TMsgDlgType::mtWarning,
                     KeptALog(finding) ? finding.Path : std::string());
        Told({fs::path(finding.Path).parent_path().string(), std::nullopt, finding});
    }
}

// What the last run found and could not tell before it ended (a logout, a kill, Exit right after
// a finding), read before this start opens anything: each entry in a box of its own, forgotten
// once told. A record that is none of the program's is named and set aside.
void TfMain::TellLastRun() {
    const TUntoldRecord record = ReadUntold(state_.UsersDataPath);
    RemoveLeftKeptRows(state_.UsersDataPath);
    QTimer::singleShot(0, this, [this, record] {
        const TLangFile texts(state_.LangPath + "Main.lng");
        if (!record.Fault.empty())
            MessageDlg(
                WithFields(texts.Read("Main", "StrUntoldNotRead",
                                      "The file [File], in which Vemly keeps what it has still "
                                      "to tell you, was not read: [Reason]."),
                           {{"[File]", UntoldRecordPath(state_.UsersDataPath)},
                            {"[Reason]", record.Fault}}) +
                    (record.KeptAs.empty() ? std::string()
                                           : " " + WithFields(texts.Read("Main", "StrUntoldKeptAs",
                                                                         "It is kept as [Aside]."),
                                                              {{"[Aside]", record.KeptAs}})),
                TMsgDlgType::mtError, mbOK, this);
        const std::string before =
            texts.Read("Main", "StrUntoldBefore",
                       "This happened while Vemly last ran, and it ended before it could tell "
                       "you:");
        for (const TUntold& untold : record.Entries) {
            const std::string told = untold.Changed
                                         ? ChangedText(untold.Folder, *untold.Changed)
                                         : TablesFindingText(*untold.Finding, state_.LangPath);
            TellOffering(before + "\n\n" + told, TMsgDlgType::mtWarning,
                         untold.Changed              ? untold.Changed->Copy
                         : KeptALog(*untold.Finding) ? untold.Finding->Path
                                                     : std::string());
            Told(untold);
        }
    });
}

// The Admin menu's command: a saved copy or a kept-aside log picked in the open budget's folder.
void TfMain::KeptRowsCommand() {
    const TLangFile texts(state_.LangPath + "Main.lng");
    const QString picked =
        PickArchive(this, {false, ToQString(state_.BudgetPath),
                           ToQString(texts.Read("Main", "StrKeptRowsFiles", "Kept rows") +
                                     " (tables?saved?when?replaced*.sqlite tables.sqlite-wal?of*)"),
                           QString()});
    if (!picked.isEmpty()) MakeBudgetOfKept(ToStdString(picked));
}

bool TfMain::MakeBudgetOfKept(const std::string& kept) {
    const TLangFile texts(state_.LangPath + "Main.lng");
    // The budget the file lies beside names the new one; a file of no listed budget, its folder.
    const std::string budget = fs::path(kept).parent_path().string();
    const ObjectInfo* root = index_.FindObject(0, budget);
    const std::string name = WithFields(
        texts.Read("Main", "StrKeptRowsName", "[Budget], kept rows [Date]"),
        {{"[Budget]", root != nullptr ? root->Name : fs::path(budget).filename().string()},
         {"[Date]",
          ToStdString(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh.mm")))}});
    std::string folder;
    try {
        folder = MakeBudgetOfKeptRows(
            kept, state_.UsersDataPath, SanitizeFileName(name), name,
            WithFields(texts.Read("Main", "StrKeptRowsDescript", "Made by Vemly of [File]."),
                       {{"[File]", kept}}),
            state_.LangPath);
        RegisterBudget(folder);
    } catch (const std::exception& refused) {  // EKeptRowsRefused, or the budget list's write
        if (!folder.empty()) ShellDeleteFolder(folder, true, false);  // made here, not listed
        MessageDlg(WithFields(texts.Read("Main", "StrKeptRowsRefused",
                                         "The rows in [File] were not made a budget, and nothing "
                                         "was changed: [Reason]"),
                              {{"[File]", kept}, {"[Reason]", refused.what()}}),
                   TMsgDlgType::mtError, mbOK, this);
        return false;
    }
    std::string text = WithFields(texts.Read("Main", "StrKeptRowsMade",
                                             "The rows in [File] are now the budget \"[Name]\" "
                                             "in the folder [Folder]."),
                                  {{"[File]", kept}, {"[Name]", name}, {"[Folder]", folder}});
    TMsgDlgType type = TMsgDlgType::mtInformation;
    RebuildTreeTelling(text, type);
    SelectBudget(folder);
    MessageDlg(text, type, mbOK, this);
    return true;
}
