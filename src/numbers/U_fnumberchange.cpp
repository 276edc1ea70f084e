// The number value dialog: adds a dated item to the number in the number frame, or changes the
// item of the frame's selected row, in the frame's list in memory.
#include "numbers/U_fnumberchange.h"

#include <QCalendarWidget>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "algorithms/U_fcalculation.h"
#include "algorithms/Uq519arithmeticslf.h"
#include "algorithms/ValueFields.h"
#include "numbers/U_frnumber.h"
#include "platform/EventLoop.h"
#include "platform/Text.h"
#include "schema/SchemaNames.h"
#include "shell/DateField.h"
#include "shell/MessageDlg.h"
#include "shell/ShellServices.h"
#include "shell/Ulanguage.h"
#include "shell/Ulanguage_widgets.h"
#include "store/FieldRules.h"
#include "store/FieldRules_widgets.h"

namespace {

// Only passed to NewHelpButton in BuildControls.
constexpr int kHelpTopic = 2410;
// FormShow reads its texts from this file, in section NumberChoiceAppend for Mode 'A' and
// NumberChoiceEdit otherwise.
const char kFile[] = "Number.lng";
const char kDescriptionFile[] = "NumberChoiceTxt01.lng";

}  // namespace

TfNumberChange::TfNumberChange(TfrNumber& frame)
    : TDialogBase("TfNumberChange", &frame, Qt::Tool), frame_(frame) {
    // Qt deletes the dialog once it closes, so nothing may use the dialog after accept(). The
    // dialog holds frame_ by reference, so the frame must outlive it.
    setAttribute(Qt::WA_DeleteOnClose);
    BuildControls();
}

// Builds and connects the controls only. Their texts come later from FormShow. The check lambda
// given to NewValueControls reads StrValIncorrect when it runs, so it sees the text that FormShow
// loads.
void TfNumberChange::BuildControls() {
    setMinimumSize(450, 337);
    QLabel* header = NewHeaderLabel(this);
    LabelDateBegin = Named<QLabel>(this, "LabelDateBegin");
    SetTextKey(*LabelDateBegin, "DateBegin");
    DateTimePicker1 = Named<TDateField>(this, "DateTimePicker1");
    // The algorithm button shows the algorithm's name and glyph; a click opens the editor.
    const TValueControls value =
        NewValueControls(*this, "EditConstValue", TValueKinds::ConstantOrAlgorithm,
                         [this] { return StrValIncorrect; });
    LabelChoiceType = value.LabelChoiceType;
    RadioButtonTypeConst = value.TypeConst;
    RadioButtonTypeAlg = value.TypeAlg;
    EditConstValue = value.Field;
    BitBtnCalc = value.Calc;
    BitBtnAlg = value.Alg;
    LabelValue = Named<QLabel>(this, "LabelValue");
    // RadioButtonTypeConstClick and RadioButtonTypeAlgClick replace this text with StrValueConst
    // or StrValueAlg.
    SetTextKey(*LabelValue, "");
    LabelDescript = Named<QLabel>(this, "LabelDescript");
    EditDescript = Named<QLineEdit>(this, "EditDescript");
    ApplyFieldRule(*EditDescript, FieldRule(tbl::Numbers, fld::Descript));
    MemoDescript = Named<QPlainTextEdit>(this, "MemoDescript");
    MemoDescript->setReadOnly(true);
    MemoDescript->setStyleSheet(QStringLiteral("background: palette(button); color: #505050"));
    NewHelpButton(kHelpTopic);

    auto* inputs = new QVBoxLayout;
    inputs->addWidget(LabelDateBegin);
    inputs->addWidget(DateTimePicker1);
    inputs->addSpacing(6);
    inputs->addWidget(LabelChoiceType);
    inputs->addWidget(RadioButtonTypeConst);
    inputs->addWidget(RadioButtonTypeAlg);
    inputs->addSpacing(6);
    inputs->addWidget(LabelValue);
    inputs->addLayout(value.Row);
    inputs->addSpacing(6);
    inputs->addWidget(LabelDescript);
    inputs->addWidget(EditDescript);
    inputs->addStretch();

    // The inputs take two thirds of the width, so that a description of a few words fits
    // its field and the column keeps its width when the algorithm button replaces the value.
    LayOutBesideMemo(*header, inputs, 2, *MemoDescript, [this] { BitBtnOKClick(); });

    // The handlers hang on clicked, which setChecked does not emit. FormShow therefore calls the
    // click handlers itself, and Changed runs only on the user's clicks.
    connect(RadioButtonTypeConst, &QRadioButton::clicked, this, [this] {
        RadioButtonTypeConstClick();
        Changed();
    });
    connect(RadioButtonTypeAlg, &QRadioButton::clicked, this, [this] {
        RadioButtonTypeAlgClick();
        Changed();
    });
    // setDate in FormShow emits dateChanged too. Changed ignores that because filling_ is set
    // then.
    connect(DateTimePicker1, &TDateField::dateChanged, this, &TfNumberChange::Changed);
    connect(DateTimePicker1->calendarWidget(), &QCalendarWidget::clicked, this,
            &TfNumberChange::DateTimePicker1CloseUp);
    connect(EditConstValue, &QLineEdit::textChanged, this, &TfNumberChange::Changed);
    connect(EditDescript, &QLineEdit::textChanged, this, &TfNumberChange::Changed);
    connect(BitBtnCalc, &QPushButton::clicked, this, &TfNumberChange::BitBtnCalcClick);
    connect(BitBtnAlg, &QPushButton::clicked, this, &TfNumberChange::BitBtnAlgClick);
}

// Until the user changes something after FormShow, OK stays disabled.
void TfNumberChange::Changed() {
    if (!filling_) BitBtnOK->setEnabled(true);
}

// Fills the controls for a new item (Mode 'A') or for the frame's selected live item. When no item
// is selected in edit mode, the controls keep what they held.
void TfNumberChange::FormShow() {
    filling_ = true;
    const std::string section = Mode == 'A' ? "NumberChoiceAppend" : "NumberChoiceEdit";
    const TLangFile texts = ReadTexts(kFile, section);
    StrValueConst = texts.Read(section, "StrValueConst", "");
    StrValueAlg = texts.Read(section, "StrValueAlg", "");
    StrNameAlg = texts.Read(section, "StrNameAlg", "");
    StrItemExist = texts.Read(section, "StrItemExist", "");
    StrValIncorrect = texts.Read(section, "StrValIncorrect", "");
    LoadDescription(ShellServices().LangPath() + kDescriptionFile, *MemoDescript);

    if (Mode == 'A') {
        DateTimePicker1->setDate(ToQDate(Today()));
        // FillItem later lowers FirstDate to the picked day. For example, on day D a pick of D-3
        // leaves D-3, while a pick of D+5 leaves D+1.
        FirstDate = Today() + 1;
        RadioButtonTypeConst->setChecked(true);
        RadioButtonTypeConstClick();
        EditConstValue->setText(QStringLiteral("0"));
        // The texts and the date must be set before this, since DefaultAlgName reads StrNameAlg
        // and the picker's date.
        AlgName = DefaultAlgName();
        // With kind 'C', a later click on the algorithm radio button starts a fresh algorithm.
        ItemKind = 'C';
        InitAlgorithm();
        Algorithm.Name = AlgName;
        ShowAlgorithmButton();
    } else if (const int index = SelectedItem(); index >= 0) {
        const NumberItemInfo& item = frame_.Items[static_cast<size_t>(index)];
        DateTimePicker1->setDate(ToQDate(item.DateBegin));
        FirstDate = item.DateBegin;
        ItemKind = item.ItemType;
        (item.ItemType == 'C' ? RadioButtonTypeConst : RadioButtonTypeAlg)->setChecked(true);
        if (item.ItemType == 'C')
            RadioButtonTypeConstClick();
        else
            RadioButtonTypeAlgClick();
        EditConstValue->setText(ToQString(item.ConstValue));
        EditDescript->setText(ToQString(item.Descript));
        // Only an algorithm item brings its algorithm. For a constant item, Algorithm keeps what
        // the dialog held.
        if (item.ItemType == 'A') SetAlgorithm(item.Algorithm01);
        AlgName = Algorithm.Name;
        ShowAlgorithmButton();
    }
    filling_ = false;
    // This comes after filling_ is cleared, so the dialog opens with OK disabled whatever the
    // fills emitted.
    BitBtnOK->setEnabled(false);
}

// Starts a new algorithm for object IDObject with ID 0, marked valid, with VarOfResult 1 and every
// other field at its default.
void TfNumberChange::InitAlgorithm() {
    Algorithm = Algorithm01{};
    Algorithm.ID = 0;
    Algorithm.Valid = true;
    Algorithm.IDParent = IDObject;
    Algorithm.VarOfResult = 1;
}

void TfNumberChange::SetAlgorithm(const Algorithm01& algorithm) {
    Algorithm = algorithm;
}

void TfNumberChange::ShowAlgorithmButton() {
    ::ShowAlgorithmButton(*BitBtnAlg, AlgName, Algorithm.Valid);
}

// Copies StrNameAlg and replaces each "[name]" with NameObject and each "[date]" with the picked
// date as DateToStr writes it. For example, "[name] [date]" with NameObject "Rent" gives "Rent "
// followed by the date.
std::string TfNumberChange::DefaultAlgName() const {
    const std::string date = DateToStr(FromQDate(DateTimePicker1->date()));
    std::string name;
    for (size_t at = 0; at < StrNameAlg.size();) {
        if (StrNameAlg.compare(at, 6, "[name]") == 0) {
            name += NameObject;
            at += 6;
        } else if (StrNameAlg.compare(at, 6, "[date]") == 0) {
            name += date;
            at += 6;
        } else {
            name += StrNameAlg[at++];
        }
    }
    return name;
}

bool TfNumberChange::HasItemOnDay(TDateTime date) const {
    return ItemOnDay(date) >= 0;
}

// Gives the index in frame_.Items of the first live item that begins on the same day, or -1.
// DayNumber makes the time of day irrelevant.
int TfNumberChange::ItemOnDay(TDateTime date) const {
    const long day = DayNumber(date);
    for (size_t i = 0; i < frame_.Items.size(); ++i)
        if (frame_.Items[i].IsLive() && DayNumber(frame_.Items[i].DateBegin) == day)
            return static_cast<int>(i);
    return -1;
}

// Row r of the frame is the r-th live item, counting from 1, and dead items are skipped. For
// example, with items live, dead, live and Row() 2, wanted is 1 and the result is index 2. Row() 0
// gives -1.
int TfNumberChange::SelectedItem() const {
    int live = -1;
    const int wanted = frame_.Row() - 1;
    if (wanted < 0) return -1;
    for (size_t i = 0; i < frame_.Items.size(); ++i)
        if (frame_.Items[i].IsLive() && ++live == wanted) return static_cast<int>(i);
    return -1;
}

void TfNumberChange::RadioButtonTypeConstClick() {
    LabelValue->setText(ToQString(StrValueConst));
    BitBtnAlg->hide();
    EditConstValue->show();
    BitBtnCalc->show();
}

void TfNumberChange::RadioButtonTypeAlgClick() {
    LabelValue->setText(ToQString(StrValueAlg));
    BitBtnAlg->show();
    EditConstValue->hide();
    BitBtnCalc->hide();
    // A new algorithm with the default name replaces the dialog's algorithm only when the item was
    // not already an algorithm and the user has not renamed it in the editor.
    if (ItemKind != 'A' && !NameChanged) {
        InitAlgorithm();
        AlgName = DefaultAlgName();
        Algorithm.Name = AlgName;
        ShowAlgorithmButton();
    }
}

// Runs when a day is clicked in the calendar. It renames the algorithm for the new day unless the
// user renamed it. In append mode it warns when a live item already starts that day, and
// BitBtnOKClick asks again.
void TfNumberChange::DateTimePicker1CloseUp() {
    if (!NameChanged) {
        AlgName = DefaultAlgName();
        ShowAlgorithmButton();
    }
    if (Mode == 'A' && HasItemOnDay(PickedDay()))
        MessageDlg(StrItemExist, TMsgDlgType::mtWarning, mbOK, this);
}

void TfNumberChange::BitBtnCalcClick() {
    CalculateIntoField(*EditConstValue, StrValIncorrect, this);
}

// NameChanged is recomputed on every run of the editor: it is true only if that run changed the
// name.
void TfNumberChange::BitBtnAlgClick() {
    // The editor changes the dialog's algorithm in place, and only on its OK.
    if (EditAlgorithm(this, Algorithm, PickedDay())) Changed();
    NameChanged = AlgName != Algorithm.Name;
    AlgName = Algorithm.Name;
    ShowAlgorithmButton();
}

// BitBtnOKClick disables the inputs while pending events run and its checks and questions are
// open. Every path that keeps the dialog open enables them again.
void TfNumberChange::SetInputsEnabled(bool enabled) {
    for (QWidget* input :
         {static_cast<QWidget*>(DateTimePicker1), static_cast<QWidget*>(RadioButtonTypeConst),
          static_cast<QWidget*>(RadioButtonTypeAlg), static_cast<QWidget*>(BitBtnAlg),
          static_cast<QWidget*>(EditConstValue), static_cast<QWidget*>(BitBtnCalc),
          static_cast<QWidget*>(EditDescript)})
        input->setEnabled(enabled);
}

TDateTime TfNumberChange::PickedDay() const {
    return FromQDate(DateTimePicker1->date());
}

// The item's kind follows the radio button. An algorithm item gets a copy of the dialog's
// algorithm and is evaluated by EvaluateAlgorithmItem. A constant item gets the normalized number
// text. The state letter comes from the caller: 'a' from AddItem, 'e' from EditItem.
void TfNumberChange::FillItem(NumberItemInfo& item, char state) {
    item.DateBegin = PickedDay();
    FirstDate = std::min(FirstDate, item.DateBegin);
    item.ItemType = RadioButtonTypeConst->isChecked() ? 'C' : 'A';
    if (item.ItemType == 'A') {
        item.Algorithm01 = Algorithm;
        EvaluateAlgorithmItem(item, NameObject);
    } else {
        item.ConstValue = NormalizeNumberText(ToStdString(EditConstValue->text()));
    }
    item.Descript = ToStdString(EditDescript->text());
    item.State = state;
}

// After the frame redraws its chronology, the row of the new item's day is selected.
void TfNumberChange::AddItem() {
    NumberItemInfo item;
    FillItem(item, 'a');
    frame_.Items.push_back(std::move(item));
    frame_.ShowChronology();
    frame_.SelectDateRow(PickedDay());
}

void TfNumberChange::EditItem(int index) {
    // SelectedItem gives -1 when no live row is selected, and the edit then becomes an addition.
    if (index < 0) {
        AddItem();
        return;
    }
    // A constant keeps the algorithm the item had; FillItem replaces it for an algorithm.
    FillItem(frame_.Items[static_cast<size_t>(index)], 'e');
    frame_.ShowChronology();
    frame_.SelectDateRow(PickedDay());
}

void TfNumberChange::BitBtnOKClick() {
    SetInputsEnabled(false);
    LetMessagesRun();
    if (RadioButtonTypeConst->isChecked() &&
        !TakeNumberField(*EditConstValue, StrValIncorrect, this)) {
        SetInputsEnabled(true);
        EditConstValue->setFocus();
        return;
    }
    // In append mode a day that already has a live item is edited in place with state 'e' rather
    // than given a second item. ItemOnDay and the check in CheckSetReferences both keep one item
    // per day.
    if (Mode == 'A') {
        const int sameDay = ItemOnDay(PickedDay());
        if (sameDay >= 0) {
            // Yes replaces the live item of that day; any other answer keeps the dialog open.
            if (MessageDlg(StrItemExist, TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel,
                           this) != mrYes) {
                SetInputsEnabled(true);
                return;
            }
            EditItem(sameDay);
        } else {
            AddItem();
        }
    } else {
        EditItem(SelectedItem());
    }
    // FirstDate is the earliest day this dialog touched, so the frame's EarliestChange can only
    // move earlier. Apply is enabled for the frame to write the list.
    frame_.EarliestChange = std::min(frame_.EarliestChange, FirstDate);
    frame_.BitBtnApply->setEnabled(true);
    accept();
}
