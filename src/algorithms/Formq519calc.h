// The pop-up calculator: a tape of numbers and operators worked out in exact decimals beside an
// input field, handing the last line back.
#pragma once

#include <QColor>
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
    void BitBtnResClick();
    void BitBtnNegClick();
    void BitBtnSepClick();
    void BitBtnBSClick();
    void BitBtnClearClick();
    void BitBtnOKClick();
    void Timer1Timer();

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The keys: digits (the locale's own too), "," and "." (the decimal separator), "+", "-",
    // "*", "/", Shift+"-" or "_" (the sign), Enter ("="), Ctrl+Enter (OK), Escape (clear),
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
    // Ends the tape with a note that the line holds no number.
    void NoteNoNumber(const std::string& line);

    std::vector<TLine> lines_;
};

// Opens the calculator at the screen position with the start text as its first line, followed
// by the operator when one is given (TQ519Calc::StartOperator); the last line when the user
// confirmed with OK, else the start text unchanged.
std::string ShowCalculator(const std::string& startText, int left, int top,
                           const std::string& startOperator = {});
