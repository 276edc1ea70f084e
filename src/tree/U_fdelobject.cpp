// The delete-object dialog: deletes the selected object of the main tree, after the user typed
// "YES", as one "DEL" transaction whose snapshot lets the journal bring the object back.
#include "tree/U_fdelobject.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "platform/EventLoop.h"
#include "platform/Text.h"
#include "shell/MessageDlg.h"
#include "shell/ShellServices.h"
#include "shell/U_formmain.h"
#include "shell/Ulanguage_widgets.h"
#include "store/FieldRules.h"
#include "store/FieldRules_widgets.h"
#include "store/U_dm.h"
#include "tree/TreeChange.h"
#include "tree/U_fdelobject_snapshots.h"

namespace {

// The language file and section from which FormShow reads the second header, the reasons and the
// snapshot error; the help button opens topic kHelpTopic.
constexpr const char* kFile = "DelObject.lng";
constexpr const char* kSection = "DelObject";
constexpr int kHelpTopic = 2040;

// The text with the letters a to z upper-cased and every other character as it is.
QString UpperLatin(QString text) {
    // Only the Latin a to z are moved, by the fixed distance between the two ranges ('y' becomes
    // 'Y'); accented or other letters stay as typed, so only the Latin spelling can equal "YES".
    for (QChar& c : text)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - u'a' + u'A');
    return text;
}

}  // namespace

// Builds the controls and the layout only; the object, its texts and the description come in
// FormShow. The blinking warning works on the header label itself, so a reason not to delete shows
// in the header.
TfDelObject::TfDelObject(TfMain& main)
    : TDialogBase("TfDelObject", &main),
      LabelHeader(NewHeaderLabel(this)),
      Blink(*LabelHeader, TWarningBlink::TKind::Header),
      main_(main) {
    // The dialog frees itself when it closes, so no caller may keep a pointer to it past that.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);

    SetTextKey(*LabelHeader, "LabelHeader1");
    NewHelpButton(kHelpTopic);
    Image1 = Named<QLabel>(this, "Image1");
    Image1->setFixedSize(17, 17);
    SetTextKey(*Image1, "");
    LabelName = Named<QLabel>(this, "LabelName");
    LabelDescript = Named<QLabel>(this, "LabelDescript");
    for (QLabel* label : {LabelName, LabelDescript}) SetTextKey(*label, "");
    MemoDescript = Named<QPlainTextEdit>(this, "MemoDescript");
    MemoDescript->setReadOnly(true);
    MemoDescript->setFocusPolicy(Qt::NoFocus);
    MemoDescript->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The read-only description takes the button face as its background, so it reads as a panel
    // rather than as an input.
    QPalette face = MemoDescript->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    MemoDescript->setPalette(face);
    EditYes = Named<QLineEdit>(this, "EditYes");
    ApplyFieldRule(*EditYes, InputLineRule());

    QHBoxLayout* top = NewHeaderRow(*LabelHeader, *ButtonHelp);
    auto* object = new QGridLayout;
    object->addWidget(Image1, 0, 0);
    object->addWidget(LabelName, 0, 1);
    object->addWidget(LabelDescript, 1, 1);
    object->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(object);
    layout->addWidget(MemoDescript, 1);
    layout->addWidget(EditYes);
    layout->addLayout(NewFooter(TFooter::OKExit));
    resize(365, 250);
    // OK stays off until EditYesChange sees "YES" and neither children nor data users stand in the
    // way.
    setTabOrder(EditYes, BitBtnOK);
    BitBtnOK->setEnabled(false);

    connect(EditYes, &QLineEdit::textChanged, this, &TfDelObject::EditYesChange);
}

TfDelObject::~TfDelObject() = default;

void TfDelObject::FormShow() {
    const TMainState& state = ShellServices().State();
    const TObjectIndex& index = ShellServices().Index();
    // The selected object and its budget are taken at show time: id_ and folder_ name the object
    // for FormActivate and the DEL transaction, idParent_ is the node ApplyTreeChange gets.
    id_ = state.IDObject;
    folder_ = state.BudgetPath;
    const TIndexNode& node = index.Node(index.IndexOf(id_, folder_));
    idParent_ = node.Info.IDParent;

    ImageLogo->setPixmap(QPixmap::fromImage(main_.LogoBitmap));
    const TLangFile texts = ReadTexts(kFile, kSection);
    // Taken before FormActivate can swap the header to Header2Text, so the title keeps the first
    // header.
    setWindowTitle(LabelHeader->text());
    Header2Text = texts.Read(kSection, "LabelHeader2", "");
    Str01Text = texts.Read(kSection, "Str01", "");
    Reason1Text = texts.Read(kSection, "Reason1", "");
    Reason2Text = texts.Read(kSection, "Reason2", "");
    // The English text stands in whenever the language file has no ErrSnapshot key.
    errSnapshot_ = texts.Read(kSection, "ErrSnapshot",
                              "A file of the object cannot be saved for undo, so nothing was "
                              "deleted:");
    LoadDescription(state.LangPath + "DelObjectTxt01.lng", *MemoDescript);

    Image1->setPixmap(main_.ImageListTree.Pixmap(node.Image));
    LabelName->setText(ToQString(node.Info.Name));
    LabelDescript->setText(ToQString(node.Info.Descript));
    EditYes->setFocus();
}

// The base handles the event first; each activation then re-tests the object, except while accept
// writes, which it marks by disabling EditYes.
bool TfDelObject::event(QEvent* event) {
    const bool handled = TDialogBase::event(event);
    if (event->type() == QEvent::WindowActivate && EditYes->isEnabled()) FormActivate();
    return handled;
}

// Recomputes HasChildren and InUse. When neither holds it changes nothing; otherwise it disables
// OK, replaces the header and the description with the list of reasons and starts the blink.
// EditYesChange reads the same two flags, so typing "YES" cannot enable OK then.
void TfDelObject::FormActivate() {
    TShellServices& shell = ShellServices();
    HasChildren = !shell.Index().HasNoChildren(id_, folder_);
    InUse = false;
    std::vector<int> users;
    const int type = shell.State().TypeObject;
    // Only number and pay objects are searched for data that read them; for any other kind InUse
    // stays false.
    if (type == otNumber || type == otPay) InUse = DM->ListDataSourceUsers(id_, users);
    if (!HasChildren && !InUse) return;

    BitBtnOK->setEnabled(false);
    LabelHeader->setText(ToQString(Header2Text));
    QStringList lines = {ToQString(Str01Text), QString()};
    if (HasChildren) lines.push_back(ToQString(Reason1Text));
    if (InUse) {
        // Each object once, in the order of its first datum, however many of its data read
        // this one.
        lines.push_back(ToQString(Reason2Text));
        // For users 7, 3, 7 the list shows object 7, then object 3: an entry is added only where
        // find meets it first at its own position.
        for (auto user = users.begin(); user != users.end(); ++user)
            if (std::find(users.begin(), user, *user) == user)
                lines.push_back(ToQString("> " + shell.Index().GetObjectName(*user, folder_)));
    }
    MemoDescript->setPlainText(lines.join(u'\n'));
    Blink.Start();
}

void TfDelObject::EditYesChange() {
    // Typing "yes" becomes "YES" and enables OK when the object has no children and no users; "yes
    // " with a trailing space never matches.
    const QString upper = UpperLatin(EditYes->text());
    if (upper != EditYes->text()) {
        // The blocker keeps setText from calling this slot again.
        const QSignalBlocker quiet(EditYes);
        EditYes->setText(upper);
    }
    EditYes->setCursorPosition(static_cast<int>(upper.size()));
    BitBtnOK->setEnabled(!HasChildren && !InUse && upper == QStringLiteral("YES"));
}

void TfDelObject::accept() {
    // Disabling EditYes first also keeps event from running FormActivate while the deletion is
    // written; LetMessagesRun lets the disabled state show before the work starts.
    for (QWidget* control : std::initializer_list<QWidget*>{EditYes, BitBtnOK, BtnExit})
        control->setEnabled(false);
    LetMessagesRun();

    bool applied = false;
    bool snapshotRefused = false;
    // A snapshot failure is caught and shown inside the run, so RunShowingError does not see it;
    // snapshotRefused carries it out instead.
    const bool written = RunShowingError(
        [&] {
            try {
                // A fatal report during the writing ends the program: nothing is applied.
                applied = ApplyTreeChange([this] { return WriteDelTransaction(id_); }, idParent_);
            } catch (const ESnapshotFile& failure) {
                MessageDlg(errSnapshot_ + "\n" + failure.File().string() + "\n" +
                               failure.Error().message(),
                           TMsgDlgType::mtError, mbOK, this);
                snapshotRefused = true;
            }
        },
        this);
    // A refused snapshot deleted nothing: the dialog closes as cancelled.
    if (snapshotRefused) return TDialogBase::reject();
    if (!written) {
        // Nothing was deleted (the failure was shown): the dialog stays, for OK again once the
        // cause is gone, if the object may still go.
        for (QWidget* control : std::initializer_list<QWidget*>{EditYes, BtnExit})
            control->setEnabled(true);
        // The obstacles are tested again, then OK is set from the text still typed.
        FormActivate();
        return EditYesChange();
    }
    // When ApplyTreeChange reports that nothing was applied, the dialog closes as cancelled.
    if (!applied) return TDialogBase::reject();
    // Focus goes back to the main tree before the dialog closes.
    main_.TreeViewMain->setFocus();
    TDialogBase::accept();
}
