// The tree chooser's frame for moving an object: the object, the folder it comes from and the
// folder it goes to.
#include "tree/U_frchoicefolder.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <tuple>

#include "platform/Text.h"
#include "shell/FrameWidgets.h"
#include "shell/ShellOpen.h"
#include "shell/Ulanguage.h"
#include "shell/Ulanguage_widgets.h"
#include "store/FieldRules.h"

namespace {

// The section of the chooser's language file this frame reads and its help topic; kWarnTooDeep is
// the text used when that section has no WarnTooDeep key.
constexpr const char* kSection = "ChoiceFolder";
constexpr int kHelpTopic = 2030;
constexpr const char* kWarnTooDeep =
    "The object cannot move into this folder: its objects would lie deeper than [Max] levels "
    "below the budget.";

}  // namespace

// Builds the frame's controls and layout; memoColor colours the description line and the three
// groups' descriptions. The warning blinks on LabelWarning with a timer owned by this frame.
TfrChoiceFolder::TfrChoiceFolder(QWidget* parent, const QColor& memoColor)
    : QFrame(parent),
      LabelWarning(Named<QLabel>(this, "LabelWarning")),
      Warning(*LabelWarning, TWarningBlink::TKind::Warning, this) {
    setObjectName(QStringLiteral("TfrChoiceFolder"));
    SetTextKey(*LabelWarning, "");
    LabelWarning->setWordWrap(true);
    // Room for the warning's lines whenever it shows: the frame's layout does not grow a
    // wrapped label once the dialog stands, which cut the warning to a line and a half.
    LabelWarning->setMinimumHeight(3 * LabelWarning->fontMetrics().lineSpacing());

    LabelHeader = NewHeaderLabel(this, QStringLiteral("Move objeck"));
    ButtonHelp = NewHelpButton(*this, kHelpTopic);

    MemoDescript = Named<QPlainTextEdit>(this, "MemoDescript");
    MemoDescript->setReadOnly(true);
    MemoDescript->setFrameStyle(QFrame::NoFrame);
    MemoDescript->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MemoDescript->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // its lines wrap
    // Fixed to two lines with no scroll bars: a longer description is cut, not scrolled.
    MemoDescript->setFixedHeight(MemoHeight(*MemoDescript, 2));
    MemoDescript->setFocusPolicy(Qt::NoFocus);
    QPalette memoPalette = MemoDescript->palette();
    memoPalette.setColor(QPalette::Text, memoColor);
    // The memo takes the window colour as its background, so it blends into the frame instead of
    // looking like an input.
    memoPalette.setColor(QPalette::Base, palette().color(QPalette::Window));
    MemoDescript->setPalette(memoPalette);

    LabelObject = Named<QLabel>(this, "LabelObject", QStringLiteral("Objeck"));
    ImageObject = Named<QLabel>(this, "ImageObject");
    LabelObjectName = Named<QLabel>(this, "LabelObjectName");
    LabelObjectDescript = Named<QLabel>(this, "LabelObjectDescript");
    LabelFrom = Named<QLabel>(this, "LabelFrom", QStringLiteral("From folder"));
    ImageFrom = Named<QLabel>(this, "ImageFrom");
    LabelFolderFrom = Named<QLabel>(this, "LabelFolderFrom");
    LabelDescriptFrom = Named<QLabel>(this, "LabelDescriptFrom");
    LabelTo = Named<QLabel>(this, "LabelTo", QStringLiteral("To folder"));
    ImageTo = Named<QLabel>(this, "ImageTo");
    LabelFolderTo = Named<QLabel>(this, "LabelFolderTo");
    LabelDescriptTo = Named<QLabel>(this, "LabelDescriptTo");
    // Only the destination folder's name is bold.
    QFont bold = LabelFolderTo->font();
    bold.setBold(true);
    LabelFolderTo->setFont(bold);

    // The icons, names and descriptions are the nodes', never language texts.
    for (QLabel* label :
         {ImageObject, LabelObjectName, LabelObjectDescript, ImageFrom, LabelFolderFrom,
          LabelDescriptFrom, ImageTo, LabelFolderTo, LabelDescriptTo})
        SetTextKey(*label, "");
    // The icons keep a fixed 20 by 20 box, so an empty group does not shift the names beside it.
    for (QLabel* image : {ImageObject, ImageFrom, ImageTo}) image->setFixedSize(20, 20);
    for (QLabel* descript : {LabelObjectDescript, LabelDescriptFrom, LabelDescriptTo}) {
        QPalette descriptPalette = descript->palette();
        descriptPalette.setColor(QPalette::WindowText, memoColor);
        descript->setPalette(descriptPalette);
        descript->setWordWrap(true);
    }

    QHBoxLayout* top = NewHeaderRow(*LabelHeader, *ButtonHelp);
    auto* groups = new QGridLayout;
    // Column 0 holds the icons, column 1 the names and descriptions and takes all extra width;
    // captions span both.
    groups->setColumnMinimumWidth(0, 24);
    groups->setColumnStretch(1, 1);
    groups->setVerticalSpacing(4);
    int row = 0;
    // The rows come out as: Object caption 0, icon and name 1, description 2, a 10-pixel gap 3;
    // From at 4 to 6, gap 7; To at 8 to 10.
    for (auto [caption, image, name, descript] :
         {std::tuple{LabelObject, ImageObject, LabelObjectName, LabelObjectDescript},
          std::tuple{LabelFrom, ImageFrom, LabelFolderFrom, LabelDescriptFrom},
          std::tuple{LabelTo, ImageTo, LabelFolderTo, LabelDescriptTo}}) {
        if (row > 0) groups->setRowMinimumHeight(row++, 10);
        groups->addWidget(caption, row++, 0, 1, 2);
        // The icon sits in the name's row only and is aligned to its top.
        groups->addWidget(image, row, 0, Qt::AlignTop);
        groups->addWidget(name, row++, 1);
        groups->addWidget(descript, row++, 1);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(MemoDescript);
    layout->addLayout(groups);
    layout->addWidget(LabelWarning);
    // The closing stretch keeps the groups at the top when the frame is taller than its contents.
    layout->addStretch(1);
}

void TfrChoiceFolder::ReadTexts(const TLangFile& texts) {
    ReadCaptions(*this, texts, kSection);
    MemoDescript->setPlainText(ToQString(texts.Read(kSection, "Descript", "")));
    // The "[Max]" placeholder is replaced once, in the language text or in the fallback, so
    // ShowTooDeep only shows the stored text.
    warnTooDeep_ = ToQString(texts.Read(kSection, "WarnTooDeep", kWarnTooDeep))
                       .replace(QStringLiteral("[Max]"), QString::number(kMaxTreeDepth));
}

void TfrChoiceFolder::ShowTooDeep(bool shown) {
    // An empty text clears the warning.
    Warning.Show(shown ? warnTooDeep_ : QString());
}

void TfrChoiceFolder::ShowGroup(TGroup group, const QPixmap& image, const std::string& name,
                                const std::string& descript) {
    // Object and From pick their own labels; any other group value fills the To group.
    const auto [icon, nameLabel, descriptLabel] =
        group == TGroup::Object ? std::tuple{ImageObject, LabelObjectName, LabelObjectDescript}
        : group == TGroup::From ? std::tuple{ImageFrom, LabelFolderFrom, LabelDescriptFrom}
                                : std::tuple{ImageTo, LabelFolderTo, LabelDescriptTo};
    icon->setPixmap(image);
    nameLabel->setText(ToQString(name));
    descriptLabel->setText(ToQString(descript));
}
