// The pop-up calculator: a tape of numbers and operators worked out in exact decimals beside an
// input field, handing back the number worked out.
#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "shell/DialogBase.h"

class QLabel;
class QPushButton;
class QTextEdit;
class QTimer;

// One use: ShowCalculator makes it, shows it modally and it frees itself when it closes.
class TQ519Calc : public TDialogBase {
    Q_OBJECT

public:
    explicit TQ519Calc(QWidget* parent = nullptr);

    QColor ButtonColor{0x55, 0x55, 0x55};
    QColor TypingColor{0x55, 0x55, 0x55};
    QColor TapeColor{0x90, 0x90, 0x90};
    bool ShiftDown = false;
    std::string StartText;
    // An operator put after the start text ("+", "-", "*", "/" or "="; empty: none), as the key
    // that opened the calculator from a value field.
    std::string StartOperator;
    std::string* ResultText = nullptr;
    bool* Confirmed = nullptr;
    // The window it was opened over: it takes the focus back as the calculator closes, before
    // the calculator is hidden, so that keys typed then reach it rather than no window.
    QPointer<QWidget> Opener;
    bool FadeIn = true;
    int TickCount = 0;
    int TickInterval = 10;

    QTextEdit* RichEditTablo;
    std::array<QPushButton*, 10> BitBtnDigits{};  // BitBtn0 ... BitBtn9
    QPushButton* BitBtnNeg;
    QPushButton* BitBtnSep;
    QPushButton* BitBtnBS;
    QPushButton* BitBtnClear;
    QPushButton* BitBtnPr;
    QPushButton* BitBtnDev;
    QPushButton* BitBtnPlus;
    QPushButton* BitBtnMinus;
    QPushButton* BitBtnRes;
    QLabel* Label1;
    QTimer* Timer1;

    // The tape, its last line last. A note says, in place of a number, why none can be taken
    // (a line that holds no number); it ends the tape until Backspace or "C" takes it away.
    struct TLine {
        std::string Text;
        QColor Color;
        bool Note = false;
    };
    const std::vector<TLine>& Lines() const { return lines_; }

    // Appends a character to the number being entered (never to a result or a note).
    void TypeChar(char c);
    // A number, an operator and a number wait at the end of the tape: each number line one that
    // the user's locale reads as one number (ReadNumber), as a value field reads it.
    bool IsPending() const;
    // The last line is a result that "=" computed.
    bool IsResult() const;
    // The waiting computation's result as text; throws LargeError (division by zero, a number
    // too large for the decimal type).
    std::string Compute() const;
    // Commits the number just entered with the operator and opens an empty line.
    void PutOperator(const std::string& op);

    void OperatorClick(const std::string& op);
    // Puts the number on the clipboard, read as a paste into an amount is read (ReadNumber,
    // IsPastedNumber), in place of the number being entered (an empty line after an operator,
    // an empty tape, or the number typed so far), in the calculator's form. Where the tape ends
    // with a result or a note, or the clipboard holds no number of one meaning (or one the
    // decimal type cannot hold), a box says why, and the tape stays as it was.
    void Paste();
    void BitBtnResClick();
    void BitBtnNegClick();
    void BitBtnSepClick();
    void BitBtnBSClick();
    void BitBtnClearClick();
    // Hands back the number worked out: a computation still waiting at the end of the tape
    // ("1000", "+", "250") is worked out first, as "=" works it out, and its result is handed
    // back, never its last number alone; otherwise the last line's number. Where a line holds no
    // number (noted on the tape) or the decimal type cannot compute (its error shown), nothing
    // is handed back and the calculator stays open. An empty last line hands back nothing.
    void BitBtnOKClick();
    void Timer1Timer();

protected:
    void FormShow() override;
    void FormClose() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The keys: digits (the locale's own too), "," and "." (the decimal separator), "+", "-",
    // "*", "/" (and the operators of a Persian keypad, CalculatorOperatorChar), Shift+"-" or "_"
    // (the sign), Enter ("="), Ctrl+Enter (OK), Ctrl+V or Shift+Insert (Paste), Escape (clear),
    // Backspace, F1, and Space: OK after a result that "=" computed, and nothing inside a number
    // in any locale (a group mark where the locale groups with a space, which the tape leaves
    // out), so that "1 000+250" is 1250.
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    void ShowTape();
    void SetLast(const std::string& text, const QColor& color);
    void ResetButtonColors();
    // Shows the decimal type's error; the tape stays as it was.
    void ShowDecimalError(const std::exception& error);
    // Works out the computation waiting at the end of the tape, if one does: "=" and its result,
    // or "=" and a note where a line of it holds no number. False where the tape does not end
    // with a number to go on with (a note written, the decimal type's error shown).
    bool ComputeWaiting();
    // ComputeWaiting, its result (or the number that ends the tape) shown as the line being
    // entered: what "=" does once its line holds a number.
    bool WorkOut();
    // Ends the tape with a note that the line holds no number.
    void NoteNoNumber(const std::string& line);

    std::vector<TLine> lines_;
};

// The operator that a key types in the calculator and in an amount: "+", "-", "*" and "/" as
// they stand, and for the minus sign U+2212, the multiplication sign U+00D7 and the division
// sign U+00F7 (the operator keys of the Persian keypad layout) "-", "*" and "/"; any other
// character as it is.
char32_t CalculatorOperatorChar(char32_t c);

// Opens the calculator at the screen position with the start text as its first line, followed
// by the operator when one is given (TQ519Calc::StartOperator); the number it hands back when
// the user confirmed with OK (TQ519Calc::BitBtnOKClick), else the start text unchanged.
std::string ShowCalculator(const std::string& startText, int left, int top,
                           const std::string& startOperator = {});
