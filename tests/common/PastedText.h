// Texts pasted or typed into a line edit as the user pastes or types them, and the length a field
// takes, for the tests of the dialogs' fields.
#pragma once

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

// Puts the text on the clipboard and pastes it into the field with Ctrl+V, over the field's
// whole text (`over`) or at its caret.
inline void PasteInto(QLineEdit& field, const QString& text, bool over = true) {
    QApplication::clipboard()->setText(text);
    if (over) field.selectAll();
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
}

// Types the text into the edit as a user does, all of it replaced (the keys of the test library
// know only ASCII; other letters are put in as an input method does).
inline void TypeReplacing(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(edit, c.toLatin1());
        else
            edit->insert(QString(c));
    }
}

// Whether the field takes `length` characters pasted over its text; its text is put back.
inline bool TakesPasted(QLineEdit& field, int length, QChar character = u'x') {
    const QString before = field.text();
    PasteInto(field, QString(length, character));
    const bool taken = field.text() == QString(length, character);
    field.setText(before);
    return taken;
}

// Whether the longest text of one character the field takes is `length` characters long.
inline bool TakesAtMost(QLineEdit& field, int length) {
    return TakesPasted(field, length) && !TakesPasted(field, length + 1);
}
