// What the backup, recovery and delete-budget dialogs share.
#include "exchange/RestartDialog.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <exception>

#include "exchange/RestartRequests.h"
#include "platform/EventLoop.h"
#include "platform/Text.h"
#include "shell/FrameWidgets.h"
#include "shell/MessageDlg.h"
#include "shell/ShellServices.h"
#include "shell/U_formmain.h"
#include "shell/Ulanguage_widgets.h"
#include "store/FieldRules.h"
#include "store/FieldRules_widgets.h"

TRestartDialog::TRestartDialog(TfMain& main, const char* name, const char* texts, int helpTopic)
    : TDialogBase(name, &main, Qt::Tool), main_(main), texts_(texts) {
    // The dialog frees itself once closed, so nothing may keep a pointer to it past its close.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    LabelHeader = NewHeaderLabel(this);
    NewHelpButton(helpTopic);
    LabelBudgetName = Named<QLabel>(this, "LabelBudgetName");
    SetTextKey(*LabelBudgetName, "");
    MemoDescript = Named<QPlainTextEdit>(this, "MemoDescript");
    MemoDescript->setFocusPolicy(Qt::NoFocus);
    // Made without a parent; adding it to the dialog's layout below gives it an owner, and
    // subclasses fill it through Body() with their rows.
    body_ = new QVBoxLayout;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(NewHeaderRow(*LabelHeader, *ButtonHelp));
    layout->addWidget(LabelBudgetName);
    layout->addWidget(MemoDescript);
    layout->addLayout(body_);
    layout->addStretch(1);
    layout->addLayout(NewFooter(TFooter::OKExit, TFooterDefaults::Empty));
}

QLineEdit* TRestartDialog::NewEditYES() {
    EditYES = Named<QLineEdit>(this, "EditYES");
    ApplyFieldRule(*EditYES, InputLineRule());
    // For example "yes" typed becomes "YES", so YesTyped() turns true and OK follows OKAllowed()
    // at once.
    connect(EditYES, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            // Blocks the signal so that setText does not run this handler a second time.
            const QSignalBlocker quiet(EditYES);
            EditYES->setText(upper);
        }
        EditYES->setCursorPosition(upper.size());
        UpdateOK();
    });
    return EditYES;
}

// False while the dialog has no confirmation edit, as in the backup dialog.
bool TRestartDialog::YesTyped() const { return EditYES && EditYES->text() == QStringLiteral("YES"); }

void TRestartDialog::UpdateOK() { BitBtnOK->setEnabled(OKAllowed()); }

// ShowInputs runs before UpdateOK, since OKAllowed may read the inputs that it fills.
void TRestartDialog::FormShow() {
    const TMainState& state = ShellServices().State();
    ImageLogo->setPixmap(QPixmap::fromImage(main_.LogoBitmap));
    StyleDescriptionMemo(*MemoDescript, main_.MemoColor);
    const TLangFile texts = ReadTexts(std::string(texts_) + ".lng", texts_);
    setWindowTitle(LabelHeader->text());
    RestartStr = texts.Read(texts_, "RestartStr", "");
    NotWrittenStr = texts.Read(texts_, "NotWrittenStr",
                               "The request could not be written; nothing was changed:");
    LoadDescription(state.LangPath + texts_ + "Txt01.lng", *MemoDescript);
    LabelBudgetName->setText(ToQString("'" + state.BudgetName + "'"));
    ShowInputs();
    UpdateOK();
    // The texts read may need more room than the dialog's size gives (wrapped steps).
    FitHeightToTexts();
}

void TRestartDialog::accept() {
    // Everything is disabled before the write, so no second OK or Exit can arrive while the
    // messages run.
    for (QWidget* control : Inputs()) control->setEnabled(false);
    BitBtnOK->setEnabled(false);
    BtnExit->setEnabled(false);
    // Lets pending events run, so the disabled controls are drawn before the write, which may take
    // a while.
    LetMessagesRun();
    try {
        // The next start opens the tree on the node selected now, as after a close.
        ShellServices().SaveTreeState();
        // A request with no archive (nullopt) leaves the stored Startup1 setting as it is, as
        // WriteRestartRequest writes it only when given.
        WriteRestartRequest(RequestCode(), ShellServices().BudgetPath(), RequestArchive());
    } catch (const std::exception& error) {
        // The request is written in one transaction: the settings are as they were, and the
        // dialog stays open with what was entered, to try again or leave.
        MessageDlg(NotWrittenStr + "\n" + error.what(), TMsgDlgType::mtError, mbOK, this);
        for (QWidget* control : Inputs()) control->setEnabled(true);
        BtnExit->setEnabled(true);
        // OK is not simply enabled; it follows OKAllowed() again, so a confirmation word that is
        // not "YES" still keeps it off.
        UpdateOK();
        return;
    }
    MessageDlg(RestartStr, TMsgDlgType::mtWarning, mbOK, this);
    // The flag is set before the main window closes, so the close can read it.
    main_.State().RestartRequested = true;
    TDialogBase::accept();
    main_.close();
}
