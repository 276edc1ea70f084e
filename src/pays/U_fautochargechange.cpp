// The auto-charge editor: adds one automatic charge to the auto-charge list dialog's list or
// changes the charge of its current row, in memory.
#include "pays/U_fautochargechange.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTextEdit>
#include <cmath>

#include "algorithms/U_fcalculation.h"
#include "algorithms/Uq519algtextformat.h"
#include "algorithms/Uq519arithmeticslf.h"
#include "algorithms/ValueFields.h"
#include "pays/Formschedule.h"
#include "pays/U_fautocharges.h"
#include "platform/Dates.h"
#include "platform/EventLoop.h"
#include "platform/Text.h"
#include "schema/SchemaNames.h"
#include "shell/DateField.h"
#include "shell/FrameWidgets.h"
#include "shell/ObjectIndex.h"
#include "shell/ShellServices.h"
#include "shell/Ulanguage_widgets.h"
#include "store/FieldRules.h"
#include "store/FieldRules_widgets.h"

namespace {

// Help topic of the dialog's help button.
constexpr int kHelpTopic = 2511;
// Holds the texts of both modes: FormShow reads section AutoChargeAppend or AutoChargeEdit.
const char kFile[] = "AutoCharges.lng";
// End date proposed for a new charge; while the charge is not restricted the end field is
// disabled, though FillCharge stores its date all the same.
constexpr TDateTime kNoEnd = 76721;  // 19 January 2110
// Colour of the combo's item 0, the passive one; item 1 takes kActiveColor.
const QColor kPassiveColor(128, 128, 0);
const QColor kActiveColor(0, 128, 0);

}  // namespace

// The list dialog is both parent and the referenced list: FormShow reads its charges and current
// row, and OK writes into its Charges and FirstChangedDate and refreshes it.
TfAutoChargeChange::TfAutoChargeChange(TfAutoCharges& list)
    : TDialogBase("TfAutoChargeChange", &list, Qt::Tool), list_(list) {
    setAttribute(Qt::WA_DeleteOnClose);
    BuildControls();
}

void TfAutoChargeChange::BuildControls() {
    // 640 by 420, wider where the fields need it.
    resize(640, 420);
    QLabel* header = NewHeaderLabel(this);
    LabelFor = Named<QLabel>(this, "LabelFor");
    SetTextKey(*LabelFor, "");
    auto* labelName = Named<QLabel>(this, "LabelName");
    EditName = Named<QLineEdit>(this, "EditName");
    // Name and description take the rules of the Name and Descript fields of the PayAutoCharges
    // table.
    ApplyFieldRule(*EditName, FieldRule(tbl::PayAutoCharges, fld::Name));
    auto* labelDescript = Named<QLabel>(this, "LabelDescript");
    EditDescript = Named<QLineEdit>(this, "EditDescript");
    ApplyFieldRule(*EditDescript, FieldRule(tbl::PayAutoCharges, fld::Descript));
    // A long name shows whole, and a description as long under it.
    EditName->setMinimumWidth(FieldWidth(*EditName, CharactersWidth(*EditName, kWholeNameLength)));
    auto* labelBegin = Named<QLabel>(this, "LabelDateBegin");
    DTPickerDateBegin = Named<TDateField>(this, "DTPickerDateBegin");
    auto* labelEnd = Named<QLabel>(this, "LabelDateEnd");
    DTPickerDateEnd = Named<TDateField>(this, "DTPickerDateEnd");
    CheckBoxNotRestrict = Named<QCheckBox>(this, "CheckBoxNotRestrict");
    SetTextKey(*CheckBoxNotRestrict, "NotRestrict");
    // The algorithm button shows the algorithm's name and glyph; a click opens the editor.
    const TValueControls value =
        NewValueControls(*this, "EditConstValue", TValueKinds::ConstantOrAlgorithm,
                         [this] { return StrValIncorrect; });
    QLabel* labelType = value.LabelChoiceType;
    RadioButtonTypeConst = value.TypeConst;
    RadioButtonTypeAlg = value.TypeAlg;
    EditConstValue = value.Field;
    BitBtnCalc = value.Calc;
    BitBtnAlg = value.Alg;
    LabelValue = Named<QLabel>(this, "LabelValue");
    SetTextKey(*LabelValue, "");
    auto* labelSchedule = Named<QLabel>(this, "LabelSchedule");
    RichEditSchedule = Named<QTextEdit>(this, "RichEditSchedule");
    RichEditSchedule->setReadOnly(true);
    // Two lines; four where the calendar is not the Gregorian one, whose text of a by-month
    // schedule says where in the user's months it falls due (ShowSchedule).
    RichEditSchedule->setFixedHeight(
        DateCalendar().isGregorian() ? 48 : 48 + 2 * RichEditSchedule->fontMetrics().lineSpacing());
    // The "..." button opens the schedule editor through ButtonScheduleClick.
    ButtonSchedule = Named<QPushButton>(this, "ButtonSchedule", QStringLiteral("..."));
    SetTextKey(*ButtonSchedule, "");
    ButtonSchedule->setFixedWidth(28);
    auto* labelActivity = Named<QLabel>(this, "LabelActivity");
    ComboBoxActivity = Named<QComboBox>(this, "ComboBoxActivity");
    MemoDescript = Named<QPlainTextEdit>(this, "MemoDescript");
    MemoDescript->setReadOnly(true);
    MemoDescript->setStyleSheet(QStringLiteral("background: palette(button); color: #505050"));
    // The description keeps lines of a few words beside the wide fields.
    MemoDescript->setMinimumWidth(CharactersWidth(*MemoDescript, 30));
    NewHelpButton(kHelpTopic);

    // The schedule text takes the row's width, and the button stays at its top.
    auto* schedule = new QHBoxLayout;
    schedule->addWidget(RichEditSchedule, 1);
    schedule->addWidget(ButtonSchedule, 0, Qt::AlignTop);

    // Labels stand in column 0 and fields in columns 1 and 2; the not-restricted box shares the
    // end date's row, and the two type buttons share one row.
    auto* grid = new QGridLayout;
    int row = 0;
    grid->addWidget(labelName, row, 0);
    grid->addWidget(EditName, row++, 1, 1, 2);
    grid->addWidget(labelDescript, row, 0);
    grid->addWidget(EditDescript, row++, 1, 1, 2);
    grid->addWidget(labelBegin, row, 0);
    grid->addWidget(DTPickerDateBegin, row++, 1);
    grid->addWidget(labelEnd, row, 0);
    grid->addWidget(DTPickerDateEnd, row, 1);
    grid->addWidget(CheckBoxNotRestrict, row++, 2);
    grid->addWidget(labelType, row, 0);
    grid->addWidget(RadioButtonTypeConst, row, 1);
    grid->addWidget(RadioButtonTypeAlg, row++, 2);
    grid->addWidget(LabelValue, row, 0);
    grid->addLayout(value.Row, row++, 1, 1, 2);
    grid->addWidget(labelSchedule, row, 0, Qt::AlignTop);
    grid->addLayout(schedule, row++, 1, 1, 2);
    grid->addWidget(labelActivity, row, 0);
    grid->addWidget(ComboBoxActivity, row++, 1);
    // The stretch below the last row keeps the rows together at the top.
    grid->setRowStretch(row, 1);

    LayOutBesideMemo(*header, grid, 2, *MemoDescript, [this] { BitBtnOKClick(); }, LabelFor);
    // Disabled until a change; FormShow sets its final state at its end.
    BitBtnOK->setEnabled(false);

    // Every edit goes through Changed, with no flag for FormShow's own filling, so the filling
    // enables OK; that is why FormShow sets OK's state last.
    connect(EditName, &QLineEdit::textChanged, this, &TfAutoChargeChange::Changed);
    connect(EditDescript, &QLineEdit::textChanged, this, &TfAutoChargeChange::Changed);
    connect(DTPickerDateBegin, &TDateField::dateChanged, this,
            &TfAutoChargeChange::DTPickerDateChange);
    connect(DTPickerDateEnd, &TDateField::dateChanged, this,
            &TfAutoChargeChange::DTPickerDateChange);
    // An unrestricted charge has no end to edit; a restricted one enables the end date.
    connect(CheckBoxNotRestrict, &QCheckBox::toggled, this, [this](bool notRestricted) {
        DTPickerDateEnd->setEnabled(!notRestricted);
        Changed();
    });
    // clicked, not toggled: FormShow's setChecked emits no clicked, so only the user's choice
    // switches the value controls and can replace the algorithm.
    connect(RadioButtonTypeConst, &QRadioButton::clicked, this, [this] {
        RadioButtonTypeConstClick();
        Changed();
    });
    connect(RadioButtonTypeAlg, &QRadioButton::clicked, this, [this] {
        RadioButtonTypeAlgClick();
        Changed();
    });
    connect(EditConstValue, &QLineEdit::textChanged, this, &TfAutoChargeChange::Changed);
    connect(BitBtnCalc, &QPushButton::clicked, this,
            [this] { CalculateIntoField(*EditConstValue, StrValIncorrect, this); });
    connect(BitBtnAlg, &QPushButton::clicked, this, &TfAutoChargeChange::BitBtnAlgClick);
    connect(ButtonSchedule, &QPushButton::clicked, this, &TfAutoChargeChange::ButtonScheduleClick);
    // activated is sent only for the user's choice, not for FormShow's setCurrentIndex, which
    // therefore calls ShowActivityColor itself.
    connect(ComboBoxActivity, &QComboBox::activated, this, [this] {
        ShowActivityColor();
        Changed();
    });
}

// The passive item in olive, the active one in green, in the list and in the box.
void TfAutoChargeChange::ShowActivityColor() {
    QPalette palette = ComboBoxActivity->palette();
    // Index 1 is the active item, as in FormShow and FillCharge.
    const QColor color = ComboBoxActivity->currentIndex() == 1 ? kActiveColor : kPassiveColor;
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::Text, color);
    ComboBoxActivity->setPalette(palette);
}

void TfAutoChargeChange::Changed() {
    BitBtnOK->setEnabled(true);
}

void TfAutoChargeChange::BitBtnAlgClick() {
    // The editor's trial date is the whole day of the charge's beginning. The algorithm changes
    // only when the user confirms it there: leaving the editor otherwise changes nothing.
    const bool stored =
        EditAlgorithm(this, Algorithm, std::trunc(FromQDate(DTPickerDateBegin->date())));
    // AlgRenamed records whether the editor left a name other than the one shown before; while it
    // is true, date changes and a switch to algorithm keep the algorithm and its name.
    AlgRenamed = Algorithm.Name != AlgName;
    AlgName = Algorithm.Name;
    ShowAlgorithm();
    if (stored) Changed();
}

// Each "[name]" in the language text StrNameAlg becomes the charge name as typed: with "[name]
// value" and the name "Rent" the result is "Rent value".
std::string TfAutoChargeChange::DerivedAlgName() const {
    return ReplaceAllText(StrNameAlg, "[name]", ToStdString(EditName->text()));
}

// A fresh algorithm for the pay: ID 0, valid, parented to IDPay, result variable 1, with the
// derived name; broughtAlgorithm_ false lets later date changes derive its name again.
void TfAutoChargeChange::SetDefaultAlgorithm() {
    Algorithm = Algorithm01{};
    Algorithm.ID = 0;
    Algorithm.Valid = true;
    Algorithm.IDParent = IDPay;
    Algorithm.VarOfResult = 1;
    AlgName = DerivedAlgName();
    Algorithm.Name = AlgName;
    broughtAlgorithm_ = false;
    ShowAlgorithm();
}

void TfAutoChargeChange::ShowAlgorithm() {
    // The button shows the kept name and whether the algorithm is valid.
    ShowAlgorithmButton(*BitBtnAlg, AlgName, Algorithm.Valid);
}

void TfAutoChargeChange::ShowSchedule() {
    // Under a calendar that is not the Gregorian one, a by-month schedule also says that its
    // months are Gregorian ones and where in the user's months it falls due from the beginning.
    const std::string gregorian =
        GregorianMonthsText(Schedule, FromQDate(DTPickerDateBegin->date()));
    // The Gregorian text, where there is one, follows the schedule's description on a line of its
    // own; it depends on the beginning date, so each date change shows the schedule again.
    RichEditSchedule->setPlainText(
        ToQString(DescribeSchedule(Schedule) + (gregorian.empty() ? "" : "\n" + gregorian)));
}

void TfAutoChargeChange::FormShow() {
    // 'A' reads the append texts; any other mode reads the edit ones.
    const std::string section = Mode == 'A' ? "AutoChargeAppend" : "AutoChargeEdit";
    const TLangFile texts = ReadTexts(kFile, section);
    // A missing key reads as empty.
    const auto text = [&](const char* key) { return texts.Read(section, key, ""); };
    StrValueConst = text("StrValueConst");
    StrValueAlg = text("StrValueAlg");
    StrNameAlg = text("StrNameAlg");
    StrValIncorrect = text("StrValIncorrect");
    StrCharge = text("StrCharge");
    const TShellServices& shell = ShellServices();
    // The caption names the pay in quotes, looked up by IDPay in the object index of the budget
    // path.
    LabelFor->setText(ToQString(text("LabelFor") + "'" +
                                shell.Index().GetObjectName(IDPay, shell.BudgetPath()) + "'"));
    ComboBoxActivity->clear();
    ComboBoxActivity->addItem(ToQString(text("StrPassive")));
    ComboBoxActivity->addItem(ToQString(text("StrActive")));
    // Each item shows in its colour in the open list; ShowActivityColor colours the closed box.
    ComboBoxActivity->setItemData(0, kPassiveColor, Qt::ForegroundRole);
    ComboBoxActivity->setItemData(1, kActiveColor, Qt::ForegroundRole);
    LoadDescription(shell.LangPath() + "AutoChargeEditTxt01.lng", *MemoDescript);

    // The list's shown row as an index into Charges; negative when the row has no charge.
    const int index = ShownIndex(list_.Charges, list_.Row());
    // Editing needs a charge under the row; without one the dialog falls back to adding and sets
    // Mode to 'A', so that the OK state and BitBtnOKClick treat it as an addition.
    if (Mode == 'E' && index >= 0) {
        const AutoChargeInfo& charge = list_.Charges[static_cast<size_t>(index)];
        EditName->setText(ToQString(charge.Name));
        EditDescript->setText(ToQString(charge.Descript));
        DTPickerDateBegin->setDate(ToQDate(charge.DateBegin));
        // The old beginning's whole day, so OK's earliest changed date also covers a beginning
        // moved later: moved from day 100 to 120, the earliest stays 100.
        OldDateBegin = std::trunc(charge.DateBegin);
        DTPickerDateEnd->setDate(ToQDate(charge.DateEnd));
        CheckBoxNotRestrict->setChecked(!charge.Restricted);
        (charge.ItemType == 'A' ? RadioButtonTypeAlg : RadioButtonTypeConst)->setChecked(true);
        // An algorithm charge shows "0" in the hidden constant field.
        EditConstValue->setText(charge.ItemType == 'A' ? QStringLiteral("0")
                                                        : ToQString(charge.ConstValue));
        // The type the charge came with; RadioButtonTypeAlgClick leaves the algorithm as it is
        // where this is 'A'.
        InitialType = charge.ItemType;
        if (charge.ItemType == 'A') {
            // broughtAlgorithm_ keeps the brought algorithm's name from following date changes.
            Algorithm = charge.Algorithm;
            broughtAlgorithm_ = true;
        }
        AlgName = Algorithm.Name;
        ShowAlgorithm();
        Schedule = charge.Schedule;
        ComboBoxActivity->setCurrentIndex(charge.Active ? 1 : 0);
    } else {
        Mode = 'A';
        // The proposed name numbers the new charge after the list's: with three charges it ends in
        // " 4".
        EditName->setText(ToQString(StrCharge + " " + std::to_string(list_.Charges.size() + 1)));
        DTPickerDateBegin->setDate(ToQDate(Today()));
        DTPickerDateEnd->setDate(ToQDate(kNoEnd));
        CheckBoxNotRestrict->setChecked(true);
        RadioButtonTypeConst->setChecked(true);
        EditConstValue->setText(QStringLiteral("0"));
        InitialType = 'C';
        SetDefaultAlgorithm();
        SetDefaultSchedule(Schedule);
        ComboBoxActivity->setCurrentIndex(0);
    }
    // Set here as well, since toggled is not emitted where setChecked leaves the box as it was.
    DTPickerDateEnd->setEnabled(!CheckBoxNotRestrict->isChecked());
    // The algorithm layout is set directly instead of through RadioButtonTypeAlgClick, which could
    // replace the algorithm with a default.
    if (RadioButtonTypeAlg->isChecked()) {
        LabelValue->setText(ToQString(StrValueAlg));
        BitBtnAlg->show();
        EditConstValue->hide();
        BitBtnCalc->hide();
    } else {
        RadioButtonTypeConstClick();
    }
    ShowSchedule();
    ShowActivityColor();
    // A proposed charge can be taken unchanged; a charge being changed needs a change first.
    BitBtnOK->setEnabled(Mode == 'A');
}

void TfAutoChargeChange::RadioButtonTypeConstClick() {
    LabelValue->setText(ToQString(StrValueConst));
    BitBtnAlg->hide();
    EditConstValue->show();
    BitBtnCalc->show();
}

void TfAutoChargeChange::RadioButtonTypeAlgClick() {
    LabelValue->setText(ToQString(StrValueAlg));
    BitBtnAlg->show();
    EditConstValue->hide();
    BitBtnCalc->hide();
    // Switching to an algorithm proposes a fresh default unless the charge came as one or the user
    // renamed the algorithm.
    if (InitialType != 'A' && !AlgRenamed) SetDefaultAlgorithm();
}

// The name derived again follows the dates while the user kept it; an algorithm the edited
// charge brought keeps its own name. The schedule's days follow the beginning.
void TfAutoChargeChange::DTPickerDateChange() {
    // The schedule's text depends on the beginning date.
    ShowSchedule();
    // Both date fields land here; the name is derived from EditName, so it also takes a charge
    // name typed since the last derivation.
    if (!AlgRenamed && !broughtAlgorithm_) {
        AlgName = DerivedAlgName();
        Algorithm.Name = AlgName;
        ShowAlgorithm();
    }
    Changed();
}

void TfAutoChargeChange::ButtonScheduleClick() {
    // EditSchedule works on Schedule with the charge's name, beginning and mode; the text is shown
    // again either way, and only a confirmed edit counts as a change.
    const bool confirmed = EditSchedule(this, ToStdString(EditName->text()),
                                        FromQDate(DTPickerDateBegin->date()), Mode, Schedule);
    ShowSchedule();
    if (confirmed) Changed();
}

void TfAutoChargeChange::SetInputsEnabled(bool enabled) {
    // OK and Exit are included, so nothing can be changed, confirmed twice or closed while
    // messages run.
    for (QWidget* input :
         {static_cast<QWidget*>(EditName), static_cast<QWidget*>(EditDescript),
          static_cast<QWidget*>(DTPickerDateBegin), static_cast<QWidget*>(DTPickerDateEnd),
          static_cast<QWidget*>(CheckBoxNotRestrict), static_cast<QWidget*>(RadioButtonTypeConst),
          static_cast<QWidget*>(RadioButtonTypeAlg), static_cast<QWidget*>(BitBtnAlg),
          static_cast<QWidget*>(EditConstValue), static_cast<QWidget*>(BitBtnCalc),
          static_cast<QWidget*>(ButtonSchedule), static_cast<QWidget*>(ComboBoxActivity),
          static_cast<QWidget*>(BitBtnOK), static_cast<QWidget*>(BtnExit)})
        input->setEnabled(enabled);
}

// Copies every input into the charge; added tells a new charge from the one under the row.
void TfAutoChargeChange::FillCharge(AutoChargeInfo& charge, bool added) const {
    charge.Name = ToStdString(EditName->text());
    charge.Descript = ToStdString(EditDescript->text());
    charge.DateBegin = FromQDate(DTPickerDateBegin->date());
    charge.Restricted = !CheckBoxNotRestrict->isChecked();
    // The end date is stored whatever Restricted says.
    charge.DateEnd = FromQDate(DTPickerDateEnd->date());
    charge.Active = ComboBoxActivity->currentIndex() == 1;
    charge.ItemType = RadioButtonTypeConst->isChecked() ? 'C' : 'A';
    // A constant is stored normalized; a new algorithm charge gets an empty constant, while a
    // changed one keeps its old text.
    if (charge.ItemType == 'C')
        charge.ConstValue = NormalizeNumberText(ToStdString(EditConstValue->text()));
    else if (added)
        charge.ConstValue.clear();
    // Algorithm is copied only for an algorithm charge; a charge changed to a constant keeps the
    // one it had.
    if (charge.ItemType == 'A') charge.Algorithm = Algorithm;
    charge.Schedule = Schedule;
    // 'a' marks an added charge, 'e' a changed one.
    charge.State = added ? 'a' : 'e';
}

void TfAutoChargeChange::BitBtnOKClick() {
    // OK itself goes first, so that a second click while the messages run changes nothing.
    if (!BitBtnOK->isEnabled()) return;
    SetInputsEnabled(false);
    LetMessagesRun();
    // Only a constant value is checked; an algorithm charge goes on without a check.
    if (RadioButtonTypeConst->isChecked() &&
        !TakeNumberField(*EditConstValue, StrValIncorrect, this)) {
        SetInputsEnabled(true);
        EditConstValue->setFocus();
        return;
    }
    // The earliest day touched starts at the new beginning, without its time.
    TDateTime earliest = std::trunc(FromQDate(DTPickerDateBegin->date()));
    const int index = ShownIndex(list_.Charges, list_.Row());
    // The index is looked up again with the list's row as it is now.
    if (Mode == 'E' && index >= 0) {
        FillCharge(list_.Charges[static_cast<size_t>(index)], false);
        earliest = std::min(earliest, OldDateBegin);
    } else {
        AutoChargeInfo charge;
        FillCharge(charge, true);
        list_.Charges.push_back(std::move(charge));
    }
    // FirstChangedDate only moves earlier: a stored 150 and an earliest of 100 give 100, while a
    // stored 90 stays 90.
    list_.FirstChangedDate = std::min(list_.FirstChangedDate, earliest);
    // ShowCharges shows the list anew; the row is read before and set after it so the same row
    // stays current.
    const int row = list_.Row();
    list_.ShowCharges();
    list_.SetRow(row);
    // The change lives only in the list's Charges; the dialog closes and deletes itself.
    accept();
}
