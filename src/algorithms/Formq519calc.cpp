// The pop-up calculator: a tape of numbers and operators worked out in exact decimals beside an
// input field, handing back the number worked out.
#include "algorithms/Formq519calc.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>
#include <optional>
#include <utility>

#include "decimal/Large_fix.h"
#include "decimal/NumberReading.h"
#include "platform/Locale.h"
#include "platform/Text.h"
#include "shell/MessageDlg.h"
#include "shell/NumberRefusal.h"
#include "shell/ShellServices.h"
#include "shell/Ulanguage.h"
#include "shell/Ulanguage_widgets.h"

namespace {

constexpr int kFadeTicks = 10;
constexpr int kButtonSize = 21;
const QColor kNavy(0x00, 0x00, 0x80);
const QColor kRed(0xFF, 0x00, 0x00);
const QColor kBlack(0x00, 0x00, 0x00);
const QColor kPressedDigit(0xA6, 0xCA, 0xF0);
const QColor kPressedOperator(0xC0, 0xC0, 0xC0);
const QColor kPressedClear(0xFF, 0xAA, 0xAA);

bool IsOperatorLine(const std::string& line) {
    return line == "+" || line == "-" || line == "*" || line == "/";
}

// A text of Main.lng [Main].
std::string MainText(const char* key, const char* fallback) {
    return TLangFile(ShellServices().LangPath() + "Main.lng").Read("Main", key, fallback);
}

// The number of a line as the user's locale reads it (ReadNumber, as a value field reads what
// it holds): its text with at most one separator, or nothing for a line that holds no number of
// one meaning (a note, "1,234" where "." is the decimal separator).
std::optional<std::string> NumberOf(const TQ519Calc::TLine& line) {
    if (line.Note) return std::nullopt;
    TNumberReading reading = ReadNumber(line.Text);
    if (reading.Kind != TNumberReading::TKind::Number) return std::nullopt;
    return std::move(reading.Text);
}

// The width at which a desktop's title bar shows the window's title whole: the common desktops
// centre the title over the whole bar, between the window's icon on one side and its buttons on
// the other (minimize, maximize and close, even on a small tool window), and leave out a title
// that meets them. So the title, in the desktop's title font, has on each side room for three
// buttons as wide as the title bar is high, and a gap.
int TitleBarWidth(const QWidget& window) {
    QStyleOptionTitleBar bar;
    bar.initFrom(&window);
    const int button = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, &window);
    constexpr int kGap = 4;
    const QFontMetrics title(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    return title.horizontalAdvance(window.windowTitle()) + 2 * (3 * button + kGap);
}

void SetButtonColor(QPushButton& button, const QColor& color) {
    button.setStyleSheet(
        QStringLiteral("color: %1; font-weight: bold; font-family: Calibri;").arg(color.name()));
}

}  // namespace

TQ519Calc::TQ519Calc(QWidget* parent)
    : TDialogBase("TQ519Calc", parent, Qt::Tool | Qt::WindowCloseButtonHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    BuildControls();
}

void TQ519Calc::BuildControls() {
    setFixedSize(std::max(144, TitleBarWidth(*this)), 236);
    RichEditTablo = Named<QTextEdit>(this, "RichEditTablo");
    RichEditTablo->setReadOnly(true);
    // Lines are as wide as the tape, so that they stand right-aligned, and never wrap.
    RichEditTablo->setLineWrapMode(QTextEdit::WidgetWidth);
    RichEditTablo->setWordWrapMode(QTextOption::NoWrap);
    RichEditTablo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEditTablo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEditTablo->setFixedHeight(77);
    RichEditTablo->setFocusPolicy(Qt::NoFocus);

    auto button = [this](const char* name, const QString& caption) {
        QPushButton* made = Named<QPushButton>(this, name, caption);
        made->setFixedSize(kButtonSize, kButtonSize);
        made->setAutoDefault(false);
        made->installEventFilter(this);
        return made;
    };
    static const char* const kDigitNames[] = {"BitBtn0", "BitBtn1", "BitBtn2", "BitBtn3",
                                              "BitBtn4", "BitBtn5", "BitBtn6", "BitBtn7",
                                              "BitBtn8", "BitBtn9"};
    for (int digit = 0; digit < 10; ++digit) {
        BitBtnDigits[static_cast<size_t>(digit)] =
            button(kDigitNames[digit], QString::number(digit));
        connect(BitBtnDigits[static_cast<size_t>(digit)], &QPushButton::clicked, this,
                [this, digit] { TypeChar(static_cast<char>('0' + digit)); });
    }
    BitBtnNeg = button("BitBtnNeg", QStringLiteral("+/-"));
    BitBtnSep = button("BitBtnSep", QStringLiteral(","));
    BitBtnBS = button("BitBtnBS", QStringLiteral("\u2190"));
    BitBtnClear = button("BitBtnClear", QStringLiteral("C"));
    BitBtnPr = button("BitBtnPr", QStringLiteral("*"));
    BitBtnDev = button("BitBtnDev", QStringLiteral("/"));
    BitBtnPlus = button("BitBtnPlus", QStringLiteral("+"));
    BitBtnMinus = button("BitBtnMinus", QStringLiteral("-"));
    BitBtnRes = button("BitBtnRes", QStringLiteral("="));
    BitBtnRes->setFixedWidth(2 * kButtonSize + 2);
    BitBtnOK = button("BitBtnOK", QStringLiteral("OK"));
    BitBtnOK->setFixedWidth(2 * kButtonSize + 2);
    connect(BitBtnNeg, &QPushButton::clicked, this, &TQ519Calc::BitBtnNegClick);
    connect(BitBtnSep, &QPushButton::clicked, this, &TQ519Calc::BitBtnSepClick);
    connect(BitBtnBS, &QPushButton::clicked, this, &TQ519Calc::BitBtnBSClick);
    connect(BitBtnClear, &QPushButton::clicked, this, &TQ519Calc::BitBtnClearClick);
    connect(BitBtnRes, &QPushButton::clicked, this, &TQ519Calc::BitBtnResClick);
    connect(BitBtnOK, &QPushButton::clicked, this, &TQ519Calc::BitBtnOKClick);
    for (const auto& [control, op] : {std::pair{BitBtnPlus, "+"}, std::pair{BitBtnMinus, "-"},
                                      std::pair{BitBtnPr, "*"}, std::pair{BitBtnDev, "/"}})
        connect(control, &QPushButton::clicked, this, [this, op = op] { OperatorClick(op); });

    Label1 = Named<QLabel>(this, "Label1", QStringLiteral("_ Vemly ___________________"));
    Label1->setStyleSheet(QStringLiteral("font-family: Calibri; color: #808080"));

    auto* keys = new QGridLayout;
    keys->setSpacing(2);
    const int digitsAt[10][2] = {{3, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 0},
                                 {1, 1}, {1, 2}, {0, 0}, {0, 1}, {0, 2}};
    for (int digit = 0; digit < 10; ++digit)
        keys->addWidget(BitBtnDigits[static_cast<size_t>(digit)], digitsAt[digit][0],
                        digitsAt[digit][1]);
    keys->addWidget(BitBtnNeg, 3, 1);
    keys->addWidget(BitBtnSep, 3, 2);
    keys->addWidget(BitBtnBS, 0, 3);
    keys->addWidget(BitBtnClear, 0, 4);
    keys->addWidget(BitBtnPr, 1, 3);
    keys->addWidget(BitBtnDev, 1, 4);
    keys->addWidget(BitBtnPlus, 2, 3);
    keys->addWidget(BitBtnMinus, 2, 4);
    keys->addWidget(BitBtnRes, 3, 3, 1, 2);
    keys->addWidget(BitBtnOK, 4, 3, 1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(7, 6, 7, 4);
    layout->setSpacing(6);
    layout->addWidget(RichEditTablo);
    // The keys keep their size in the middle of a window that its title made wider.
    auto* keysRow = new QHBoxLayout;
    keysRow->addStretch();
    keysRow->addLayout(keys);
    keysRow->addStretch();
    layout->addLayout(keysRow);
    layout->addStretch();
    layout->addWidget(Label1);

    Timer1 = new QTimer(this);
    connect(Timer1, &QTimer::timeout, this, &TQ519Calc::Timer1Timer);
    ResetButtonColors();
}

void TQ519Calc::FormShow() {
    if (Confirmed != nullptr) *Confirmed = false;
    RichEditTablo->setStyleSheet(
        QStringLiteral("background: #F0F0F0; color: %1;").arg(TapeColor.name()));
    ResetButtonColors();
    // The decimal key shows the mark it types, the locale's.
    BitBtnSep->setText(QString(QChar::fromLatin1(DecimalSeparator())));
    BitBtnOK->setFocus();
    lines_.clear();
    if (!StartText.empty()) lines_.push_back({StartText, TapeColor});
    if (StartOperator == "=")
        BitBtnResClick();
    else if (!StartOperator.empty())
        OperatorClick(StartOperator);
    ShowTape();
    if (FadeIn) {
        Timer1->setInterval(TickInterval);
        TickCount = 0;
        setWindowOpacity(0);
        Timer1->start();
    }
}

void TQ519Calc::FormClose() {
    if (!Opener.isNull()) Opener->activateWindow();
}

void TQ519Calc::Timer1Timer() {
    ++TickCount;
    setWindowOpacity(std::min(1.0, windowOpacity() + 25.0 / 255.0));
    if (TickCount >= kFadeTicks) {
        Timer1->stop();
        setWindowOpacity(1.0);
    }
}

void TQ519Calc::ShowTape() {
    QString html;
    for (const TLine& line : lines_)
        html +=
            QStringLiteral("<div align=\"right\" style=\"color:%1; font-weight:bold\">%2</div>")
                .arg(line.Color.name(), line.Text.empty() ? QStringLiteral("&nbsp;")
                                                          : ToQString(line.Text).toHtmlEscaped());
    RichEditTablo->setHtml(html);
    // The newest line and the ends of the numbers are in view: a number wider than the tape
    // shows its last digits.
    RichEditTablo->verticalScrollBar()->setValue(RichEditTablo->verticalScrollBar()->maximum());
    RichEditTablo->horizontalScrollBar()->setValue(RichEditTablo->horizontalScrollBar()->maximum());
}

void TQ519Calc::SetLast(const std::string& text, const QColor& color) {
    lines_.back() = {text, color};
}

void TQ519Calc::TypeChar(char c) {
    if (lines_.empty()) lines_.push_back({"", TypingColor});
    if (IsResult() || lines_.back().Note) return;
    if (lines_.back().Text == "=" || IsOperatorLine(lines_.back().Text))
        lines_.push_back({"", TypingColor});
    SetLast(lines_.back().Text + c, TypingColor);
    ShowTape();
}

bool TQ519Calc::IsPending() const {
    const size_t n = lines_.size();
    return n > 2 && NumberOf(lines_[n - 1]) && IsOperatorLine(lines_[n - 2].Text) &&
           NumberOf(lines_[n - 3]);
}

bool TQ519Calc::IsResult() const {
    const size_t n = lines_.size();
    return n >= 2 && lines_[n - 2].Text == "=" && !lines_.back().Note &&
           !lines_.back().Text.empty();
}

std::string TQ519Calc::Compute() const {
    const size_t n = lines_.size();
    const large_fix a(NumberOf(lines_[n - 3]).value().c_str());
    const large_fix b(NumberOf(lines_[n - 1]).value().c_str());
    switch (lines_[n - 2].Text[0]) {
        case '+':
            return (a + b).ToString();
        case '-':
            return (a - b).ToString();
        case '*':
            return (a * b).ToString();
        case '/':
            return (a / b).ToString();
        default:
            return "";
    }
}

void TQ519Calc::PutOperator(const std::string& op) {
    if (lines_.empty() || lines_.back().Text.empty()) return;
    lines_.back().Color = TapeColor;
    lines_.push_back({op, TapeColor});
    lines_.push_back({"", TapeColor});
    ShowTape();
}

void TQ519Calc::ShowDecimalError(const std::exception& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, mbOK, this);
    // The box took the release of the key that pressed a button: no button stays pressed.
    ResetButtonColors();
}

bool TQ519Calc::ComputeWaiting() {
    const size_t n = lines_.size();
    if (n < 3 || !IsOperatorLine(lines_[n - 2].Text)) return true;
    // A line that holds no number is never computed with, and the tape says so: a computation
    // left out would hand back the last number alone.
    for (const size_t at : {n - 3, n - 1}) {
        if (NumberOf(lines_[at])) continue;
        const std::string line = lines_[at].Text;
        PutOperator("=");
        NoteNoNumber(line);
        return false;
    }
    std::string result;
    try {
        result = Compute();
    } catch (const LargeError& error) {
        ShowDecimalError(error);
        return false;
    }
    PutOperator("=");
    SetLast(result, TypingColor);
    return true;
}

bool TQ519Calc::WorkOut() {
    if (!ComputeWaiting()) return false;
    lines_.back().Color = TypingColor;
    ShowTape();
    return true;
}

void TQ519Calc::NoteNoNumber(const std::string& line) {
    const std::string note =
        ToStdString(ToQString(MainText("StrCalcNoNumber", "[Text] is no number"))
                        .replace(QStringLiteral("[Text]"), ToQString(line)));
    if (lines_.empty() || !lines_.back().Text.empty()) lines_.push_back({});
    lines_.back() = {note, kRed, true};
    ShowTape();
}

void TQ519Calc::OperatorClick(const std::string& op) {
    if (lines_.empty() || lines_.back().Text.empty() || lines_.back().Note) return;
    if (ComputeWaiting()) PutOperator(op);
}

void TQ519Calc::BitBtnResClick() {
    if (lines_.empty() || lines_.back().Text.empty() || lines_.back().Note) return;
    if (IsPending()) SetButtonColor(*BitBtnRes, kPressedOperator);
    WorkOut();
}

void TQ519Calc::Paste() {
    if (!lines_.empty() && (IsResult() || lines_.back().Note)) {
        MessageDlg(MainText("StrCalcPasteNowhere",
                            "A pasted number goes where a number is typed: after an operator, "
                            "or on a tape cleared with C."),
                   TMsgDlgType::mtError, mbOK, this);
        ResetButtonColors();
        return;
    }
    // As a paste into an amount is read: the blanks and line breaks around it go, thousands
    // grouped as the locale groups them are read, and what is no number of one meaning is
    // refused saying why.
    const std::string pasted = ToStdString(QGuiApplication::clipboard()->text().trimmed());
    const TNumberReading reading = ReadNumber(pasted);
    if (!IsPastedNumber(reading)) {
        MessageDlg(NumberRefusal(pasted, reading,
                                 MainText("StrCalcPasteNoNumber", "The clipboard holds no number.")),
                   TMsgDlgType::mtError, mbOK, this);
        ResetButtonColors();
        return;
    }
    std::string number;
    try {
        number = large_fix(reading.Text.c_str()).ToString();
    } catch (const LargeError& error) {
        ShowDecimalError(error);
        return;
    }
    if (lines_.empty() || IsOperatorLine(lines_.back().Text)) lines_.push_back({});
    SetLast(number, TypingColor);
    ShowTape();
}

void TQ519Calc::BitBtnNegClick() {
    if (lines_.empty() || lines_.back().Text.empty() || lines_.back().Note) return;
    std::string& text = lines_.back().Text;
    if (text[0] == '-')
        text.erase(0, 1);
    else
        text.insert(0, 1, '-');
    ShowTape();
}

void TQ519Calc::BitBtnSepClick() {
    const char separator = DecimalSeparator();
    if (!lines_.empty() && lines_.back().Text.find(separator) != std::string::npos) return;
    TypeChar(separator);
}

void TQ519Calc::BitBtnBSClick() {
    if (lines_.empty()) return;
    if (lines_.back().Note) {
        // The note goes with the "=" before it: the tape ends with the line it named.
        lines_.pop_back();
        if (!lines_.empty() && lines_.back().Text == "=") lines_.pop_back();
        if (!lines_.empty()) lines_.back().Color = TypingColor;
    } else if (!lines_.back().Text.empty()) {
        lines_.back().Text.pop_back();
    } else {
        lines_.pop_back();
        if (!lines_.empty() && IsOperatorLine(lines_.back().Text)) lines_.pop_back();
    }
    ShowTape();
}

void TQ519Calc::BitBtnClearClick() {
    lines_.clear();
    ShowTape();
}

void TQ519Calc::BitBtnOKClick() {
    std::string result;
    bool confirmed = false;
    if (!lines_.empty() && lines_.back().Note) return;  // the note says why there is nothing
    if (!lines_.empty() && !lines_.back().Text.empty()) {
        // A sum still waiting is worked out, as "=" works it out: its last number alone was
        // handed back ("1000+250" gave 250), and no line of the tape said so.
        if (!WorkOut()) return;  // noted on the tape, or the decimal type's error shown
        // The line is read as the locale reads it, so that the number handed back is the one
        // the tape shows; one that holds none is noted on the tape and the calculator stays.
        const std::optional<std::string> number = NumberOf(lines_.back());
        if (!number) {
            NoteNoNumber(lines_.back().Text);
            return;
        }
        try {
            result = large_fix(number->c_str()).ToString();
        } catch (const LargeError& error) {
            ShowDecimalError(error);  // the calculator stays open
            return;
        }
        confirmed = true;
    }
    if (ResultText != nullptr) *ResultText = result;
    if (Confirmed != nullptr) *Confirmed = confirmed;
    accept();
}

void TQ519Calc::ResetButtonColors() {
    for (QPushButton* digit : BitBtnDigits) SetButtonColor(*digit, kNavy);
    SetButtonColor(*BitBtnNeg, kNavy);
    SetButtonColor(*BitBtnSep, kNavy);
    for (QPushButton* op : {BitBtnPlus, BitBtnRes, BitBtnDev, BitBtnMinus})
        SetButtonColor(*op, ButtonColor);
    SetButtonColor(*BitBtnPr, kBlack);
    SetButtonColor(*BitBtnOK, kBlack);
    SetButtonColor(*BitBtnClear, kRed);
    SetButtonColor(*BitBtnBS, kRed);
    BitBtnBS->setEnabled(true);
}

void TQ519Calc::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
        (event->modifiers() & Qt::ControlModifier)) {
        BitBtnOKClick();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        Paste();
        return;
    }
    BitBtnRes->setFocus();
    ShiftDown = (event->modifiers() & Qt::ShiftModifier) != 0;
    // The locale's own digits (a Persian keyboard's) are the digits, its own decimal mark the
    // separator, and the operators of a Persian keypad the operators.
    const QString text = event->text();
    const char32_t typed =
        text.size() == 1 ? CalculatorOperatorChar(WesternNumberChar(text[0].unicode())) : 0;
    const char c = typed < 0x80 ? static_cast<char>(typed) : 0;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        BitBtnResClick();
    } else if (key == Qt::Key_Space) {
        // Space takes a result that "=" computed. Inside a number it is a group mark (in Polish,
        // French and German after DIN 5008, "1 000+250") or nothing, which the tape leaves out as
        // it does the apostrophe of Swiss German: it never takes a number being typed, whose
        // other keys would go into the field under the calculator.
        if (IsResult()) BitBtnOKClick();
    } else if (key == Qt::Key_Escape) {
        SetButtonColor(*BitBtnClear, kPressedClear);
        BitBtnClearClick();
    } else if (key == Qt::Key_Backspace) {
        BitBtnBSClick();
        BitBtnBS->setEnabled(false);
    } else if (key == Qt::Key_F1) {
        MessageDlg("Show Help ...", TMsgDlgType::mtInformation, mbOK, this);
    } else if (c >= '0' && c <= '9') {
        SetButtonColor(*BitBtnDigits[static_cast<size_t>(c - '0')], kPressedDigit);
        TypeChar(c);
    } else if (c == '+' || c == '*' || c == '/') {
        SetButtonColor(c == '+'   ? *BitBtnPlus
                       : c == '*' ? *BitBtnPr
                                  : *BitBtnDev,
                       kPressedOperator);
        OperatorClick(std::string(1, c));
    } else if (c == '-' && !ShiftDown) {
        SetButtonColor(*BitBtnMinus, kPressedOperator);
        OperatorClick("-");
    } else if (c == '-' || c == '_') {
        SetButtonColor(*BitBtnNeg, kPressedDigit);
        BitBtnNegClick();
    } else if (c == ',' || c == '.') {
        // Either separator key, the keypad's included, enters the user's separator.
        SetButtonColor(*BitBtnSep, kPressedDigit);
        BitBtnSepClick();
    }
}

void TQ519Calc::keyReleaseEvent(QKeyEvent*) {
    ResetButtonColors();
}

bool TQ519Calc::eventFilter(QObject* watched, QEvent* event) {
    // Every key reaches the calculator first, whichever button has the focus.
    if (event->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    if (event->type() == QEvent::KeyRelease) {
        keyReleaseEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return TDialogBase::eventFilter(watched, event);
}

namespace {

// The input of the other windows while the calculator is open, for a calculator that blocks
// none of them: Qt drops every key that reaches a window a modal window blocks, and the keys
// typed right after the operator that opened the calculator (a millisecond apart, before the
// calculator has the focus) still reach the window beneath it. While the calculator is shown
// and no window stands over it, keys aimed at any other window go to the calculator, in the
// order typed, the mouse, the wheel and the desktop's close do nothing there, and a window that
// the desktop raises over the calculator has it raised again, as a modal window has it. Once
// the calculator has closed (the window it was opened over has the focus again:
// TQ519Calc::Opener), every key typed meanwhile, to that window or to the calculator before the
// focus came back, is held and sent on to that window, in order, when this ends, so that it
// acts on the result in the field.
class TCalculatorInput : public QObject {
public:
    TCalculatorInput(TQ519Calc& calculator, QPointer<QWidget> opener)
        : calculator_(&calculator), opener_(std::move(opener)) {
        // The keys that the window system sent to the calculator before the focus came back
        // reach it now, while it still exists, to be held.
        connect(&calculator, &QDialog::finished, this, [] { QGuiApplication::sync(); });
        qApp->installEventFilter(this);
    }
    ~TCalculatorInput() override {
        qApp->removeEventFilter(this);
        for (auto& [receiver, event] : held_) {
            QObject* to = receiver;
            if (to == nullptr && !opener_.isNull())
                to = opener_->focusWidget() != nullptr ? opener_->focusWidget() : opener_.data();
            if (to != nullptr) QCoreApplication::postEvent(to, event.release());
        }
    }
    TCalculatorInput(const TCalculatorInput&) = delete;
    TCalculatorInput& operator=(const TCalculatorInput&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType()) return false;
        const bool calculators = IsCalculators(static_cast<QWidget*>(watched));
        const bool open = !calculator_.isNull() && calculator_->isVisible();
        if (open && (calculators || QGuiApplication::modalWindow() != calculator_->windowHandle()))
            return false;
        switch (event->type()) {
            case QEvent::ShortcutOverride:
                event->accept();  // no shortcut of that window: the key comes as a key press
                return true;
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
                if (open)
                    QCoreApplication::sendEvent(calculator_, event);
                else  // for the window the calculator was opened over
                    held_.emplace_back(calculators ? nullptr : watched, event->clone());
                return true;
            case QEvent::Close:
                if (!open || !event->spontaneous()) return false;
                event->ignore();
                return true;
            case QEvent::WindowActivate:
                // The desktop raised another window (a click on it): the calculator, which no
                // window may cover, comes back over it with the focus.
                if (open && static_cast<QWidget*>(watched)->isWindow()) {
                    calculator_->raise();
                    calculator_->activateWindow();
                }
                return false;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
            case QEvent::InputMethod:
            case QEvent::DragEnter:
            case QEvent::Drop:
            case QEvent::TouchBegin:
                return open;
            default:
                return false;
        }
    }

private:
    // Whether the widget lies in the calculator or in a window opened over it.
    bool IsCalculators(const QWidget* widget) const {
        for (const QWidget* window = widget->window(); window != nullptr;
             window = window->parentWidget() ? window->parentWidget()->window() : nullptr)
            if (window == calculator_) return true;
        return false;
    }

    // Held as a widget: the filter also sees the events sent while the calculator is destroyed,
    // when it is a TQ519Calc no more.
    QPointer<QWidget> calculator_;
    QPointer<QWidget> opener_;
    // Keys to send on, each with the widget it was aimed at (none: the calculator's).
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> held_;
};

}  // namespace

char32_t CalculatorOperatorChar(char32_t c) {
    switch (c) {
        case U'\u2212':
            return U'-';
        case U'\u00D7':
            return U'*';
        case U'\u00F7':
            return U'/';
        default:
            return c;
    }
}

std::string ShowCalculator(const std::string& startText, int left, int top,
                           const std::string& startOperator) {
    std::string result;
    bool confirmed = false;
    // The calculator is a window of its own that blocks none (TCalculatorInput takes the input
    // of the others, and gives the window that opened it the keys again when it closes), yet
    // modal among the program's windows: its own event loop, the window that a box or a test
    // finds.
    const QPointer<QWidget> opener = QApplication::activeWindow();
    auto* calculator = new TQ519Calc;
    calculator->setWindowModality(Qt::WindowModal);
    calculator->StartText = startText;
    calculator->StartOperator = startOperator;
    calculator->ResultText = &result;
    calculator->Confirmed = &confirmed;
    calculator->Opener = opener;
    calculator->FadeIn = true;
    calculator->TickInterval = 15;
    calculator->move(left, top);
    const TCalculatorInput input(*calculator, opener);
    calculator->exec();  // it frees itself when it closes
    return confirmed ? result : startText;
}
