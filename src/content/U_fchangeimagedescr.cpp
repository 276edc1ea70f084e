// The picture description dialog: a new description for the picture shown in the album frame's
// edit mode, kept in the frame's edit list until its Apply.
#include "content/U_fchangeimagedescr.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "content/U_frimages.h"
#include "platform/Text.h"
#include "schema/SchemaNames.h"
#include "shell/FrameWidgets.h"
#include "shell/Ulanguage_widgets.h"
#include "store/FieldRules.h"
#include "store/FieldRules_widgets.h"

// Builds the dialog, which deletes itself on close: a header row with help, a caption, the
// description field bounded by the rule of the Images table's Descript field and wide enough for
// kWholeNameLength characters, and an OK/Exit footer.
TfChangeImageDescr::TfChangeImageDescr(TfrImages& frame)
    : TDialogBase("TfChangeImageDescr", &frame), frame_(frame) {
    setAttribute(Qt::WA_DeleteOnClose);
    LabelHeader = NewHeaderLabel(this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(NewHeaderRow(*LabelHeader, *NewHelpButton(std::nullopt)));
    LabelChange = Named<QLabel>(this, "LabelChange");
    layout->addWidget(LabelChange);
    EditNewDescr = Named<QLineEdit>(this, "EditNewDescr");
    ApplyFieldRule(*EditNewDescr, FieldRule(tbl::Images, fld::Descript));
    EditNewDescr->setMinimumWidth(
        FieldWidth(*EditNewDescr, CharactersWidth(*EditNewDescr, kWholeNameLength)));
    layout->addWidget(EditNewDescr);
    layout->addLayout(NewFooter(TFooter::OKExit));
    connect(EditNewDescr, &QLineEdit::textChanged, this, &TfChangeImageDescr::EditNewDescrChange);
}

void TfChangeImageDescr::FormShow() {
    Changed = false;
    ReadTexts("ChangeImageDescr.lng", "ChangeImageDescr");
    number_ = frame_.ShownNumber;
    DescrLabel = frame_.BoxPart("LDscr", number_);
    Box = frame_.Box(number_);
    // Without the shown picture's description label or box there is nothing to edit; the rejection
    // is queued, so the dialog closes once control is back in the event loop.
    if (DescrLabel == nullptr || Box == nullptr) {
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    OldDescr = ToStdString(DescrLabel->text());
    EditNewDescr->setText(DescrLabel->text());
    // The typing and a paste go into the description at once.
    EditNewDescr->setFocus();
    // The box's earlier colour is kept so that FormClose can restore navy.
    WasNavy = Box->property("colour").value<QColor>() == kBoxNavy;
    frame_.SetBoxColour(number_, kBoxBlue);
    // OK stays off until the text differs from the old description.
    BitBtnOK->setEnabled(false);
}

void TfChangeImageDescr::EditNewDescrChange() {
    // Typing back the old text turns OK off again: "Sea" to "Seas" enables it, back to "Sea"
    // disables it.
    BitBtnOK->setEnabled(ToStdString(EditNewDescr->text()) != OldDescr);
}

void TfChangeImageDescr::accept() {
    // A picture no longer in the list is left alone, and the dialog still closes as accepted.
    const int index = IndexOfNumber(frame_.Pictures, number_);
    if (index >= 0) {
        ImageInform& picture = frame_.Pictures[static_cast<size_t>(index)];
        picture.Descript = ToStdString(EditNewDescr->text());
        // Redescribed records the file name for the frame's Apply.
        frame_.Redescribed.insert(picture.FileName);
        DescrLabel->setText(EditNewDescr->text());
        frame_.LabelDescrMain->setText(EditNewDescr->text());
        frame_.Modified = true;
        Changed = true;
    }
    TDialogBase::accept();
}

void TfChangeImageDescr::FormClose() {
    // Recolours only when the frame still shows the same box: navy after a change or when it was
    // navy, else the window text colour.
    if (Box != nullptr && frame_.Box(number_) == Box)
        frame_.SetBoxColour(number_, Changed || WasNavy ? kBoxNavy
                                                        : frame_.palette().color(QPalette::WindowText));
}
