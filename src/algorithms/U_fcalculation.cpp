// The algorithm editor: the form, loading an algorithm and building it back, the check and the
// store on OK, the modes, the line mark, and the writing of the text.
#include "algorithms/U_fcalculation.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "algorithms/Formq519calc.h"
#include "algorithms/U_fcopyalg.h"
#include "algorithms/Uq519algtextformat.h"
#include "algorithms/Uq519algtextformat_widgets.h"
#include "platform/Text.h"
#include "schema/SchemaNames.h"
#include "shell/DateField.h"
#include "shell/FrameWidgets.h"
#include "shell/MessageDlg.h"
#include "shell/ShellServices.h"
#include "shell/U_formmain.h"
#include "shell/Ulanguage.h"
#include "shell/Ulanguage_widgets.h"
#include "store/FieldRules.h"
#include "store/FieldRules_widgets.h"
#include "tree/U_fchoice.h"

namespace {

constexpr int kHelpTopic = 3000;
// The title grid's captions ("Name", "Description") take at least this width, more where a
// caption needs it in the grid's font; the name and the description the rest.
constexpr int kTitleCaptionWidth = 90;
// The editor's texts come from this language file and section: FormShow reads the labels and
// hints, and Question reads the confirmation questions.
constexpr const char* kFile = "Calculation.lng";
constexpr const char* kSection = "Calculation";

// A colour given as blue-green-red.
QColor Bgr(std::uint32_t color) {
    // The low byte is red and the third byte is blue. For example, 0x0000FF gives red 255 and
    // 0x008000 gives green 128.
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

// Sets a flag for the life of the scope.
class TFlagScope {
public:
    // The old value is restored in the destructor, so nested scopes and early returns (as in
    // ColorSplitLine) leave the flag as it was found.
    TFlagScope(bool& flag, bool value) : flag_(flag), old_(flag) { flag = value; }
    ~TFlagScope() { flag_ = old_; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& flag_;
    bool old_;
};

// Redrawing of the widget suspended for the life of the scope, repainted afterwards.
class TRedrawScope {
public:
    // The earlier enabled state is kept rather than set to true, so an inner scope does not turn
    // updates back on under an outer one.
    explicit TRedrawScope(QWidget& widget) : widget_(widget), old_(widget.updatesEnabled()) {
        widget.setUpdatesEnabled(false);
    }
    ~TRedrawScope() { widget_.setUpdatesEnabled(old_); }
    TRedrawScope(const TRedrawScope&) = delete;
    TRedrawScope& operator=(const TRedrawScope&) = delete;

private:
    QWidget& widget_;
    bool old_;
};

// The token buttons: name, caption, token and spacing.
struct TTokenButton {
    // A pointer to member, so that BuildButtonPanel can store each button it makes in its field of
    // the dialog.
    QPushButton* TfCalculation::*Button;
    const char* Name;
    const char* Caption;
    const char* Token;
    // These two spacings go with the token to SpacedToken, which also weighs the characters around
    // the caret.
    TTokenSpacing Spacing;
    // The fixed width in pixels; every token button is 20 pixels high.
    int Width;
};

// The order of the entries is the order of the buttons in the panel.
const TTokenButton kTokenButtons[] = {
    {&TfCalculation::BitBtnPlus, "BitBtnPlus", "+", "+", {" ", " "}, 20},
    {&TfCalculation::BitBtnMinus, "BitBtnMinus", "-", "-", {" ", " "}, 20},
    {&TfCalculation::BitBtnPr, "BitBtnPr", "*", "*", {" ", " "}, 20},
    {&TfCalculation::BitBtnDev, "BitBtnDev", "/", "/", {" ", " "}, 20},
    {&TfCalculation::BitBtnLess, "BitBtnLess", "<", "<", {" =>", " =>"}, 20},
    {&TfCalculation::BitBtnMore, "BitBtnMore", ">", ">", {" <=", " <="}, 20},
    {&TfCalculation::BitBtnEqually, "BitBtnEqually", "=", "=", {" <=>", " <=>"}, 20},
    {&TfCalculation::BitBtnLeftBracket, "BitBtnLeftBracket", "(", "(", {" f", nullptr}, 20},
    {&TfCalculation::BitBtnRightBracket, "BitBtnRightBracket", ")", ")", {nullptr, " "}, 20},
    {&TfCalculation::BitBtnColon, "BitBtnColon", ":", ":", {nullptr, " "}, 20},
    {&TfCalculation::BitBtnSpace, "BitBtnSpace", "\u2423", " ", {nullptr, nullptr}, 20},
    {&TfCalculation::BitBtnIf, "BitBtnIf", "if", "if", {" ", nullptr}, 38},
    {&TfCalculation::BitBtnElse, "BitBtnElse", "else", "else", {" ", " "}, 38},
    {&TfCalculation::BitBtnGoto, "BitBtnGoto", "goto", "goto", {" ", " "}, 38},
    {&TfCalculation::BitBtnComment, "BitBtnComment", "//", "//", {" ", nullptr}, 38},
};

}  // namespace

TfCalculation::TfCalculation(TCalculationHost& host, QWidget* parent)
    : TDialogBase("TfCalculation", parent, Qt::Dialog | Qt::WindowMaximizeButtonHint),
      host_(host) {
    // A closed editor deletes itself, so EditAlgorithm returns its result through a local flag
    // rather than through the editor.
    setAttribute(Qt::WA_DeleteOnClose);
    // FormCreate: no run under way, 100 variables "0", nothing marked.
    Marker.Stop = true;
    Vars = NewVariables();
    BuildControls();
}

TfCalculation::~TfCalculation() = default;

// The widgets are made in order: BuildGrids must run before the panels, because they place
// StringGridIN and StringGridVars, which BuildGrids creates.
void TfCalculation::BuildControls() {
    resize(874, 546);
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    Image1 = Named<QLabel>(this, "Image1");
    Image1->setFixedSize(17, 17);
    SetTextKey(*Image1, "");
    LabelValid = Named<QLabel>(this, "LabelValid");
    SetTextKey(*LabelValid, "");
    QFont arialBold(QStringLiteral("Arial"));
    arialBold.setBold(true);
    LabelValid->setFont(arialBold);
    LabelValid->setAlignment(Qt::AlignCenter);
    LabelHeader = Named<QLabel>(this, "LabelHeader");
    SetTextKey(*LabelHeader, "");
    QFont header(QStringLiteral("Arial"), 10);
    header.setBold(true);
    LabelHeader->setFont(header);
    LabelDescript = Named<QLabel>(this, "LabelDescript");
    SetTextKey(*LabelDescript, "");
    // The title grid has two rows (name, description) and three columns: caption, value, and a
    // third column that FormShow narrows to zero width.
    StringGridTitle = Named<QTableWidget>(this, "StringGridTitle", 2, 3);
    StringGridTitle->horizontalHeader()->hide();
    StringGridTitle->verticalHeader()->hide();
    StringGridTitle->verticalHeader()->setDefaultSectionSize(15);
    // The height holds two 15-pixel rows plus 4 pixels of frame.
    StringGridTitle->setFixedHeight(2 * 15 + 4);
    StringGridTitle->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGridTitle->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int row = 0; row < 2; ++row) {
        auto* caption = new QTableWidgetItem;
        // Caption cells are enabled only, so they can be neither selected nor edited.
        caption->setFlags(Qt::ItemIsEnabled);
        caption->setBackground(palette().color(QPalette::Button));
        StringGridTitle->setItem(row, 0, caption);
        StringGridTitle->setItem(row, 1, new QTableWidgetItem);
        StringGridTitle->setItem(row, 2, new QTableWidgetItem);
    }
    // The name and the description: one rule for both.
    ApplyFieldRule(*StringGridTitle, FieldRule(tbl::Algorithms, fld::Name));
    StringGridTitle->hide();
    NewHelpButton(kHelpTopic);

    auto* validity = new QVBoxLayout;
    validity->addWidget(Image1, 0, Qt::AlignHCenter);
    validity->addWidget(LabelValid);
    auto* names = new QVBoxLayout;
    names->addWidget(LabelHeader);
    names->addWidget(LabelDescript);
    names->addWidget(StringGridTitle);
    auto* top = new QHBoxLayout;
    top->addLayout(validity);
    top->addLayout(names, 1);
    top->addWidget(ButtonHelp, 0, Qt::AlignTop);

    BuildGrids();

    PanelInData = Named<QFrame>(this, "PanelInData");
    LabelIN = Named<QLabel>(PanelInData, "LabelIN");
    SetTextKey(*LabelIN, "");
    auto* inLayout = new QVBoxLayout(PanelInData);
    inLayout->setContentsMargins(0, 0, 0, 0);
    inLayout->addWidget(LabelIN);
    inLayout->addWidget(StringGridIN, 1);
    PanelVars = Named<QFrame>(this, "PanelVars");
    LabelVars = Named<QLabel>(PanelVars, "LabelVars");
    SetTextKey(*LabelVars, "");
    auto* varsLayout = new QVBoxLayout(PanelVars);
    varsLayout->setContentsMargins(0, 0, 0, 0);
    varsLayout->addWidget(LabelVars);
    varsLayout->addWidget(StringGridVars, 1);
    Splitter1 = Named<QSplitter>(this, "Splitter1", Qt::Horizontal);
    Splitter1->addWidget(PanelInData);
    Splitter1->addWidget(PanelVars);
    Splitter1->setSizes({533, 341});
    // Moving the splitter changes the source column widths, so the shortened source texts are
    // redone.
    connect(Splitter1, &QSplitter::splitterMoved, this, [this] { FitGridColumns(); });

    LabelAlg = Named<QLabel>(this, "LabelAlg");
    SetTextKey(*LabelAlg, "");
    RichEditAlg_ = Named<QTextEdit>(this, "RichEditAlg");
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::Monospace);
    courier.setPixelSize(12);
    RichEditAlg_->setFont(courier);
    RichEditAlg_->setAcceptRichText(false);
    // The text stays read-only until EnterEditMode, and even then only while no run is under way.
    RichEditAlg_->setReadOnly(true);
    RichEditAlg_->setLineWrapMode(QTextEdit::NoWrap);
    RichEditAlg_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEditAlg_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEditAlg_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter sees each key press before the edit does, so eventFilter can wrap the key's
    // change in one edit block.
    RichEditAlg_->installEventFilter(this);
    PopupRichEditAlg = new QMenu(this);
    PopupRichEditAlg->setObjectName(QStringLiteral("PopupRichEditAlg"));
    Copy = PopupRichEditAlg->addAction(QStringLiteral("Copy"), this, &TfCalculation::CopyClick);
    Paste =
        PopupRichEditAlg->addAction(QStringLiteral("Paste"), this, &TfCalculation::PasteClick);
    // Paste's enabled state is refreshed before each showing of the menu.
    connect(RichEditAlg_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PopupRichEditAlgPopup();
        PopupRichEditAlg->exec(RichEditAlg_->viewport()->mapToGlobal(at));
    });
    // contentsChange fires for programmatic changes as well; RichEditAlgChange filters these out
    // through formatting_, shown_ and ChangeTracking.
    connect(RichEditAlg_->document(), &QTextDocument::contentsChange, this,
            &TfCalculation::RichEditAlgChange);

    auto* upper = new QWidget(this);
    auto* upperLayout = new QVBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    upperLayout->addWidget(Splitter1, 1);
    upperLayout->addWidget(BuildButtonPanel());
    auto* lower = new QWidget(this);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addWidget(LabelAlg);
    lowerLayout->addWidget(RichEditAlg_, 1);
    Splitter2 = Named<QSplitter>(this, "Splitter2", Qt::Vertical);
    Splitter2->addWidget(upper);
    Splitter2->addWidget(lower);
    Splitter2->setSizes({230, 200});

    // The result and the trial run.
    LabeResult = Named<QLabel>(this, "LabeResult", QStringLiteral("Result :"));
    LabeChoiceResult = Named<QLabel>(this, "LabeChoiceResult");
    ComboBoxResVar = Named<QComboBox>(this, "ComboBoxResVar");
    // The names are padded to three digits: n = 7 gives "V007", n = 42 gives "V042", n = 100 gives
    // "V100".
    for (int n = 1; n <= kVariableCount; ++n)
        ComboBoxResVar->addItem(ToQString(std::string("V") + (n < 10 ? "00" : n < 100 ? "0" : "") +
                                          std::to_string(n)));
    ComboBoxResVar->setMaxVisibleItems(14);
    connect(ComboBoxResVar, &QComboBox::activated, this, [this](int index) {
        // The combo's index starts at 0 while variable numbers start at 1.
        VarOfResult = index + 1;
        if (EditMode) EnableOK();
    });
    LabelResultValue = Named<QLabel>(this, "LabelResultValue", QStringLiteral("= 0"));
    SetTextKey(*LabelResultValue, "");
    QFont result(QStringLiteral("Arial"), 10);
    result.setBold(true);
    LabelResultValue->setFont(result);
    LabelTrialCalc = Named<QLabel>(this, "LabelTrialCalc");
    LabelDateCalc = Named<QLabel>(this, "LabelDateCalc");
    DateTimePDateCalc = Named<TDateField>(this, "DateTimePDateCalc");
    // A day picked from the calendar, or a date typed and left: the data are fetched again.
    connect(DateTimePDateCalc->calendarWidget(), &QCalendarWidget::clicked, this,
            &TfCalculation::DateTimePDateCalcCloseUp);
    connect(DateTimePDateCalc, &TDateField::editingFinished, this,
            &TfCalculation::DateTimePDateCalcCloseUp);
    BitBtnStart = Named<QPushButton>(this, "BitBtnStart", QStringLiteral("Start"));
    SetTextKey(*BitBtnStart, "BtnStart");
    BitBtnStartStep = Named<QPushButton>(this, "BitBtnStartStep", QStringLiteral("1 step"));
    SetTextKey(*BitBtnStartStep, "BtnStartStep");
    BitBtnPause = Named<QPushButton>(this, "BitBtnPause", QStringLiteral("Pause"));
    SetTextKey(*BitBtnPause, "BtnPause");
    BitBtnStop = Named<QPushButton>(this, "BitBtnStop", QStringLiteral("Stop"));
    SetTextKey(*BitBtnStop, "BtnStop");
    BitBtnPause->setEnabled(false);
    BitBtnStop->setEnabled(false);
    connect(BitBtnStart, &QPushButton::clicked, this, &TfCalculation::BitBtnStartClick);
    connect(BitBtnStartStep, &QPushButton::clicked, this, &TfCalculation::BitBtnStartStepClick);
    connect(BitBtnPause, &QPushButton::clicked, this, &TfCalculation::BitBtnPauseClick);
    connect(BitBtnStop, &QPushButton::clicked, this, &TfCalculation::BitBtnStopClick);
    Timer1 = new QTimer(this);
    // Every 100 ms the timer calls Timer1Timer; FormClose stops it.
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TfCalculation::Timer1Timer);

    auto* band = new QHBoxLayout;
    band->addWidget(LabeResult);
    band->addWidget(LabeChoiceResult);
    band->addWidget(ComboBoxResVar);
    band->addWidget(LabelResultValue);
    band->addStretch();
    band->addWidget(LabelTrialCalc);
    band->addWidget(LabelDateCalc);
    band->addWidget(DateTimePDateCalc);
    for (QPushButton* button : {BitBtnStart, BitBtnStartStep, BitBtnPause, BitBtnStop})
        band->addWidget(button);

    // The bottom row: Edit, OK, Cancel, Sample, Clear.
    QHBoxLayout* footer = NewFooter(TFooter::OK);
    SetTextKey(*BitBtnOK, "BtnApply");
    // The footer's own handling of OK is removed, so a click only goes through the confirmation
    // and check in BitBtnOKClick.
    disconnect(BitBtnOK, nullptr, this, nullptr);
    connect(BitBtnOK, &QPushButton::clicked, this, &TfCalculation::BitBtnOKClick);
    BitBtnEdit = Named<QPushButton>(this, "BitBtnEdit", QStringLiteral("Edit"));
    SetTextKey(*BitBtnEdit, "BtnEdit");
    BitBtnCancel = Named<QPushButton>(this, "BitBtnCancel", QStringLiteral("Cancel"));
    SetTextKey(*BitBtnCancel, "BtnCancel");
    BitBtnSample = Named<QPushButton>(this, "BitBtnSample", QStringLiteral("Sample"));
    SetTextKey(*BitBtnSample, "BtnSample");
    BitBtnClear = Named<QPushButton>(this, "BitBtnClear", QStringLiteral("Clear"));
    SetTextKey(*BitBtnClear, "BtnClear");
    // Edit is put just before OK in the footer.
    footer->insertWidget(footer->indexOf(BitBtnOK), BitBtnEdit);
    for (QPushButton* button : {BitBtnCancel, BitBtnSample, BitBtnClear})
        footer->addWidget(button);
    // These stay disabled until EnterEditMode enables Cancel, Sample and Clear; OK waits for a
    // change.
    for (QPushButton* button : {BitBtnOK, BitBtnCancel, BitBtnSample, BitBtnClear})
        button->setEnabled(false);
    // Enter belongs to the text and the grids: no button of the editor is a default button.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(BitBtnEdit, &QPushButton::clicked, this, &TfCalculation::BitBtnEditClick);
    connect(BitBtnCancel, &QPushButton::clicked, this, &TfCalculation::BitBtnCancelClick);
    connect(BitBtnSample, &QPushButton::clicked, this, &TfCalculation::BitBtnSampleClick);
    connect(BitBtnClear, &QPushButton::clicked, this, &TfCalculation::BitBtnClearClick);

    // F8 and F9 act as their buttons, and only while these are enabled.
    const auto key = [this](Qt::Key k, QPushButton* button) {
        auto* shortcut = new QShortcut(QKeySequence(k), this);
        connect(shortcut, &QShortcut::activated, this, [button] {
            // The shortcut checks at each press, so F8 and F9 follow the buttons' state during
            // runs and mode switches.
            if (button->isEnabled()) button->click();
        });
    };
    key(Qt::Key_F8, BitBtnStartStep);
    key(Qt::Key_F9, BitBtnStart);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Splitter2, 1);
    layout->addLayout(band);
    layout->addLayout(footer);
}

QWidget* TfCalculation::BuildButtonPanel() {
    PanelButtons = Named<QFrame>(this, "PanelButtons");
    auto* row = new QHBoxLayout(PanelButtons);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(1);
    QFont bold = font();
    bold.setBold(true);
    for (const TTokenButton& token : kTokenButtons) {
        // The button gets its name and caption from the table entry.
        QPushButton* button = Named<QPushButton>(PanelButtons, token.Name, QString::fromUtf8(token.Caption));
        SetTextKey(*button, "");
        button->setFont(bold);
        button->setFixedSize(token.Width, 20);
        // Without focus, a click leaves the keyboard focus and caret in the algorithm text.
        button->setFocusPolicy(Qt::NoFocus);
        // The button is stored through the member pointer before SetHintKey runs below, which
        // needs BitBtnSpace and BitBtnComment already set.
        this->*token.Button = button;
        connect(button, &QPushButton::clicked, this,
                [this, token = &token] { TypeToken(token->Token, token->Spacing); });
        row->addWidget(button);
    }
    SetHintKey(*BitBtnSpace, "BtnSpaceHint");
    SetHintKey(*BitBtnComment, "BtnCommentHint");
    BitBtnCalc = Named<QPushButton>(PanelButtons, "BitBtnCalc", QStringLiteral("="));
    SetTextKey(*BitBtnCalc, "");
    SetHintKey(*BitBtnCalc, "BtnCalcHint");
    BitBtnCalc->setFixedSize(20, 20);
    BitBtnCalc->setIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
    // The button is icon only: the caption set by Named is cleared after the text key is set.
    BitBtnCalc->setText({});
    BitBtnCalc->setFocusPolicy(Qt::NoFocus);
    connect(BitBtnCalc, &QPushButton::clicked, this, &TfCalculation::BitBtnCalcClick);
    row->addWidget(BitBtnCalc);
    row->addSpacing(8);
    const auto edit = [&](const char* name, const char* caption, int width, const char* hint) {
        QPushButton* button = Named<QPushButton>(PanelButtons, name, QString::fromUtf8(caption));
        SetTextKey(*button, "");
        button->setFixedSize(width, 20);
        button->setToolTip(QString::fromLatin1(hint));
        button->setFocusPolicy(Qt::NoFocus);
        row->addWidget(button);
        return button;
    };
    BitBtnBackspace = edit("BitBtnBackspace", "\u2190", 36, "Backspace");
    BitBtnEnter = edit("BitBtnEnter", "\u21B5", 44, "Enter");
    BitBtnDel = edit("BitBtnDel", "Del", 36, "Delete");
    connect(BitBtnBackspace, &QPushButton::clicked, this, &TfCalculation::BitBtnBackspaceClick);
    connect(BitBtnEnter, &QPushButton::clicked, this, &TfCalculation::BitBtnEnterClick);
    connect(BitBtnDel, &QPushButton::clicked, this, &TfCalculation::BitBtnDelClick);
    row->addStretch();
    // Every button of the panel, including the calculator and the editing keys, starts disabled
    // until edit mode.
    SetTokenButtonsEnabled(false);
    return PanelButtons;
}

void TfCalculation::SetTokenButtonsEnabled(bool enabled) {
    for (QPushButton* button : PanelButtons->findChildren<QPushButton*>())
        button->setEnabled(enabled);
}

// Texts and hints are read first, then the algorithm is shown, then view mode is set and the text
// coloured. ChangeTracking and shown_ are set last, so RichEditAlgChange ignores the changes made
// while loading and colouring.
void TfCalculation::FormShow() {
    const TLangFile texts = ReadTexts(kFile, kSection);
    const auto read = [&](const char* key) { return texts.Read(kSection, key, ""); };
    labelINView_ = read("LabelINView");
    labelINEdit_ = read("LabelINEdit");
    labelVarView_ = read("LabelVARView");
    labelVarEdit_ = read("LabelVAREdit");
    labelAlgView_ = read("LabelAlgView");
    labelAlgEdit_ = read("LabelAlgEdit");
    varInsHint1_ = read("BtnVarInsHintPart1");
    varInsHint2_ = read("BtnVarInsHintPart2");
    inInsHint1_ = read("BtnInInsHintPart1");
    inEditHint_ = read("BtnInEditHint");
    inDelHint_ = read("BtnInDelHint");
    StringGridTitle->item(0, 0)->setText(ToQString(read("TitleName")));
    StringGridTitle->item(1, 0)->setText(ToQString(read("TitleDescr")));
    StringGridIN->setHorizontalHeaderLabels(
        {ToQString(" " + read("ColName")), ToQString(" " + read("ColValue")), {}, {}, {},
         ToQString(" " + read("ColObjSource")), ToQString(" " + read("ColPartSource"))});
    StringGridVars->setHorizontalHeaderLabels(
        {ToQString(" " + read("ColName")), {}, ToQString(" " + read("ColDescr"))});
    // The name columns show their title and the names I100 and V100 whole.
    for (QTableWidget* grid : {StringGridIN, StringGridVars})
        WidenColumnToTexts(*grid, 0, grid->columnWidth(0));
    Copy->setText(ToQString(read("PopupCopy")));
    Paste->setText(ToQString(read("PopupPaste")));
    // Each row's buttons get a hint that quotes that row's input name or variable name.
    for (int n = 1; n <= kVariableCount; ++n) {
        const std::string in = InData(n).Name;
        const std::string var = ToStdString(StringGridVars->item(n - 1, 0)->text().trimmed());
        InsertIn[n - 1]->setToolTip(ToQString(inInsHint1_ + " '" + in + "' " + varInsHint2_));
        EditIn[n - 1]->setToolTip(ToQString(inEditHint_ + " '" + in + "' "));
        DelIn[n - 1]->setToolTip(ToQString(inDelHint_ + " '" + in + "' "));
        InsertVar[n - 1]->setToolTip(ToQString(varInsHint1_ + " " + var + " " + varInsHint2_));
    }

    // Algorithm must be set before the form is shown; EditAlgorithm does this.
    ShowAlgorithm(*Algorithm);
    // The title is the edited algorithm's name (the program's, for one without a name).
    setWindowTitle(AlgName.empty() ? QStringLiteral("Vemly") : ToQString(AlgName));
    EnterViewMode();
    ColorAllLines();
    // Loading and colouring are no edits the user could undo.
    RichEditAlg_->document()->clearUndoRedoStacks();
    // characterCount counts the document's final paragraph separator, hence the minus one. This is
    // the base for the length difference in RichEditAlgChange.
    LastTextLength = RichEditAlg_->document()->characterCount() - 1;
    PasteLength = 0;
    ChangeTracking = true;
    shown_ = true;
    // The zero-width third column is where EnterEditMode puts the current cell.
    StringGridTitle->setColumnWidth(2, 0);
}

void TfCalculation::FormClose() {
    // A run going on ends after its current line.
    Marker.Stop = true;
    Timer1->stop();
    // The errors window is closed only if it still exists.
    if (!Errors.isNull()) Errors->close();
}

// Only data rows numbered 1 to kVariableCount are shown; others are ignored. Trial inputs are
// fetched only when the algorithm has data. The text is loaded with tracking off, so no colouring
// is triggered.
void TfCalculation::ShowAlgorithm(const Algorithm01& a) {
    DateTimePDateCalc->setDate(ToQDate(DateCalc));
    fetchedDate_ = DateCalc;
    AlgID = a.ID;
    AlgValid = a.Valid;
    AlgIDParent = a.IDParent;
    AlgName = a.Name;
    AlgDescript = a.Descript;
    LabelHeader->setText(ToQString(AlgName));
    LabelDescript->setText(ToQString(AlgDescript));
    if (!a.INDataList.empty()) {
        for (const ExtData& datum : a.INDataList)
            if (datum.N >= 1 && datum.N <= kVariableCount) SetInDataRow(datum.N, datum);
        FetchTrialInputs(FromQDate(DateTimePDateCalc->date()));
    }
    for (const VarDescr& var : a.VarDescrList)
        if (var.NVar >= 1 && var.NVar <= kVariableCount)
            StringGridVars->item(var.NVar - 1, 2)->setText(ToQString(var.Descript));
    {
        const TFlagScope quiet(ChangeTracking, false);
        // The stored text is converted for editing here; BuildAlgorithm applies
        // StoredAlgorithmText when building it back.
        RichEditAlg_->setPlainText(ToQString(EditorAlgorithmText(a.Text)));
    }
    ClearVarValues(0);
    ShowInDataValues(0);
    VarOfResult = ValidVarOfResult(a.VarOfResult);
    // The combo's index is the variable number minus one.
    ComboBoxResVar->setCurrentIndex(VarOfResult - 1);
    ShowValidity();
}

// The name and description come from the title grid, which EnterEditMode fills from the labels.
// Rows with IDObject -1 count as empty and are left out, as are empty variable descriptions.
Algorithm01 TfCalculation::BuildAlgorithm() {
    Algorithm01 a;
    a.ID = AlgID;
    a.Valid = AlgValid;
    a.IDParent = AlgIDParent;
    a.Name = ToStdString(StringGridTitle->item(0, 1)->text());
    a.Descript = ToStdString(StringGridTitle->item(1, 1)->text());
    for (int n = 1; n <= kVariableCount; ++n)
        if (InData(n).IDObject != -1) a.INDataList.push_back(InData(n));
    for (int n = 1; n <= kVariableCount; ++n) {
        const std::string text = ToStdString(StringGridVars->item(n - 1, 2)->text());
        if (!text.empty()) a.VarDescrList.push_back(VarDescr{n, text});
    }
    a.Text = StoredAlgorithmText(ToStdString(RichEditAlg_->toPlainText()));
    a.VarOfResult = VarOfResult;
    return a;
}

void TfCalculation::ShowErrors(const TErrorList01& list, bool modal) {
    if (!Errors.isNull()) Errors->close();
    // A new errors window replaces any earlier one. It is placed 20 pixels in from the right edge
    // and 20 pixels below the top of the variables panel.
    Errors = new TfErrors(*this, this);
    Errors->ErrorList = list;
    const QRect frame = frameGeometry();
    const int top = frame.top() + PanelVars->mapTo(this, QPoint(0, 0)).y() + 20;
    Errors->move(frame.left() + frame.width() - Errors->width() - 20, top);
    if (modal)
        Errors->ExecModal();
    else
        Errors->show();
}

// The result tells whether the dialog may close. A valid algorithm is stored. An invalid one is
// stored on Yes, closes without storing on No, and stays open on Cancel.
bool TfCalculation::CheckAndStore() {
    {
        const TBusyMessage busy(TBusyKind::Prepare);
        ClearVarValues(0);
        ShowInDataValues(0);
        // The algorithm is built once to be prepared and checked, then built again at the store.
        WorkAlgorithm = BuildAlgorithm();
        Program = PrepareAlgorithm(WorkAlgorithm.Text, WorkAlgorithm.INDataList);
        CheckErrors = Program.Errors;
    }
    AlgValid = CheckErrors.empty();
    if (!AlgValid) ShowErrors(CheckErrors, true);
    ShowValidity();
    if (!AlgValid) {
        // Cancel goes back to the editor; No closes it without storing.
        const int answer = MessageDlg(Question("QuestionStrInvalid", "Calculation is invalid !!!"),
                                      TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel, this);
        // No returns true, closing without storing; Cancel returns false, keeping the editor.
        if (answer != mrYes) return answer == mrNo;
    }
    *Algorithm = BuildAlgorithm();
    // Stored may be null; the algorithm itself is written in either case.
    if (Stored != nullptr) *Stored = true;
    return true;
}

std::string TfCalculation::Question(const char* key, const char* fallback) const {
    const TLangFile texts(ShellServices().LangPath() + kFile);
    // Two-character "\n" sequences in the language file become real line breaks.
    return ReplaceAllText(texts.Read(kSection, key, fallback), "\\n", "\n");
}

void TfCalculation::BitBtnOKClick() {
    // Only Yes goes on; the dialog closes only if CheckAndStore allows it.
    if (MessageDlg(Question("QuestionStrOK", "You really want to save changes ?"),
                   TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel, this) != mrYes)
        return;
    if (CheckAndStore()) done(Accepted);
}

void TfCalculation::BitBtnCancelClick() {
    // The question is asked only while OK is enabled, that is, after a change in edit mode;
    // otherwise Cancel closes at once. Only Yes closes.
    if (BitBtnOK->isEnabled() &&
        MessageDlg(Question("QuestionStrCancel", "You really want to save changes ?"),
                   TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel, this) != mrYes)
        return;
    done(Rejected);
}

void TfCalculation::BitBtnEditClick() {
    EnterEditMode();
}

void TfCalculation::BitBtnClearClick() {
    if (MessageDlg(Question("QuestionStrClear", "You really want to clear all given calculations ?"),
                   TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel, this) == mrYes)
        ClearAll();
}

void TfCalculation::BitBtnSampleClick() {
    (new TfCopyAlg(*this))->ExecModal();
}

// Each input row is emptied: IDObject -1 marks it empty, and its value returns to "0". Columns 1,
// 5 and 6 are the value and the two source columns. OK is enabled because clearing is a change.
void TfCalculation::ClearAll() {
    for (int n = 1; n <= kVariableCount; ++n) {
        ExtData& d = InData(n);
        d.IDObject = -1;
        d.DataStr = "0";
        for (const int column : {1, 5, 6}) StringGridIN->item(n - 1, column)->setText({});
        StringGridVars->item(n - 1, 2)->setText({});
    }
    ShowRowButtons();
    RichEditAlg_->clear();
    VarOfResult = 1;
    ComboBoxResVar->setCurrentIndex(0);
    AlgValid = true;
    ShowValidity();
    BitBtnOK->setEnabled(true);
}

void TfCalculation::EnterEditMode() {
    EditMode = true;
    BitBtnEdit->setEnabled(false);
    BitBtnOK->setEnabled(false);
    for (QPushButton* button : {BitBtnCancel, BitBtnSample, BitBtnClear}) button->setEnabled(true);
    LabelIN->setText(ToQString(labelINEdit_));
    LabelVars->setText(ToQString(labelVarEdit_));
    LabelAlg->setText(ToQString(labelAlgEdit_));
    LabeChoiceResult->show();
    ComboBoxResVar->setEnabled(true);
    StringGridVars->setEditTriggers(QAbstractItemView::DoubleClicked |
                                    QAbstractItemView::EditKeyPressed |
                                    QAbstractItemView::AnyKeyPressed);
    // The text becomes editable only when no run is under way.
    RichEditAlg_->setReadOnly(!Marker.Stop);
    // The shown name and description are copied into the cells that BuildAlgorithm reads back.
    StringGridTitle->item(0, 1)->setText(LabelHeader->text());
    StringGridTitle->item(1, 1)->setText(LabelDescript->text());
    // The title grid takes the place of the name and description.
    LabelHeader->hide();
    LabelDescript->hide();
    StringGridTitle->show();
    // The current cell goes to the zero-width column, so no visible cell starts out current.
    StringGridTitle->setCurrentCell(0, 2);
    FitTitleColumns();
    SetTokenButtonsEnabled(true);
    ShowRowButtons();
}

void TfCalculation::EnterViewMode() {
    EditMode = false;
    BitBtnEdit->setEnabled(true);
    for (QPushButton* button : {BitBtnOK, BitBtnCancel, BitBtnSample, BitBtnClear})
        button->setEnabled(false);
    LabelIN->setText(ToQString(labelINView_));
    LabelVars->setText(ToQString(labelVarView_));
    LabelAlg->setText(ToQString(labelAlgView_));
    LabeChoiceResult->hide();
    ComboBoxResVar->setEnabled(false);
    StringGridVars->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RichEditAlg_->setReadOnly(true);
    StringGridTitle->hide();
    LabelHeader->show();
    LabelDescript->show();
    SetTokenButtonsEnabled(false);
    ShowRowButtons();
}

void TfCalculation::ShowValidity() {
    const TLangFile texts(ShellServices().LangPath() + kFile);
    // The colours are given as blue-green-red: 0x008000 is green and 0x0000FF is red.
    LabelValid->setText(AlgValid ? QStringLiteral("valid") : QStringLiteral("invalid"));
    LabelValid->setStyleSheet(QStringLiteral("color: %1").arg(
        Bgr(AlgValid ? 0x008000 : 0x0000FF).name()));
    const std::string picture = AlgValid ? "formula02.ico" : "formula02inv.ico";
    // The icon is loaded from the program's data path.
    Image1->setPixmap(QIcon(ToQString(ShellServices().State().DataPath + picture)).pixmap(17, 17));
}

void TfCalculation::resizeEvent(QResizeEvent* event) {
    TDialogBase::resizeEvent(event);
    // The title columns are fitted only while the title grid is shown.
    if (!StringGridTitle->isHidden()) FitTitleColumns();
    FitGridColumns();
}

void TfCalculation::FitTitleColumns() {
    // The caption column takes the widest of 90 and the two captions; the value column takes the
    // rest, less 2. For example, a 600-pixel viewport with 90 for the captions gives 508.
    const int captions = std::max(
        {kTitleCaptionWidth, CellWidth(*StringGridTitle, StringGridTitle->item(0, 0)->text()),
         CellWidth(*StringGridTitle, StringGridTitle->item(1, 0)->text())});
    StringGridTitle->setColumnWidth(0, captions);
    StringGridTitle->setColumnWidth(1, StringGridTitle->viewport()->width() - captions - 2);
}

void TfCalculation::FitGridColumns() {
    // The description and source columns stretch by themselves (their header's resize mode);
    // the texts are shortened again to their new widths.
    const TRedrawScope in(*StringGridIN);
    // Only filled rows show a source text to shorten.
    for (int n = 1; n <= kVariableCount; ++n)
        if (InData(n).IDObject != -1) ShowSource(n);
}

// --- The line mark ------------------------------------------------------------------------

std::pair<int, int> TfCalculation::LineSpan(int n) const {
    const QTextBlock block = RichEditAlg_->document()->findBlockByNumber(n - 1);
    if (n < 1 || !block.isValid()) return {-1, 0};
    return {block.position(), block.length() - 1};
}

// The mark is an extra selection of the edit: it lies over the text without being part of it,
// so it is no change of the text and no step of its undo history.
void TfCalculation::SetLineBackColor(std::uint32_t color, int start, int length) {
    // A missing or empty line gets no mark.
    if (start < 0 || length == 0) return;
    QTextEdit::ExtraSelection mark;
    mark.cursor = QTextCursor(RichEditAlg_->document());
    mark.cursor.setPosition(start);
    mark.cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    mark.format.setBackground(Bgr(color));
    // The earlier extra selections are replaced, so at most one line is marked.
    RichEditAlg_->setExtraSelections({mark});
}

void TfCalculation::ResetLineBackColor(int start, int length) {
    if (start < 0 || length == 0) return;
    // All extra selections are cleared; start and length only decide whether anything is done.
    RichEditAlg_->setExtraSelections({});
}

void TfCalculation::MarkLine(int line, std::uint32_t color) {
    const auto [start, length] = LineSpan(line);
    SetLineBackColor(color, start, length);
    // MarkedLine is set even when the line has no span to mark.
    MarkedLine = line;
}

void TfCalculation::ClearLineMark() {
    // -1 means no line is marked.
    if (MarkedLine == -1) return;
    const auto [start, length] = LineSpan(MarkedLine);
    ResetLineBackColor(start, length);
    MarkedLine = -1;
}

// --- Text entry ----------------------------------------------------------------------------

void TfCalculation::EnableOK() {
    if (EditMode) BitBtnOK->setEnabled(true);
}

void TfCalculation::RichEditAlgChange() {
    // Changes made by the colouring itself, and those made before the form is shown, are ignored.
    if (formatting_ || !shown_) return;
    const int length = RichEditAlg_->document()->characterCount() - 1;
    // An edit moves the text, so a marked line no longer matches its mark and is unmarked.
    if (MarkedLine != -1) ClearLineMark();
    if (ChangeTracking) {
        const TFlagScope quiet(ChangeTracking, false);
        const TRedrawScope redraw(*RichEditAlg_->viewport());
        // A paste that replaces a selection can change the length by less than it inserts, so the
        // pasted length is a floor. For example, pasting 10 characters over 8 gives 2, raised to
        // 10, and colours from caret - 13 to caret. A typed key or a deletion gives d < 3, and
        // only its line is coloured.
        int d = length - LastTextLength;
        if (d < PasteLength) d = PasteLength;
        // The colouring joins the edit that changed the text: one undo takes back both.
        QTextCursor join(RichEditAlg_->document());
        join.joinPreviousEditBlock();
        if (d < 3) {
            // The caret stays: the key's edit block is not finished, and a moved caret would
            // scroll the view to a place not laid out yet.
            const TFlagScope format(formatting_, true);
            const int caret = RichEditAlg_->textCursor().selectionStart();
            FormatLine(*RichEditAlg_->document(), RichEditAlg_->document()->findBlock(caret));
        } else {
            const int caret = RichEditAlg_->textCursor().position();
            ColorLines(caret - d - 3, caret);
        }
        join.endEditBlock();
    }
    // Reset after each change, so the next key is not taken for a paste.
    PasteLength = 0;
    LastTextLength = length;
    EnableOK();
}

void TfCalculation::ColorLines(int from, int to) {
    QTextDocument& document = *RichEditAlg_->document();
    // A text shorter than two characters is not coloured.
    if (document.characterCount() - 1 < 2) return;
    const TFlagScope quiet(ChangeTracking, false);
    const TFlagScope format(formatting_, true);
    const TRedrawScope redraw(*RichEditAlg_->viewport());
    // One edit block: the document lays itself out once, at its end. The caret is not moved:
    // inside an unfinished block its place is not laid out yet, and the view would jump.
    QTextCursor edits(&document);
    edits.beginEditBlock();
    // A negative start is clamped to 0. A `to` past the text finds no block, so the loop runs to
    // the last block; ColorAllLines relies on this.
    QTextBlock block = document.findBlock(std::max(0, from));
    const QTextBlock last = document.findBlock(std::max(0, to));
    for (; block.isValid(); block = block.next()) {
        FormatLine(document, block);
        if (block == last) break;
    }
    edits.endEditBlock();
}

void TfCalculation::ColorAllLines() {
    ColorLines(0, RichEditAlg_->document()->characterCount());
}

void TfCalculation::TypeText(const std::string& t) {
    const TFlagScope quiet(ChangeTracking, false);
    const TRedrawScope redraw(*RichEditAlg_->viewport());
    // insertText replaces any selection. Tracking is off because the text colours its own line
    // here, which after a "\n" is the new line.
    QTextCursor caret = RichEditAlg_->textCursor();
    // The text and its colouring are one undo step.
    caret.beginEditBlock();
    caret.insertText(ToQString(t));
    {
        const TFlagScope format(formatting_, true);
        FormatLine(*RichEditAlg_->document(), caret.block());
    }
    caret.endEditBlock();
    // Only now, with the block laid out, may the view follow the caret.
    RichEditAlg_->setTextCursor(caret);
}

// charsBefore is the selection start. before is the character just before the selection, or 0 at
// the start. after is the character just after it, or 0 at the end of the text.
void TfCalculation::CaretNeighbours(int& charsBefore, char32_t& before, char32_t& after) const {
    const QTextCursor caret = RichEditAlg_->textCursor();
    const QTextDocument& document = *RichEditAlg_->document();
    const int start = caret.selectionStart();
    const int end = caret.selectionEnd();
    const int length = document.characterCount() - 1;
    charsBefore = start;
    const auto at = [&](int position) -> char32_t {
        const QChar c = document.characterAt(position);
        // Block separators are line breaks.
        return c == QChar::ParagraphSeparator ? U'\n' : c.unicode();
    };
    before = start > 0 ? at(start - 1) : 0;
    // The shown text ends with a line break: before it stands the end of the text, where no
    // blank is put; any other line break is a character after the caret like the others.
    after = end < length - 1 || (end == length - 1 && at(end) != U'\n') ? at(end) : 0;
}

void TfCalculation::TypeToken(const std::string& token, const TTokenSpacing& spacing) {
    int charsBefore = 0;
    char32_t before = 0, after = 0;
    CaretNeighbours(charsBefore, before, after);
    TypeText(SpacedToken(token, spacing, charsBefore, before, after));
    RichEditAlg_->setFocus();
}

void TfCalculation::BitBtnCalcClick() {
    // The calculator opens 7 pixels to the right of its button. An empty result types nothing.
    const QPoint at = BitBtnCalc->mapToGlobal(QPoint(BitBtnCalc->width() + 7, 0));
    const std::string result = ShowCalculator("", at.x(), at.y());
    if (!result.empty()) TypeToken(result, kOperandSpacing);
}

// The events go through sendEvent to the edit, so the event filter gets them and gives them the
// same edit-block handling as real keys.
void TfCalculation::PressKey(int key) {
    RichEditAlg_->setFocus();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(RichEditAlg_, &press);
    QApplication::sendEvent(RichEditAlg_, &release);
}

void TfCalculation::BitBtnBackspaceClick() {
    PressKey(Qt::Key_Backspace);
}

void TfCalculation::BitBtnDelClick() {
    PressKey(Qt::Key_Delete);
}

void TfCalculation::ColorSplitLine() {
    const TFlagScope quiet(ChangeTracking, false);
    const TFlagScope format(formatting_, true);
    const TRedrawScope redraw(*RichEditAlg_->viewport());
    const int p = RichEditAlg_->textCursor().position();
    // At the very start there is no line before the caret to colour.
    if (p == 0) return;
    // The caret stays: moving it inside the key's unfinished edit block scrolls the view.
    FormatLine(*RichEditAlg_->document(), RichEditAlg_->document()->findBlock(p - 1));
}

void TfCalculation::BitBtnEnterClick() {
    // The new line, then the line that was split.
    TypeText("\n");
    ColorSplitLine();
    RichEditAlg_->setFocus();
}

bool TfCalculation::eventFilter(QObject* watched, QEvent* event) {
    if (watched == RichEditAlg_) {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // The clipboard length is taken before the edit pastes, so RichEditAlgChange sees it
            // as a floor. Carriage returns are not counted.
            if (key->matches(QKeySequence::Paste) ||
                (key->key() == Qt::Key_Insert && key->modifiers() == Qt::ShiftModifier))
                PasteLength =
                    static_cast<int>(QApplication::clipboard()->text().remove(u'\r').size());
            // Undo and redo go to the edit unwrapped; every other key runs inside one outer edit
            // block.
            if (!key->matches(QKeySequence::Undo) && !key->matches(QKeySequence::Redo)) {
                // The key's change is one edit block, which the colouring of the change handler
                // joins: one undo takes back the character and its colouring.
                // The edit scrolls to its caret inside the unfinished block, where the new
                // lines are not laid out yet: the view is put back and follows the caret once
                // the block is done.
                QScrollBar* vertical = RichEditAlg_->verticalScrollBar();
                QScrollBar* horizontal = RichEditAlg_->horizontalScrollBar();
                const int top = vertical->value();
                const int left = horizontal->value();
                QTextCursor block(RichEditAlg_->document());
                block.beginEditBlock();
                // QObject::event is public where the edit's override is protected. Calling it
                // directly skips the event filters, so this filter is not entered again.
                static_cast<QObject*>(RichEditAlg_)->event(event);
                // The line that was split; the new line was coloured by the change handler.
                if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                    ChangeTracking)
                    ColorSplitLine();
                block.endEditBlock();
                vertical->setValue(top);
                horizontal->setValue(left);
                RichEditAlg_->ensureCursorVisible();
                // The key has been delivered; returning true stops it from being delivered a
                // second time.
                return true;
            }
        }
    }
    return TDialogBase::eventFilter(watched, event);
}

void TfCalculation::PopupRichEditAlgPopup() {
    // Paste is offered only in edit mode and while no run holds the text read-only.
    Paste->setEnabled(EditMode && !RichEditAlg_->isReadOnly());
    Copy->setEnabled(true);
}

void TfCalculation::CopyClick() {
    RichEditAlg_->copy();
}

void TfCalculation::PasteClick() {
    // The length is recorded before pasting, without carriage returns, as in the event filter.
    PasteLength = static_cast<int>(QApplication::clipboard()->text().remove(u'\r').size());
    RichEditAlg_->paste();
}

void TfCalculation::keyPressEvent(QKeyEvent* event) {
    // Esc asks as Cancel does.
    if (event->key() == Qt::Key_Escape) {
        // Without an enabled Cancel, that is, in view mode, Esc closes at once.
        if (BitBtnCancel->isEnabled())
            BitBtnCancelClick();
        else
            done(Rejected);
        return;
    }
    TDialogBase::keyPressEvent(event);
}

// --- The entry point -------------------------------------------------------------------------

namespace {

// The program's tree chooser in its data-source mode.
class TChooserHost : public TCalculationHost {
public:
    void ChooseSource(ExtData& datum, int idExcluded) override {
        // Without the main form, no source is chosen and `datum` is left as it was.
        if (fMain == nullptr) return;
        TfChoice& choice = *fMain->fChoice;
        choice.Mode = TfChoice::kModeDataSource;
        choice.IDExcluded = idExcluded;
        choice.Source = &datum;
        choice.ExecModal();
        // The chooser keeps no pointer to `datum` after it returns.
        choice.Source = nullptr;
    }
};

}  // namespace

bool EditAlgorithm(QWidget* parent, Algorithm01& algorithm, TDateTime date) {
    // The chooser is static, so the reference the editor holds to it outlives every editor.
    static TChooserHost chooser;
    bool stored = false;
    auto* editor = new TfCalculation(chooser, parent);
    editor->Algorithm = &algorithm;
    editor->DateCalc = date;
    editor->EditMode = false;
    // The editor deletes itself when it closes, so the result comes back through the local flag;
    // it is true only when CheckAndStore wrote the algorithm.
    editor->Stored = &stored;
    editor->ExecModal();
    return stored;
}
