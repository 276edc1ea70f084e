// The manual event dialog: adds or changes one counter reading, manual charge or payment of a
// pay as one journal transaction.
#include "pays/U_changemanualevent.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <optional>

#include "algorithms/ValueFields.h"
#include "decimal/Large.h"
#include "pays/PayChangeJournal.h"
#include "platform/EventLoop.h"
#include "platform/Text.h"
#include "schema/SchemaNames.h"
#include "shell/DateField.h"
#include "shell/MessageDlg.h"
#include "shell/Ulanguage_widgets.h"
#include "store/FieldRules.h"
#include "store/FieldRules_widgets.h"

namespace {

// Language file whose section, chosen by the mode in FormShow, holds the dialog's texts.
const char kFile[] = "ChangeManualEvent.lng";
// One message for every rejected value: the value field's own check, the check on OK and a value
// that EventValueText cannot take.
const char kIncorrect[] = "Incorrect number !";

// What a mode chooses: its section of the language file, the colour of its inputs (the pay
// frame's background of the rows of its kind) and its help topic.
struct TEventMode {
    // Compared with the dialog's Mode by ModeOf; the other three fields apply only when an entry
    // matches.
    int Mode;
    const char* Section;
    QColor Color;
    int HelpTopic;
};

// An add mode and its change mode share colour and help topic and differ only in section, so a
// counter, a charge or a payment looks the same whether it is added or changed.
const TEventMode kModes[] = {
    {kPayAddCounter, "AddCounter", QColor(255, 255, 255), 2520},
    {kPayChangeCounter, "EditCounter", QColor(255, 255, 255), 2520},
    {kPayAddManualCharge, "AddCharge", QColor(255, 249, 224), 2530},
    {kPayChangeManualCharge, "EditCharge", QColor(255, 249, 224), 2530},
    {kPayAddPayment, "AddPayment", QColor(240, 255, 208), 2540},
    {kPayChangePayment, "EditPayment", QColor(240, 255, 208), 2540},
};

// Linear search of the table; an unknown mode gives nullptr, and the dialog then has no help
// topic, reads an empty section and keeps the inputs' default colours.
const TEventMode* ModeOf(int mode) {
    for (const TEventMode& known : kModes)
        if (known.Mode == mode) return &known;
    return nullptr;
}

}  // namespace

// The dialog deletes itself when closed, so the object OpenEventDialog creates with new needs no
// delete; IDPay, PayName and CurrentRow are set only after construction and are first read by
// FormShow, not here.
TfChangeManualEvent::TfChangeManualEvent(QWidget* parent, int mode)
    : TDialogBase("TfChangeManualEvent", parent, Qt::Tool), Mode(mode) {
    setAttribute(Qt::WA_DeleteOnClose);
    BuildControls();
}

void TfChangeManualEvent::BuildControls() {
    setMinimumSize(520, 300);
    QLabel* header = NewHeaderLabel(this);
    LabelFor = Named<QLabel>(this, "LabelFor");
    LabelDateBegin = Named<QLabel>(this, "LabelDateBegin");
    DTPickerDateEvent = Named<TDateField>(this, "DTPickerDateEvent");
    LabelValue = Named<QLabel>(this, "LabelValue");
    // Constants only, no algorithm; the callback gives the message shown for a text that is no
    // number.
    const TValueControls value = NewValueControls(*this, "EditValue", TValueKinds::ConstantOnly,
                                                  [] { return std::string(kIncorrect); });
    EditValue = value.Field;
    BitBtnCalc = value.Calc;
    LabelDescript = Named<QLabel>(this, "LabelDescript");
    EditDescript = Named<QLineEdit>(this, "EditDescript");
    ApplyFieldRule(*EditDescript, FieldRule(tbl::PayHistory, fld::Descript));
    MemoDescript = Named<QPlainTextEdit>(this, "MemoDescript");
    MemoDescript->setReadOnly(true);
    MemoDescript->setStyleSheet(QStringLiteral("background: palette(button); color: #505050"));
    const TEventMode* mode = ModeOf(Mode);
    // With an unknown mode the help button gets no topic.
    NewHelpButton(mode ? std::optional<int>(mode->HelpTopic) : std::nullopt);

    // The pay's name stands under the header across the dialog, so that a long name leaves the
    // inputs and the description their widths.
    LabelFor->setWordWrap(true);
    auto* inputs = new QVBoxLayout;
    inputs->addWidget(LabelDateBegin);
    inputs->addWidget(DTPickerDateEvent);
    inputs->addSpacing(6);
    inputs->addWidget(LabelValue);
    inputs->addLayout(value.Row);
    inputs->addSpacing(6);
    inputs->addWidget(LabelDescript);
    inputs->addWidget(EditDescript);
    inputs->addStretch();

    LayOutBesideMemo(*header, inputs, 2, *MemoDescript, [this] { BitBtnOKClick(); }, LabelFor);
    // OK starts disabled; the two textChanged slots below enable it unconditionally, while a date
    // change passes through Changed and its filling_ check.
    BitBtnOK->setEnabled(false);

    connect(DTPickerDateEvent, &TDateField::dateChanged, this, &TfChangeManualEvent::Changed);
    // These slots ignore filling_, so FormShow's setText of the value (and of the description when
    // changing) already enables OK.
    connect(EditValue, &QLineEdit::textChanged, this, [this] { BitBtnOK->setEnabled(true); });
    connect(EditDescript, &QLineEdit::textChanged, this, [this] { BitBtnOK->setEnabled(true); });
    connect(BitBtnCalc, &QPushButton::clicked, this,
            [this] { CalculateIntoField(*EditValue, kIncorrect, this); });
}

// A date set by the dialog itself is no change; a value or description it fills in is one.
void TfChangeManualEvent::Changed() {
    if (!filling_) BitBtnOK->setEnabled(true);
}

void TfChangeManualEvent::FormShow() {
    const TEventMode* mode = ModeOf(Mode);
    const std::string section = mode ? mode->Section : "";
    const TLangFile texts = ReadTexts(kFile, section);
    QString caption = LabelFor->text();
    // Replaces the [PayName] placeholder of the language text with the pay's name; a caption
    // without it stays as read.
    LabelFor->setText(caption.replace(QStringLiteral("[PayName]"), ToQString(PayName)));
    LoadDescription(ShellServices().LangPath() + "ChangeManualEventTxt01.lng", *MemoDescript);

    // filling_ keeps the date set below from counting as a change in Changed.
    filling_ = true;
    // A change keeps the row's date, value, description and NManOper as they were, so
    // WriteEditTransaction can pass them as the old event whatever the user edits.
    if (IsEventChangeMode(Mode)) {
        OldDate = CurrentRow.Date;
        OldValue = CurrentRow.Value;
        OldDescript = CurrentRow.Descript;
        OldManOper = CurrentRow.NManOper;
        DTPickerDateEvent->setDate(ToQDate(OldDate));
        EditValue->setText(ToQString(OldValue));
        EditDescript->setText(ToQString(OldDescript));
    } else {
        // An add proposes the row's date, or today where that date is below 1000: a row date of 0
        // gives today, while a date of 1000 or more is taken as it stands.
        DTPickerDateEvent->setDate(ToQDate(CurrentRow.Date < 1000 ? Today() : CurrentRow.Date));
        EditValue->setText(QStringLiteral("0"));
    }
    filling_ = false;

    if (mode) {
        // The mode's colour becomes the base colour of the date, value and description inputs.
        QPalette palette = EditValue->palette();
        palette.setColor(QPalette::Base, mode->Color);
        for (QWidget* input : {static_cast<QWidget*>(DTPickerDateEvent),
                               static_cast<QWidget*>(EditValue),
                               static_cast<QWidget*>(EditDescript)})
            input->setPalette(palette);
    }
}

TDateTime TfChangeManualEvent::PickedDay() const {
    return FromQDate(DTPickerDateEvent->date());
}

// OK and Exit are disabled with the inputs, so nothing can be edited, confirmed again or closed
// while LetMessagesRun processes events.
void TfChangeManualEvent::SetInputsEnabled(bool enabled) {
    for (QWidget* input :
         {static_cast<QWidget*>(DTPickerDateEvent), static_cast<QWidget*>(EditValue),
          static_cast<QWidget*>(BitBtnCalc), static_cast<QWidget*>(EditDescript),
          static_cast<QWidget*>(BitBtnOK), static_cast<QWidget*>(BtnExit)})
        input->setEnabled(enabled);
}

// Builds the parts of a new event from the mode, the picked day and the texts of value and
// description, and writes them as one journal entry for IDPay; BitBtnOKClick does not use the
// returned number.
int TfChangeManualEvent::WriteAddTransaction() {
    TPayEventParts parts = EventAddParts(Mode, PickedDay(), ToStdString(EditValue->text()),
                                         ToStdString(EditDescript->text()));
    return JournalPayChange(IDPay, parts);
}

// The same for a change, with the event as FormShow found it as the old one, so the entry carries
// both.
int TfChangeManualEvent::WriteEditTransaction() {
    const TManualEvent old{OldDate, OldValue, OldDescript, OldManOper};
    TPayEventChangeParts parts = EventChangeParts(
        Mode, PickedDay(), ToStdString(EditValue->text()), ToStdString(EditDescript->text()), old);
    return JournalPayChange(IDPay, parts);
}

void TfChangeManualEvent::BitBtnOKClick() {
    // OK itself goes first, so that a second click while the messages run writes nothing.
    if (!BitBtnOK->isEnabled()) return;
    SetInputsEnabled(false);
    // Pending events run here, a click queued on OK among them, which finds OK disabled and
    // returns at once.
    LetMessagesRun();
    // A text that is no number leaves the dialog editable with the focus on the value.
    if (!TakeNumberField(*EditValue, kIncorrect, this)) {
        SetInputsEnabled(true);
        EditValue->setFocus();
        return;
    }
    // Kept so that a failed write can put back what the user typed instead of the reformatted
    // value.
    const QString typed = EditValue->text();
    try {
        // Without the blocker the textChanged slot would enable OK again while the write is in
        // progress.
        const QSignalBlocker rounding(EditValue);
        // The field shows the value in the mode's form, which is the text the Write methods then
        // read.
        EditValue->setText(ToQString(EventValueText(Mode, ToStdString(typed))));
    } catch (const LargeError&) {
        // Only a text no check has seen (the calculator's) can get here.
        MessageDlg(kIncorrect, TMsgDlgType::mtError, mbOK, this);
        SetInputsEnabled(true);
        return;
    }
    const bool written = RunShowingError(
        [this] {
            if (IsEventChangeMode(Mode))
                WriteEditTransaction();
            else
                WriteAddTransaction();
        },
        this);
    if (!written) {
        // The event could not be written (the failure was shown): the dialog stays open with
        // the value as the user typed it, for OK again once the cause is gone.
        const QSignalBlocker restoring(EditValue);
        // With textChanged blocked, putting back the typed text does not enable OK before
        // SetInputsEnabled does.
        EditValue->setText(typed);
        SetInputsEnabled(true);
        return;
    }
    // Reached only after a successful write; the dialog closes and then deletes itself.
    accept();
}

namespace {

// Shared by add and edit: the pay and row are set before ExecModal runs the dialog.
void OpenEventDialog(QWidget* parent, int mode, int idPay, const std::string& payName,
                     const TManualEvent& row) {
    auto* dialog = new TfChangeManualEvent(parent, mode);
    dialog->IDPay = idPay;
    dialog->PayName = payName;
    dialog->CurrentRow = row;
    dialog->ExecModal();
}

}  // namespace

void AddManualEvent(QWidget* parent, int mode, int idPay, const std::string& payName,
                    TDateTime currentRowDate) {
    // A new event carries only the current row's date, which FormShow proposes; the empty value
    // and description are not shown.
    OpenEventDialog(parent, mode, idPay, payName, TManualEvent{currentRowDate, "", "", 0});
}

void EditManualEvent(QWidget* parent, int mode, int idPay, const std::string& payName,
                     const TManualEvent& event) {
    // The event becomes the current row, which FormShow shows and keeps as the old event.
    OpenEventDialog(parent, mode, idPay, payName, event);
}
