// The rename dialog in the real main window: its captions by node type, the rules that enable
// OK, the warning blink, renaming an object through the journal and a budget in the budget list.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "PopupCommand.h"
#include "common/BudgetDump.h"
#include "common/FailingKind.h"
#include "common/PastedText.h"
#include "platform/Database.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "shell/BudgetsFixture.h"
#include "shell/JournalKinds.h"
#include "shell/ShellOpen.h"
#include "tree/U_frename.h"

namespace {

// A field's value as text, whatever its kind.
std::string Text(const TField& field) {
    // Integer fields go through std::to_string and every other kind through AsString, so journal
    // parts of any value table compare as plain strings such as "1=84" or "2=Flat".
    return field.Kind() == TFieldKind::Integer ? std::to_string(field.AsInteger())
                                               : field.AsString();
}

// The budgets of the main window's tests (Home with Flat, Rent, Car ...) and a table 19 under
// Flat that has the name of its sibling Rent.
class RenameTest : public BudgetsFixture {
protected:
    // Object 19 and the journal kinds are set up before Start, so the window that Start opens
    // already holds the twin and can record rename transactions.
    RenameTest() {
        AddObject(home, 19, 11, otTable, 16, "Rent", "N", "twin");
        RegisterJournalKinds();
        Start();
    }

    // Selects the object (0: the budget's root) and opens the dialog on it, not modally.
    TfRename& Open(int id, const std::string& folder) {
        // Id 0 selects the budget node of the folder instead of an object; every other id selects
        // that object inside the folder.
        if (id == 0)
            window->SelectBudget(folder);
        else
            window->SelectObject(id, folder);
        // The new dialog is held by the QPointer member, which turns null once the dialog is
        // destroyed; the tests read a null pointer as "closed and deleted".
        dialog = new TfRename(*window);
        dialog->show();
        // Lets the events posted by show run before the caller inspects the widgets.
        QCoreApplication::processEvents();
        return *dialog;
    }
    // setCurrentIndex emits the change signal only when the index differs, so choosing the current
    // item again changes nothing in the dialog's state.
    static void ChooseIcon(QComboBox* combo, int item) { combo->setCurrentIndex(item); }
    // The rows of a journal part table of the budget, as "NPart=Value".
    static std::vector<std::string> Parts(const std::string& folder, const char* table,
                                          int nTrans) {
        // A read-only full scan that keeps the rows of one transaction; e.g. after the first
        // rename, NTrans 1 of jTrInteger yields {"1=84", "2=80"}.
        TTable rows;
        rows.SetDatabaseName(folder);
        rows.SetTableName(table);
        rows.SetReadOnly(true);
        rows.Open();
        std::vector<std::string> parts;
        for (; !rows.Eof(); rows.Next())
            if (rows.FieldByName("NTrans").AsInteger() == nTrans)
                parts.push_back(std::to_string(rows.FieldByName("NPart").AsInteger()) + "=" +
                                Text(rows.FieldByName("Value")));
        return parts;
    }
    // One journal row as its five fields each followed by "|", e.g. "REN|APPLY|11|10|<new name>|"
    // for object 11.
    std::string JournalRow(const std::string& folder, int nTrans) const {
        TTable rows;
        rows.SetDatabaseName(folder);
        rows.SetTableName("jTrans");
        rows.SetReadOnly(true);
        rows.Open();
        // A missing transaction yields "<no row>" instead of failing, so a test can assert that
        // nothing was journaled.
        if (!rows.Locate("NTrans", {nTrans})) return "<no row>";
        std::ostringstream row;
        for (const char* field : {"Act", "Status", "IDObject", "Type", "NameObject"})
            row << Text(rows.FieldByName(field)) << "|";
        return row.str();
    }
    std::string SelectedText() const {
        const QTreeWidgetItem* item = window->TreeViewMain->currentItem();
        return item ? ToStdString(item->text(0)) : "<none>";
    }
    // The whole file as a string; a file that cannot be opened gives an empty string.
    static std::string Read(const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Null once the dialog it points to has been deleted.
    QPointer<TfRename> dialog;
};

// 70 letters of two bytes each.
std::string Letters(int count) {
    // Letters(70) is 140 bytes but 70 characters, so the cases using it show that the name limit
    // of 70 counts characters, not bytes.
    std::string text;
    for (int i = 0; i < count; ++i) text += "ж";
    return text;
}

}  // namespace

// Each case opens a dialog on one node, checks its initial look and closes it through BtnExit
// before the next case.
TEST_F(RenameTest, ShowsTheNodeWithNumberedCaptionsAndTheFolderIconPicker) {
    const struct {
        int id;
        bool budget;
        std::vector<std::string> captions;  // LabelImage (when seen), LabelName, LabelDescript
        int comboItem;                      // -1: the picker is hidden
        std::string name, descript;
        int descriptLimit;
    } cases[] = {
        // Flat is expanded: its stored icon 80 is the picker's first item, not the shown 81.
        {11, false, {"1) Icon:", "2) Name:", "3) Description:"}, 0, "Flat", "The flat", 100},
        {13, false, {"1) Icon:", "2) Name:", "3) Description:"}, 1, "Car", "", 100},
        {12, false, {"1) Name:", "2) Description:"}, -1, "Rent", "Monthly rent", 100},
        {0, true, {"1) Name:", "2) Description of the budget:"}, -1, "Home", "", 250},
        // Named as its sibling: no warning until the user changes something.
        {19, false, {"1) Name:", "2) Description:"}, -1, "Rent", "twin", 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TfRename& rename = Open(c.id, home);
        std::vector<std::string> captions;
        // Only visible labels are collected, so when LabelImage is hidden the numbering starts at
        // "1) Name:", as for Rent (12) and the budget.
        for (QLabel* label : {rename.LabelImage, rename.LabelName, rename.LabelDescript})
            if (label->isVisible()) captions.push_back(ToStdString(label->text()));
        EXPECT_EQ(captions, c.captions);
        // The icon picker and the static Image1 are shown alternately: a node shows exactly one of
        // them.
        EXPECT_EQ(rename.ComboBoxExFImage->isVisible(), c.comboItem >= 0);
        EXPECT_EQ(rename.Image1->isVisible(), c.comboItem < 0);
        if (c.comboItem >= 0) {
            EXPECT_EQ(rename.ComboBoxExFImage->count(), 16);
            EXPECT_EQ(rename.ComboBoxExFImage->currentIndex(), c.comboItem);
        }
        EXPECT_EQ(ToStdString(rename.EditName->text()), c.name);
        EXPECT_EQ(ToStdString(rename.EditDescript->text()), c.descript);
        EXPECT_EQ(rename.LabelHeader->text(), QStringLiteral("Rename"));
        // OK starts disabled because nothing has been changed yet, even for the twin whose name is
        // already taken.
        EXPECT_FALSE(rename.BitBtnOK->isEnabled());
        EXPECT_TRUE(rename.LabelWarning->text().isEmpty());
        EXPECT_FALSE(rename.Warning.Timer1->isActive());
        EXPECT_TRUE(TakesAtMost(*rename.EditName, 70));
        // The budget's description takes up to 250 characters; an object's takes up to 100.
        EXPECT_TRUE(TakesAtMost(*rename.EditDescript, c.descriptLimit));
        rename.BtnExit->click();
        // Closing defers the deletion; processing events performs it, so the QPointer is null by
        // the next line.
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialog.isNull());
    }
}

// Mend: a name that could not be written was lost, the dialog left open with every input
// disabled. The dialog stays open with what was typed; OK once the cause is gone renames once.
TEST_F(RenameTest, ANameThatCannotBeWrittenStaysInTheOpenDialog) {
    TfRename& rename = Open(11, home);
    // Saving the tree state first makes the dump below match what OK writes before the rename, so
    // any difference comes from the rename itself.
    window->SaveTreeState();  // as OK does first
    // The journal is left out of the comparison; only the budget's objects must stay as they were.
    const std::string before = DumpBudget(home, TDumpScope::WithoutJournal);
    TypeReplacing(rename.EditName, QStringLiteral("Flat 2"));
    TypeReplacing(rename.EditDescript, QStringLiteral("new"));
    {
        // The failure lasts only inside this block, so the second click at the end meets a working
        // store.
        FailingKind failing({"REN"}, DiskFull);
        rename.BitBtnOK->click();
        QCoreApplication::processEvents();
    }
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(rename.isVisible());
    EXPECT_EQ(rename.EditName->text(), QStringLiteral("Flat 2"));
    EXPECT_EQ(rename.EditDescript->text(), QStringLiteral("new"));
    EXPECT_TRUE(rename.EditName->isEnabled());
    EXPECT_TRUE(rename.BitBtnOK->isEnabled());
    // Exactly one error box reports the disk-full cause.
    ASSERT_EQ(messages.Calls().size(), 1u);
    EXPECT_EQ(messages.Calls()[0].Type, TMsgDlgType::mtError);
    EXPECT_NE(messages.Texts()[0].find("database or disk is full"), std::string::npos);
    EXPECT_EQ(DumpBudget(home, TDumpScope::WithoutJournal), before);

    // With the failure gone, the same dialog renames on the next click, and the message count
    // stays at one.
    rename.BitBtnOK->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(ObjectField(home, 11, "Name"), "Flat 2");
    EXPECT_EQ(ObjectField(home, 11, "Descript"), "new");
    EXPECT_EQ(messages.Calls().size(), 1u);
}

TEST_F(RenameTest, OKIsEnabledForAFreeNonEmptyChangedNameOnly) {
    using TAct = std::function<void(TfRename&)>;
    // name(text) builds an action that types text into EditName; descript types "new" into the
    // description.
    const auto name = [](const std::string& text) {
        return [text](TfRename& r) { TypeReplacing(r.EditName, ToQString(text)); };
    };
    const auto descript = [](TfRename& r) { TypeReplacing(r.EditDescript, QStringLiteral("new")); };
    const std::string warning = "An object with this name already exists here.";
    // Sibling names are compared case-sensitively ("car" is free), the calendar's caption counts
    // as taken at top level, and for twin 19 any change that keeps "Rent" warns, while an empty
    // name disables OK without a warning.
    const struct {
        const char* what;
        int id;
        std::vector<TAct> acts;
        bool ok;
        std::string warning;
    } cases[] = {
        {"nothing changed", 11, {}, false, ""},
        {"the old name typed again", 11, {name("Flat")}, false, ""},
        {"an empty name", 11, {name("")}, false, ""},
        {"a sibling's name", 11, {name("Car")}, false, warning},
        {"a sibling's name in other letter case", 11, {name("car")}, true, ""},
        {"the calendar's caption at top level",
         11,
         {name("Calendar of the budget")},
         false,
         warning},
        {"the icon alone", 11, {[](TfRename& r) { ChooseIcon(r.ComboBoxExFImage, 3); }}, true, ""},
        {"the icon chosen back",
         11,
         {[](TfRename& r) { ChooseIcon(r.ComboBoxExFImage, 3); },
          [](TfRename& r) { ChooseIcon(r.ComboBoxExFImage, 0); }},
         false,
         ""},
        {"the description alone", 11, {descript}, true, ""},
        {"a sibling's name below a folder", 12, {name("Meter")}, false, warning},
        {"the parent's name", 12, {name("Flat")}, true, ""},
        {"70 letters", 12, {name(Letters(70))}, true, ""},
        {"a twin's description alone", 19, {descript}, false, warning},
        {"a twin's name emptied, then its description", 19, {name(""), descript}, false, ""},
        {"a twin's name made free", 19, {name("Rent 2")}, true, ""},
        {"a budget with another budget's name", 0, {name("Cottage")}, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TfRename& rename = Open(c.id, home);
        // Actions run in order, so a later one sees the state the earlier ones left, as with the
        // icon chosen and then chosen back.
        for (const TAct& act : c.acts) act(rename);
        EXPECT_EQ(rename.BitBtnOK->isEnabled(), c.ok);
        EXPECT_EQ(ToStdString(rename.LabelWarning->text()), c.warning);
        // Closed dialogs are deleted together by the single processEvents after the loop; Open
        // replaces the pointer each time.
        rename.BtnExit->click();
    }
    QCoreApplication::processEvents();
    // No case saved anything: Flat and the budget keep their names.
    EXPECT_EQ(ObjectField(home, 11, "Name"), "Flat");
    EXPECT_EQ(BudgetField(1, "Name"), "Home");
}

TEST_F(RenameTest, AnObjectIsRenamedThroughTheJournalAndShownSelectedInTheTree) {
    // Leading spaces, quotes, a slash and a backslash must be stored and journaled unchanged.
    const std::string quoted = "  \"Flat\" / a\\b";
    const struct {
        const char* what;
        int id;
        int iconItem;  // -1: not touched
        std::string name, descript;
        std::vector<std::string> ints, texts;
        std::string stored;  // Image|Name|Descript of the row afterwards
    } cases[] = {
        {"a folder's icon, name and description",
         11,
         2,
         quoted,
         "Our flat",
         {"1=84", "2=80"},
         {"1=Our flat", "2=Flat", "3=The flat"},
         "84|" + quoted + "|Our flat"},
        // Expanded, icon untouched: the stored even icon in both parts.
        {"a folder's name",
         11,
         -1,
         Letters(70),
         "Our flat",
         {"1=84", "2=84"},
         {"1=Our flat", "2=" + quoted, "3=Our flat"},
         "84|" + Letters(70) + "|Our flat"},
        {"a number's name and description",
         15,
         -1,
         "Gas meter",
         "Meter reading",
         {"1=22", "2=22"},
         {"1=Meter reading", "2=Meter", "3="},
         "22|Gas meter|Meter reading"},
    };
    // Each OK adds one journal transaction, numbered from 1 in case order. In case 1 jTrInteger
    // holds the new icon 84 and the old 80; jTrText holds the new description, the old name and
    // the old description; case 2 then sees 84 in both parts.
    int nTrans = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TfRename& rename = Open(c.id, home);
        if (c.iconItem >= 0) ChooseIcon(rename.ComboBoxExFImage, c.iconItem);
        TypeReplacing(rename.EditName, ToQString(c.name));
        TypeReplacing(rename.EditDescript, ToQString(c.descript));
        ASSERT_TRUE(rename.BitBtnOK->isEnabled());
        rename.BitBtnOK->click();
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialog.isNull());

        ++nTrans;
        // NameObject holds the new name; Type holds the object's type, 10 for object 11 and 50 for
        // object 15 here.
        EXPECT_EQ(JournalRow(home, nTrans), "REN|APPLY|" + std::to_string(c.id) + "|" +
                                                std::to_string(c.id == 11 ? 10 : 50) + "|" +
                                                c.name + "|");
        EXPECT_EQ(Parts(home, "jTrInteger", nTrans), c.ints);
        EXPECT_EQ(Parts(home, "jTrText", nTrans), c.texts);
        // A rename records no date parts.
        EXPECT_TRUE(Parts(home, "jTrDate", nTrans).empty());
        EXPECT_EQ(ObjectField(home, c.id, "Image") + "|" + ObjectField(home, c.id, "Name") + "|" +
                      ObjectField(home, c.id, "Descript"),
                  c.stored);
        // After OK the renamed object stays selected with its new caption, only folder 11 stays
        // expanded, and focus returns to the tree.
        EXPECT_EQ(window->State().IDObject, c.id);
        EXPECT_EQ(SelectedText(), c.name);
        EXPECT_EQ(window->TreeViewMain->currentItem()->isExpanded(), c.id == 11);
        EXPECT_EQ(window->TreeViewMain->focusWidget(), window->TreeViewMain);
    }
    // The frame header shows the last object renamed.
    EXPECT_EQ(ToStdString(window->LabelFrameHeader->text()), "Gas meter");
    EXPECT_TRUE(messages.Calls().empty());
}

TEST_F(RenameTest, ABudgetIsRenamedInTheBudgetListOutsideTheJournal) {
    // Read before the rename so that the ini file can be shown unchanged afterwards.
    const std::string ini = Read(home + "/VLBudget.ini");
    TfRename& rename = Open(0, home);
    window->SaveTreeState();  // as OK does first
    const std::string journal = DumpBudget(home);
    TypeReplacing(rename.EditName, QStringLiteral("Cottage"));
    // 250 characters fill the budget description to its limit.
    TypeReplacing(rename.EditDescript, QString(250, QChar(u'd')));
    rename.BitBtnOK->click();
    QCoreApplication::processEvents();

    EXPECT_EQ(BudgetField(1, "Name"), "Cottage");
    EXPECT_EQ(BudgetField(1, "Descript"), std::string(250, 'd'));
    // Budget 2 already bears the name Cottage; two budgets may share a name.
    EXPECT_EQ(BudgetField(2, "Name"), "Cottage");
    EXPECT_EQ(Read(home + "/VLBudget.ini"), ini);
    // The budget's own files are untouched: a budget rename writes only the budget list.
    EXPECT_EQ(DumpBudget(home), journal);  // no transaction, no object changed
    EXPECT_EQ(SelectedText(), "Cottage");
    EXPECT_EQ(window->State().TypeObject, otBudget);
    EXPECT_EQ(window->State().BudgetName, "Cottage");
    EXPECT_EQ(window->State().BudgetDescript, std::string(250, 'd'));
    EXPECT_TRUE(messages.Calls().empty());
}

// Mend: a budget whose budget list row is gone was renamed nowhere without a word.
TEST_F(RenameTest, ABudgetWithoutItsBudgetListRowIsReportedAndNothingIsWritten) {
    // The dialog opens on cottage first; its list row (ID 2) is then deleted, so OK meets a budget
    // that is no longer listed.
    TfRename& rename = Open(0, cottage);
    {
        TTable budgets;
        budgets.SetDatabaseName(folders.UsersDataPath());
        budgets.SetTableName("Budgets.db");
        budgets.Open();
        ASSERT_TRUE(budgets.Locate("ID", {2}));
        budgets.Delete();
    }
    TypeReplacing(rename.EditName, QStringLiteral("Barn"));
    rename.BitBtnOK->click();
    QCoreApplication::processEvents();

    EXPECT_EQ(messages.Texts(), std::vector<std::string>{
                                    "The budget is not in the budget list. Nothing was renamed."});
    // No other budget row received the name.
    for (int id : {1, 3, 4, 5}) EXPECT_NE(BudgetField(id, "Name"), "Barn");
    // The window's state keeps the old budget name.
    EXPECT_EQ(window->State().BudgetName, "Cottage");
    EXPECT_TRUE(dialog.isNull());
}

// Mend: the dialog applied a transaction whose preparation had reported a fatal error.
TEST_F(RenameTest, APreparationAfterAFatalReportIsNeitherMadeReadyNorApplied) {
    TfRename& rename = Open(12, home);
    window->SaveTreeState();  // as OK does first
    const std::string before = DumpBudget(home);
    TypeReplacing(rename.EditName, QStringLiteral("Lease"));
    // FatalClose is reset right after the click so that the rest of the test and the teardown run
    // normally.
    window->State().FatalClose = true;  // as after a fatal report
    rename.BitBtnOK->click();
    QCoreApplication::processEvents();
    window->State().FatalClose = false;

    EXPECT_EQ(DumpBudget(home), before);
    // Journal row 1 does not exist, so not even a prepared transaction was written.
    EXPECT_EQ(JournalRow(home, 1), "<no row>");
    EXPECT_TRUE(dialog.isNull());
}

TEST_F(RenameTest, ThePopupOffersRenameForObjectsAndBudgetsAndOpensTheDialogWithItsHelp) {
    // the tree
    QAction* item =
        PopupCommand(*window, "Rename", {{0, true}, {1, false}, {2, false}, {3, true}, {4, true}});
    ASSERT_NE(item, nullptr);

    RecordedHelp help(*window);
    // Node 4 is Rent, whose name the dialog shows below.
    window->TreeViewMain->setCurrentItem(window->Nodes().at(4));
    QString shown;
    // The timer fires inside the dialog's modal loop, which trigger enters and only leaves after
    // Escape closes the dialog.
    QTimer::singleShot(0, [&] {
        auto* open = qobject_cast<TfRename*>(QApplication::activeModalWidget());
        ASSERT_NE(open, nullptr);
        shown = open->EditName->text();
        QTest::keyClick(open, Qt::Key_F1);
        QTest::keyClick(open, Qt::Key_Escape);
    });
    item->trigger();
    EXPECT_EQ(shown, QStringLiteral("Rent"));
    // F1 produced exactly one help request, for the dialog's topic.
    EXPECT_EQ(help.Topics(), std::vector<QString>{QStringLiteral("2020")});
    // Escape cancelled the rename: Rent keeps its name.
    EXPECT_EQ(ObjectField(home, 12, "Name"), "Rent");
}

// A sync tool renames over Home's tables file its last copy, in which Flat was renamed
// elsewhere, while the rename dialog is open. OK then meets the replaced file: no box shows the
// raw error, the dialog closes, and the main window's one message says what happened, with the
// tree built anew from the file now at the path.
TEST_F(RenameTest, AStepThatMeetsAReplacedFileClosesTheDialogAndTheWindowTellsOnce) {
    TfRename& rename = Open(12, home);
    RenameChangedCopyOver(home, "UPDATE Objects SET Name = 'Flat elsewhere' WHERE ID = 11");
    TypeReplacing(rename.EditName, QStringLiteral("Rent 2"));
    rename.BitBtnOK->click();
    QCoreApplication::processEvents();
    // A second round lets events posted during the first round run before the checks.
    QCoreApplication::processEvents();
    // The dialog may already be deleted or merely hidden, but if it still exists it must have been
    // rejected.
    EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
    if (!dialog.isNull()) {
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
    }
    ASSERT_EQ(messages.Calls().size(), 1u);
    EXPECT_EQ(messages.Calls()[0].Type, TMsgDlgType::mtWarning);
    EXPECT_TRUE(messages.Texts()[0].starts_with(
        "Another program replaced the tables file of the budget in the folder " + home))
        << messages.Texts()[0];
    // The tree was rebuilt from the replacing file, so Flat shows the name from that copy.
    const ObjectInfo* flat = window->Index().FindObject(11, home);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->Name, "Flat elsewhere");
    // The typed rename was not applied to the replaced file.
    EXPECT_EQ(ObjectField(home, 12, "Name"), "Rent");
}
