// The schedule dialog: when an automatic charge falls due (on one date, on days of chosen
// months or on chosen weekdays) and its priority among the charges of one day.
#include "pays/Formschedule.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/Dates.h"
#include "platform/Text.h"
#include "shell/DateField.h"
#include "shell/MessageDlg.h"
#include "shell/ShellServices.h"
#include "shell/Ulanguage.h"
#include "shell/Ulanguage_widgets.h"

namespace {

// Only 12 month slots and the kLastDayItem index depend on the constants below.
constexpr int kHelpTopic = 2512;
const char kFile[] = "Schedule.lng";
const char kSection[] = "Schedule";
// Months are indexed from 0, so February is 1.
constexpr int kFebruary = 1;       // index of February among the months
// February's list holds days 01 to 29 at indexes 0 to 28. Index 29 is the extra last-day item that
// FormShow appends.
constexpr int kLastDayItem = 29;   // February's last-day item
// February counts 29 here so that its list offers the 29th. ComboBoxMAllChange clamps other months
// to these lengths.
constexpr int kMonthDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Pads to two digits, so 7 becomes "07". It serves both the list items and object names such as
// "CheckBoxM01".
QString TwoDigits(int number) {
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

// The item at index i shows day i+1. ShowRecord and WriteMonths rely on this (Day = index + 1).
void FillDays(QComboBox& list, int days) {
    for (int day = 1; day <= days; ++day) list.addItem(TwoDigits(day));
}

}  // namespace

// Qt calls this on a user's click. A tristate box would otherwise cycle through the grayed state.
// Here grayed or unchecked becomes checked and checked becomes unchecked, so only ShowAllState
// ever sets grayed.
void TAllCheckBox::nextCheckState() {
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

TfSchedule::TfSchedule(QWidget* parent) : TDialogBase("TfSchedule", parent, Qt::Tool) {
    // Combined with the Target and Confirmed pointers: the dialog frees itself, so the caller's
    // objects only need to outlive the dialog's run.
    setAttribute(Qt::WA_DeleteOnClose);
    BuildControls();
}

void TfSchedule::BuildControls() {
    LabelHeader = NewHeaderLabel(this);
    SetTextKey(*LabelHeader, "");
    LabelStep2 = Named<QLabel>(this, "LabelStep2");
    SetTextKey(*LabelStep2, "");
    LabelStep3 = Named<QLabel>(this, "LabelStep3");
    SetTextKey(*LabelStep3, "");
    NewHelpButton(kHelpTopic);

    SpBtnUnitary = Named<QToolButton>(this, "SpBtnUnitary");
    SpBtnByMonth = Named<QToolButton>(this, "SpBtnByMonth");
    SpBtnByWeek = Named<QToolButton>(this, "SpBtnByWeek");
    // A QButtonGroup is exclusive by default, so exactly one periodicity button stays down.
    auto* group = new QButtonGroup(this);
    for (QToolButton* button : {SpBtnUnitary, SpBtnByMonth, SpBtnByWeek}) {
        button->setCheckable(true);
        button->setAutoRaise(false);
        button->setMinimumWidth(110);
        group->addButton(button);
    }
    SpBtnByMonth->setChecked(true);
    connect(SpBtnUnitary, &QToolButton::clicked, this, [this] {
        ShowPanel('U');
        Changed();
    });
    connect(SpBtnByMonth, &QToolButton::clicked, this, [this] {
        ShowPanel('M');
        Changed();
    });
    connect(SpBtnByWeek, &QToolButton::clicked, this, [this] {
        ShowPanel('W');
        Changed();
    });

    PanelUnitary = Named<QWidget>(this, "PanelUnitary");
    MonthCalendar1 = Named<QCalendarWidget>(PanelUnitary, "MonthCalendar1");
    MonthCalendar1->setGridVisible(true);
    ShowUserCalendar(*MonthCalendar1);
    LabelDate = Named<QLabel>(PanelUnitary, "LabelDate");
    SetTextKey(*LabelDate, "");
    auto* unitary = new QVBoxLayout(PanelUnitary);
    unitary->addWidget(MonthCalendar1);
    unitary->addWidget(LabelDate);
    // A click refreshes the label and marks a change. selectionChanged checks the day and may
    // refuse it. Paging to another month also counts as a change.
    connect(MonthCalendar1, &QCalendarWidget::clicked, this, [this] {
        ShowDate();
        Changed();
    });
    connect(MonthCalendar1, &QCalendarWidget::selectionChanged, this,
            &TfSchedule::MonthCalendar1SelectionChange);
    connect(MonthCalendar1, &QCalendarWidget::currentPageChanged, this, &TfSchedule::Changed);

    PanelByMonth = BuildMonthPanel();
    PanelByWeek = BuildWeekPanel();
    PanelPriority = BuildPriorityPanel();

    MemoDescript = Named<QPlainTextEdit>(this, "MemoDescript");
    MemoDescript->setReadOnly(true);
    MemoDescript->setStyleSheet(QStringLiteral("background: palette(button); color: #505050"));
    MemoDescript->setMinimumWidth(180);

    auto* periodicity = new QHBoxLayout;
    periodicity->addWidget(SpBtnUnitary);
    periodicity->addWidget(SpBtnByMonth);
    periodicity->addWidget(SpBtnByWeek);
    periodicity->addStretch();

    auto* inputs = new QVBoxLayout;
    inputs->addWidget(LabelStep2);
    inputs->addLayout(periodicity);
    inputs->addWidget(PanelUnitary);
    inputs->addWidget(PanelByMonth);
    inputs->addWidget(PanelByWeek);
    inputs->addStretch();
    inputs->addWidget(LabelStep3);
    inputs->addWidget(PanelPriority);

    // BitBtnOK is touched only after this call, which receives the OK handler. ShowPanel needs all
    // three panels, so it runs last.
    LayOutBesideMemo(*LabelHeader, inputs, 2, *MemoDescript, [this] { BitBtnOKClick(); });
    BitBtnOK->setEnabled(false);
    ShowPanel('M');
}

QWidget* TfSchedule::BuildMonthPanel() {
    auto* panel = Named<QWidget>(this, "PanelByMonth");
    auto* grid = new QGridLayout(panel);
    for (int m = 0; m < 12; ++m) {
        const QByteArray box = "CheckBoxM" + TwoDigits(m + 1).toLatin1();
        const QByteArray list = "ComboBoxM" + TwoDigits(m + 1).toLatin1();
        CheckBoxM[m] = Named<QCheckBox>(panel, box.constData());
        CheckBoxM[m]->setChecked(true);
        ComboBoxM[m] = Named<QComboBox>(panel, list.constData());
        FillDays(*ComboBoxM[m], m == kFebruary ? 29 : kMonthDays[m]);
        // Months 0 to 5 fill columns 0 and 1, and months 6 to 11 fill columns 2 and 3. August (m =
        // 7) lands in row 1, columns 2 and 3.
        grid->addWidget(CheckBoxM[m], m % 6, (m / 6) * 2);
        grid->addWidget(ComboBoxM[m], m % 6, (m / 6) * 2 + 1);
        const auto monthClick = [this] {
            ShowAllState(*CheckBoxMAll, CheckBoxM);
            Changed();
        };
        connect(CheckBoxM[m], &QCheckBox::clicked, this, monthClick);
        // activated fires only on a user's pick, so the indexes set by ShowRecord and
        // ComboBoxMAllChange do not re-enter this handler.
        connect(ComboBoxM[m], &QComboBox::activated, this, monthClick);
    }
    CheckBoxMAll = Named<TAllCheckBox>(panel, "CheckBoxMAll");
    CheckBoxMAll->setTristate(true);
    CheckBoxMAll->setChecked(true);
    ComboBoxMAll = Named<QComboBox>(panel, "ComboBoxMAll");
    // The all-months list always offers 31 days. ComboBoxMAllChange clamps the choice per month.
    FillDays(*ComboBoxMAll, 31);
    grid->addWidget(CheckBoxMAll, 6, 0);
    grid->addWidget(ComboBoxMAll, 6, 1);
    // After nextCheckState the box is either checked or unchecked. setChecked on the month boxes
    // does not emit clicked, so their own handlers stay quiet.
    connect(CheckBoxMAll, &QCheckBox::clicked, this, [this] {
        const bool on = CheckBoxMAll->checkState() == Qt::Checked;
        for (QCheckBox* month : CheckBoxM) month->setChecked(on);
        Changed();
    });
    connect(ComboBoxMAll, &QComboBox::activated, this, &TfSchedule::ComboBoxMAllChange);
    LabelGregorian = Named<QLabel>(panel, "LabelGregorian");
    SetTextKey(*LabelGregorian, "");
    LabelGregorian->setWordWrap(true);
    // Room for the three lines the text takes beside the description, set before its text is.
    LabelGregorian->setMinimumHeight(3 * LabelGregorian->fontMetrics().lineSpacing());
    // The label is shown only when the user's calendar is not the Gregorian one.
    LabelGregorian->setVisible(!DateCalendar().isGregorian());
    grid->addWidget(LabelGregorian, 7, 0, 1, 4);
    return panel;
}

QWidget* TfSchedule::BuildWeekPanel() {
    auto* panel = Named<QWidget>(this, "PanelByWeek");
    auto* column = new QVBoxLayout(panel);
    for (int d = 0; d < 7; ++d) {
        const QByteArray name = "CheckBoxD" + QByteArray::number(d + 1);
        CheckBoxD[d] = Named<QCheckBox>(panel, name.constData());
        CheckBoxD[d]->setChecked(true);
        column->addWidget(CheckBoxD[d]);
        connect(CheckBoxD[d], &QCheckBox::clicked, this, [this] {
            ShowAllState(*CheckBoxDAll, CheckBoxD);
            Changed();
        });
    }
    CheckBoxDAll = Named<TAllCheckBox>(panel, "CheckBoxDAll");
    CheckBoxDAll->setTristate(true);
    CheckBoxDAll->setChecked(true);
    column->addSpacing(6);
    column->addWidget(CheckBoxDAll);
    // Works like the all-months box: the weekday boxes follow it without emitting clicked.
    connect(CheckBoxDAll, &QCheckBox::clicked, this, [this] {
        const bool on = CheckBoxDAll->checkState() == Qt::Checked;
        for (QCheckBox* day : CheckBoxD) day->setChecked(on);
        Changed();
    });
    return panel;
}

QWidget* TfSchedule::BuildPriorityPanel() {
    auto* panel = Named<QWidget>(this, "PanelPriority");
    auto* grid = new QGridLayout(panel);
    TrackBarPriority = Named<QSlider>(panel, "TrackBarPriority", Qt::Horizontal);
    // Label p shows priority p+1, so with the slider at 4, LabelPrty[3] is the one made bold.
    TrackBarPriority->setRange(1, 10);
    TrackBarPriority->setPageStep(1);
    TrackBarPriority->setTickPosition(QSlider::TicksBelow);
    grid->addWidget(TrackBarPriority, 0, 0, 1, 10);
    for (int p = 0; p < 10; ++p) {
        const QByteArray name = "LabelPrty" + QByteArray::number(p + 1);
        LabelPrty[p] = Named<QLabel>(panel, name.constData(), QString::number(p + 1));
        SetTextKey(*LabelPrty[p], "");
        LabelPrty[p]->setAlignment(Qt::AlignHCenter);
        grid->addWidget(LabelPrty[p], 1, p);
    }
    // valueChanged also fires on ShowRecord's setValue, which then marks a change. FormShow fixes
    // the OK state afterwards.
    connect(TrackBarPriority, &QSlider::valueChanged, this, &TfSchedule::TrackBarPriorityChange);
    return panel;
}

void TfSchedule::FormShow() {
    const TLangFile texts = ReadTexts(kFile, kSection);
    // Appended only while February has 29 items, so showing the form again adds it only once. The
    // item must exist before ShowRecord picks index 29.
    if (ComboBoxM[kFebruary]->count() == kLastDayItem)
        ComboBoxM[kFebruary]->addItem(ToQString(texts.Read(kSection, "ComboBoxM02LastDay", "")));
    LoadDescription(ShellServices().LangPath() + "ScheduleTxt01.lng", *MemoDescript);
    // Caption keys take the suffix "Ed" in mode 'E' and "Cr" otherwise, e.g. "LabelStep2Ed".
    const char* suffix = Mode == 'E' ? "Ed" : "Cr";
    const auto caption = [&](const char* key) {
        return ToQString(texts.Read(kSection, std::string(key) + suffix, ""));
    };
    LabelHeader->setText(caption("LabelHeader") + QStringLiteral(" '") + ToQString(ChargeName) +
                         QStringLiteral("'"));
    LabelStep2->setText(caption("LabelStep2"));
    LabelStep3->setText(caption("LabelStep3"));
    if (Confirmed) *Confirmed = false;
    // ShowRecord runs before OK is set, because it triggers Changed, which enables OK. The lines
    // below then decide OK's state: disabled in mode 'E' until a real change.
    if (Target) ShowRecord(*Target);
    if (Mode == 'E') {
        // An index of -1 leaves the all-months list with no day chosen.
        ComboBoxMAll->setCurrentIndex(-1);
        BitBtnOK->setEnabled(false);
    } else {
        BitBtnOK->setEnabled(true);
    }
}

void TfSchedule::ShowRecord(const Schedule& schedule) {
    {
        // The stored day is shown as it is, even one the program no longer takes.
        const QSignalBlocker quiet(MonthCalendar1);
        MonthCalendar1->setSelectedDate(ToQDate(schedule.UnitaryDate));
    }
    // Read back from the calendar, so later refusals return to the day the calendar actually
    // holds.
    calendarDay_ = MonthCalendar1->selectedDate();
    for (int m = 0; m < 12; ++m) {
        const ScheduleMonth& month = schedule.Months[static_cast<size_t>(m)];
        CheckBoxM[m]->setChecked(month.On);
        // A day the list lacks (0, or 31 in April) shows the nearest day it has.
        const int last = m == kFebruary ? kLastDayItem : ComboBoxM[m]->count() - 1;
        const int index = m == kFebruary && month.LastDay ? kLastDayItem : month.Day - 1;
        ComboBoxM[m]->setCurrentIndex(std::clamp(index, 0, last));
    }
    for (int d = 0; d < 7; ++d) CheckBoxD[d]->setChecked(schedule.WeekDays[static_cast<size_t>(d)]);
    ShowAllState(*CheckBoxMAll, CheckBoxM);
    ShowAllState(*CheckBoxDAll, CheckBoxD);
    // The priority is clamped to 1 through 10. The explicit call bolds the right label even when
    // setValue changed nothing and so sent no signal.
    TrackBarPriority->setValue(std::clamp(schedule.Priority, 1, 10));
    TrackBarPriorityChange();
    // Any periodicity other than 'U' or 'W' is shown as monthly.
    ShowPanel(schedule.Periodicity == 'U' || schedule.Periodicity == 'W' ? schedule.Periodicity
                                                                          : 'M');
    ShowGregorianMonths();
}

// Every control is written whatever panel is shown, so the hidden settings are kept too.
void TfSchedule::WriteRecord(Schedule& schedule) const {
    schedule.Periodicity = Periodicity();
    schedule.UnitaryDate = FromQDate(MonthCalendar1->selectedDate());
    WriteMonths(schedule);
    for (int d = 0; d < 7; ++d) schedule.WeekDays[static_cast<size_t>(d)] = CheckBoxD[d]->isChecked();
    schedule.Priority = TrackBarPriority->value();
}

void TfSchedule::WriteMonths(Schedule& schedule) const {
    for (int m = 0; m < 12; ++m) {
        ScheduleMonth& month = schedule.Months[static_cast<size_t>(m)];
        month.On = CheckBoxM[m]->isChecked();
        // Index 29 in February gives Day 30 with LastDay true. Every other index gives its day
        // number.
        month.Day = ComboBoxM[m]->currentIndex() + 1;
        month.LastDay = m == kFebruary && ComboBoxM[m]->currentIndex() == kLastDayItem;
    }
}

// Builds a throwaway schedule that holds only the monthly choice, and asks GregorianMonthsText for
// its due days from From on.
void TfSchedule::ShowGregorianMonths() {
    if (DateCalendar().isGregorian()) return;
    Schedule shown;
    shown.Periodicity = 'M';
    WriteMonths(shown);
    LabelGregorian->setText(ToQString(GregorianMonthsText(shown, From)));
}

char TfSchedule::Periodicity() const {
    // When neither of the other buttons is down, the result is 'M'.
    if (SpBtnUnitary->isChecked()) return 'U';
    return SpBtnByWeek->isChecked() ? 'W' : 'M';
}

void TfSchedule::ShowPanel(char periodicity) {
    (periodicity == 'U' ? SpBtnUnitary : periodicity == 'W' ? SpBtnByWeek : SpBtnByMonth)
        ->setChecked(true);
    PanelUnitary->setVisible(periodicity == 'U');
    PanelByMonth->setVisible(periodicity == 'M');
    PanelByWeek->setVisible(periodicity == 'W');
    if (periodicity == 'U') ShowDate();
}

template <size_t N>
void TfSchedule::ShowAllState(QCheckBox& all, const std::array<QCheckBox*, N>& boxes) {
    size_t on = 0;
    // Each checked box adds 1. With 5 of 12 months checked, the all box turns grayed.
    for (const QCheckBox* box : boxes) on += box->isChecked();
    all.setCheckState(on == N ? Qt::Checked : on == 0 ? Qt::Unchecked : Qt::PartiallyChecked);
}

void TfSchedule::ComboBoxMAllChange(int index) {
    for (int m = 0; m < 12; ++m) {
        // The all-months index counts from 0. February keeps days 1 to 27 (indexes 0 to 26); days
        // 28 to 31 pick its last-day item. Other months clamp, so index 30 (the 31st) gives April
        // index 29 (the 30th).
        if (m == kFebruary)
            ComboBoxM[m]->setCurrentIndex(index < 27 ? index : kLastDayItem);
        else
            ComboBoxM[m]->setCurrentIndex(std::min(index, kMonthDays[m] - 1));
    }
    Changed();
}

void TfSchedule::TrackBarPriorityChange() {
    for (int p = 0; p < 10; ++p) {
        QFont font = LabelPrty[p]->font();
        // Only the label matching the slider's value is bold; all others are reset to plain.
        font.setBold(p + 1 == TrackBarPriority->value());
        LabelPrty[p]->setFont(font);
    }
    Changed();
}

void TfSchedule::ShowDate() {
    LabelDate->setText(ToQString(DateToStr(MonthCalendar1->selectedDate())));
}

void TfSchedule::MonthCalendar1SelectionChange() {
    const QDate picked = MonthCalendar1->selectedDate();
    // An accepted day becomes the one to return to after a later refusal.
    if (IsProgramDay(picked)) {
        calendarDay_ = picked;
        return ShowDate();
    }
    {
        // The blocker keeps the restore from re-entering this handler. The label is updated before
        // the error message appears.
        const QSignalBlocker quiet(MonthCalendar1);
        MonthCalendar1->setSelectedDate(calendarDay_);
    }
    ShowDate();
    MessageDlg(DateOutOfRangeMessage(ToQString(DateToStr(picked))), TMsgDlgType::mtError, mbOK,
               this);
}

void TfSchedule::Changed() {
    // Any change enables OK and refreshes the Gregorian summary of the months.
    BitBtnOK->setEnabled(true);
    ShowGregorianMonths();
}

void TfSchedule::BitBtnOKClick() {
    // With no Target, OK only confirms and closes.
    if (Target) WriteRecord(*Target);
    if (Confirmed) *Confirmed = true;
    accept();
}

bool EditSchedule(QWidget* parent, const std::string& chargeName, TDateTime from, char mode,
                  Schedule& schedule) {
    // confirmed and schedule are handed over by address, so the result can only be read once
    // ExecModal has returned.
    bool confirmed = false;
    auto* dialog = new TfSchedule(parent);
    dialog->ChargeName = chargeName;
    dialog->From = from;
    dialog->Mode = mode;
    dialog->Target = &schedule;
    dialog->Confirmed = &confirmed;
    dialog->ExecModal();
    return confirmed;
}
