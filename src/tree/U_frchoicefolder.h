// The tree chooser's frame for moving an object: the object, the folder it comes from and the
// folder it goes to.
#pragma once

#include <QFrame>
#include <string>

#include "tree/WarningBlink.h"

class QColor;
class QLabel;
class QPixmap;
class QPlainTextEdit;
class QPushButton;
class TLangFile;

// Made by the chooser at each show in its move mode and freed when the chooser closes. The
// chooser fills the three groups; the frame reads its own texts.
class TfrChoiceFolder : public QFrame {
    Q_OBJECT

public:
    // The three groups of the frame, each an icon, a name and a description.
    enum class TGroup { Object, From, To };

    // `memoColor`: the font colour of the description line.
    TfrChoiceFolder(QWidget* parent, const QColor& memoColor);

    // The captions and the help hint from the section [ChoiceFolder] of the chooser's language
    // file, the description line (`Descript`) and the warning of a folder too deep for the
    // object (`WarnTooDeep`, its "[Max]" the tree's depth bound).
    void ReadTexts(const TLangFile& texts);
    // Shows the icon, name and description in the group; a null picture and empty texts empty
    // it.
    void ShowGroup(TGroup group, const QPixmap& image, const std::string& name,
                   const std::string& descript);
    // Shows the warning of a folder too deep for the object, blinking as it appears, or clears
    // it.
    void ShowTooDeep(bool shown);

    QLabel* LabelHeader;
    QPushButton* ButtonHelp;
    QPlainTextEdit* MemoDescript;
    QLabel* LabelObject;
    QLabel* ImageObject;
    QLabel* LabelObjectName;
    QLabel* LabelObjectDescript;
    QLabel* LabelFrom;
    QLabel* ImageFrom;
    QLabel* LabelFolderFrom;
    QLabel* LabelDescriptFrom;
    QLabel* LabelTo;
    QLabel* ImageTo;
    QLabel* LabelFolderTo;
    QLabel* LabelDescriptTo;
    QLabel* LabelWarning;
    TWarningBlink Warning;  // its timer the frame's own

private:
    QString warnTooDeep_;
};
