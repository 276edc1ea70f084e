// The rename dialog: a new name and description for the selected node of the main tree, and a
// new icon for a folder; an object through the journal, a budget in the budget list.
#include "tree/U_frename.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/EventLoop.h"
#include "platform/Text.h"
#include "schema/SchemaNames.h"
#include "shell/BudgetList.h"
#include "shell/FrameWidgets.h"
#include "shell/MessageDlg.h"
#include "shell/ShellServices.h"
#include "shell/U_formmain.h"
#include "shell/Ulanguage_widgets.h"
#include "store/FieldRules.h"
#include "store/FieldRules_widgets.h"
#include "store/TransKindObject.h"
#include "store/U_dm.h"
#include "store/Utransactions.h"
#include "tree/TreeChange.h"

namespace {

constexpr const char* kFile = "Rename.lng";
constexpr const char* kSection = "Rename";
constexpr int kHelpTopic = 2020;
// The folder icons of the picker: 80, 82, ..., 110.
constexpr int kFirstFolderIcon = 80;
// Picker item i shows tree icon 80 + 2·i and keeps that number as its data, so item 15 is icon
// 110; ChosenIcon reads the number back from the data.
constexpr int kFolderIcons = 16;

}  // namespace

// Builds the controls and the layout only; the node's values, the numbered captions and the
// description's field rule are set in FormShow.
TfRename::TfRename(TfMain& main)
    : TDialogBase("TfRename", &main),
      LabelWarning(Named<QLabel>(this, "LabelWarning")),
      Warning(*LabelWarning),
      main_(main) {
    // The dialog frees itself when it closes, so no caller may keep a pointer to it past that.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);

    LabelHeader = NewHeaderLabel(this);
    NewHelpButton(kHelpTopic);

    // The numbered captions are set by FormShow.
    LabelImage = Named<QLabel>(this, "LabelImage");
    LabelName = Named<QLabel>(this, "LabelName");
    LabelDescript = Named<QLabel>(this, "LabelDescript");
    for (QLabel* label : {LabelImage, LabelName, LabelDescript}) SetTextKey(*label, "");

    ComboBoxExFImage = Named<QComboBox>(this, "ComboBoxExFImage");
    ComboBoxExFImage->setIconSize(QSize(16, 16));
    for (int i = 0; i < kFolderIcons; ++i)
        ComboBoxExFImage->addItem(QIcon(main_.ImageListTree.Pixmap(kFirstFolderIcon + 2 * i)),
                                  QString(), kFirstFolderIcon + 2 * i);
    Image1 = Named<QLabel>(this, "Image1");
    SetTextKey(*Image1, "");
    EditName = Named<QLineEdit>(this, "EditName");
    // The name takes the rule of the objects' name field for every node; the description's rule
    // depends on the node kind and is applied in FormShow.
    ApplyFieldRule(*EditName, FieldRule(tbl::Objects, fld::Name));
    EditDescript = Named<QLineEdit>(this, "EditDescript");
    // As wide as the create-object dialog's fields: a long name shows whole, a description
    // mostly.
    EditDescript->setMinimumWidth(
        FieldWidth(*EditDescript, CharactersWidth(*EditDescript, kWholeNameLength)));
    SetTextKey(*LabelWarning, "");

    QHBoxLayout* top = NewHeaderRow(*LabelHeader, *ButtonHelp);
    auto* icon = new QHBoxLayout;
    icon->addWidget(ComboBoxExFImage);
    icon->addWidget(Image1);
    icon->addStretch(1);
    auto* fields = new QGridLayout;
    fields->addWidget(LabelImage, 0, 0);
    fields->addLayout(icon, 0, 1);
    fields->addWidget(LabelName, 1, 0);
    fields->addWidget(EditName, 1, 1);
    fields->addWidget(LabelDescript, 2, 0);
    fields->addWidget(EditDescript, 2, 1);
    fields->addWidget(LabelWarning, 3, 1);
    fields->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(fields);
    layout->addStretch(1);
    layout->addLayout(NewFooter(TFooter::OKExit));

    // Any change of name, description or icon re-evaluates OK and the warning.
    connect(EditName, &QLineEdit::textChanged, this, &TfRename::InputChanged);
    connect(EditDescript, &QLineEdit::textChanged, this, &TfRename::InputChanged);
    connect(ComboBoxExFImage, &QComboBox::currentIndexChanged, this, &TfRename::InputChanged);
}

TfRename::~TfRename() = default;

bool TfRename::IsFolder() const {
    // type_ is set by FormShow, so this answer holds only after the dialog was shown.
    return type_ == otFolder;
}

int TfRename::ChosenIcon() const {
    // A node that is not a folder always keeps its stored icon, so IsChanged never sees an icon
    // change for it and the transaction writes the same icon as old and new.
    return IsFolder() ? ComboBoxExFImage->currentData().toInt() : icon_;
}

void TfRename::FormShow() {
    const TMainState& state = ShellServices().State();
    const TObjectIndex& index = ShellServices().Index();
    type_ = state.TypeObject;
    id_ = state.IDObject;
    folder_ = state.BudgetPath;
    const int node = index.IndexOf(id_, folder_);
    const TIndexNode& entry = index.Node(node);
    idParent_ = entry.Info.IDParent;
    // The tree shows an expanded node one icon higher than the stored one.
    icon_ = entry.Image - (entry.Expanded ? 1 : 0);
    name_ = entry.Info.Name;
    descript_ = entry.Info.Descript;

    // Filling the controls is no change of the user's: OK and the warning are set at the end.
    const QSignalBlocker quietCombo(ComboBoxExFImage);
    const QSignalBlocker quietName(EditName);
    const QSignalBlocker quietDescript(EditDescript);
    // Non-folders leave the hidden picker at item 0; folders get their own item below.
    ComboBoxExFImage->setCurrentIndex(0);
    ImageLogo->setPixmap(QPixmap::fromImage(main_.LogoBitmap));

    const TLangFile texts = ReadTexts(kFile, kSection);
    setWindowTitle(LabelHeader->text());
    // A budget selects both the LabelDescriptB caption and the budgets' description rule instead
    // of the objects'.
    const bool budget = type_ == otBudget;
    const std::string image = texts.Read(kSection, "LabelImage", "");
    const std::string name = texts.Read(kSection, "LabelName", "");
    const std::string descript =
        texts.Read(kSection, budget ? "LabelDescriptB" : "LabelDescript", "");
    warnOExist_ = texts.Read(kSection, "WarnOExist", "");
    errNoBudget_ = texts.Read(kSection, "ErrNoBudget",
                              "The budget is not in the budget list. Nothing was renamed.");

    ApplyFieldRule(*EditDescript, budget ? FieldRule(tbl::Budgets, fld::Descript)
                                         : FieldRule(tbl::Objects, fld::Descript));
    // A folder numbers icon 1), name 2), description 3); other nodes have no icon caption, so name
    // 1), description 2).
    const int first = IsFolder() ? 2 : 1;  // the number of the name's caption
    LabelImage->setText(ToQString("1) " + image));
    LabelName->setText(ToQString(std::to_string(first) + ") " + name));
    LabelDescript->setText(ToQString(std::to_string(first + 1) + ") " + descript));
    LabelImage->setVisible(IsFolder());
    ComboBoxExFImage->setVisible(IsFolder());
    Image1->setVisible(!IsFolder());
    // A folder stored with icon 84 selects item (84 − 80) / 2 = 2.
    if (IsFolder())
        ComboBoxExFImage->setCurrentIndex((icon_ - kFirstFolderIcon) / 2);
    else
        Image1->setPixmap(main_.ImageListTree.Pixmap(icon_));

    EditName->setText(ToQString(name_));
    EditDescript->setText(ToQString(descript_));
    // The blocked signals kept InputChanged from running while the fields were filled, so the
    // warning is cleared and OK disabled by hand; the values equal the stored ones, so IsChanged
    // is false anyway.
    Warning.Show({});
    BitBtnOK->setEnabled(false);
    EditName->setFocus();
}

bool TfRename::IsChanged() const {
    // Compares against the icon, name and description read in FormShow, so restoring the old text
    // makes the input unchanged again.
    return (IsFolder() && ChosenIcon() != icon_) || ToStdString(EditName->text()) != name_ ||
           ToStdString(EditDescript->text()) != descript_;
}

bool TfRename::CheckNameTaken() {
    // Only a result of exactly 1 counts as taken; any other value clears the warning.
    const bool taken = ShellServices().Index().NameExists(
                           idParent_, id_, ToStdString(EditName->text()), folder_) == 1;
    Warning.Show(taken ? ToQString(warnOExist_) : QString());
    return taken;
}

void TfRename::InputChanged() {
    // The tests short-circuit left to right: CheckNameTaken, and with it the warning, runs only
    // for a non-empty name when something differs from the stored values.
    BitBtnOK->setEnabled(!EditName->text().isEmpty() && IsChanged() && !CheckNameTaken());
}

std::unique_ptr<TTransWriter> TfRename::WriteRenTransaction() {
    const TMainState& state = ShellServices().State();
    // The writer takes the object's id and kind from the main state at write time; the parts carry
    // the new and old icon, the new description and the old name and description.
    auto writer = std::make_unique<TTransWriter>(kActRename, state.IDObject, state.TypeObject,
                                                 ToStdString(EditName->text()));
    TRenameParts parts{ChosenIcon(), icon_, ToStdString(EditDescript->text()), name_, descript_};
    WriteParts(*writer, parts);
    return writer;
}

bool TfRename::RenameBudget(const std::string& folder) {
    const std::string name = ToStdString(EditName->text());
    const std::string descript = ToStdString(EditDescript->text());
    // When the row cannot be renamed the error is shown and the main window's budget name and
    // description stay as they were.
    if (!RenameBudgetRow(folder, name, descript)) {
        MessageDlg(errNoBudget_, TMsgDlgType::mtError, mbOK, this);
        return false;
    }
    // The selected root is the open budget, whose name the main window keeps from its row.
    main_.State().BudgetName = name;
    main_.State().BudgetDescript = descript;
    return true;
}

void TfRename::SetInputsEnabled(bool enabled) {
    // Disabled while OK writes so no further input or second OK reaches the dialog; enabled again
    // only when the writing failed.
    for (QWidget* control : std::initializer_list<QWidget*>{ComboBoxExFImage, EditName,
                                                            EditDescript, BitBtnOK, BtnExit})
        control->setEnabled(enabled);
}

void TfRename::accept() {
    SetInputsEnabled(false);
    // Lets the disabled state show before the writing starts.
    LetMessagesRun();

    TShellServices& shell = ShellServices();
    bool applied = true;
    const auto rename = [&] {
        // An object is renamed through a transaction applied by ApplyTreeChange; a budget has no
        // transaction and is renamed in the budget list.
        if (shell.State().TypeObject != otBudget) {
            applied = ApplyTreeChange([this] { return WriteRenTransaction(); });
            return;
        }
        const std::string folder = shell.BudgetPath();
        // The result is not checked here: the tree is rebuilt and the budget reselected by its
        // folder either way, and applied stays true.
        RenameBudget(folder);
        shell.RebuildTree();
        shell.SelectBudget(folder);
    };
    // A name that could not be written (the failure was shown) stays in the open dialog as
    // typed, for OK again once the cause is gone.
    if (!RunShowingError(rename, this)) {
        SetInputsEnabled(true);
        return InputChanged();
    }
    // When ApplyTreeChange reports that nothing was applied, the dialog closes as cancelled.
    if (!applied) return TDialogBase::reject();
    // The main window's frame header is refreshed so it shows the new name before focus goes back
    // to the tree.
    main_.RefreshFrameHeader();
    main_.TreeViewMain->setFocus();
    TDialogBase::accept();
}
