// The widths that the windows give their grids' columns and their fields, from the fonts they
// draw with: they show their texts whole under every sans font (CTest runs these tests under
// DejaVu Sans and Noto Sans).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextDocument>
#include <string>
#include <vector>

#include "common/TextsFit.h"
#include "shell/FrameWidgets.h"

namespace {

// Long names and descriptions of the usual mix, the widest amount, wide capitals.
const char* const kTexts[] = {"Telefonliste der Familie Müller-Kowalczyk mit allen Nummern",
                              "Abschlag Fernwärme Wohnung Müller-Kowalczyk, 3. Obergeschoss",
                              "-199999993.48", "WWWW", "1"};

// The fonts of the windows' grids and fields: the desktop's own, and those the frames name,
// which fontconfig gives as the desktop's sans font or a font of the same measures.
std::vector<QFont> Fonts() {
    return {QFont(), PixelFont("Tahoma", 11, false), PixelFont("Arial", 13, true),
            PixelFont("Microsoft Sans Serif", 11, false)};
}

}  // namespace

TEST(FrameWidgets, AFieldOfItsTextsWidthShowsItWhole) {
    for (const QFont& font : Fonts()) {
        for (const char* text : kTexts) {
            SCOPED_TRACE(font.family().toStdString() + ": " + text);
            QLineEdit field;
            field.setFont(font);
            field.setText(QString::fromUtf8(text));
            field.setFixedWidth(
                FieldWidth(field, field.fontMetrics().horizontalAdvance(field.text())));
            field.show();
            QCoreApplication::processEvents();
            EXPECT_TRUE(ShowsWhole(field));
        }
    }
}

TEST(FrameWidgets, ACellOfItsTextsWidthShowsItWhole) {
    // The grids' fonts: the desktop's and the frames' grids'.
    for (const QFont& font : {QFont(), PixelFont("Tahoma", 11, false)}) {
        for (const char* text : kTexts) {
            SCOPED_TRACE(font.family().toStdString() + ": " + text);
            QTableWidget grid(1, 2);
            grid.setFont(font);
            grid.setItem(0, 0, new QTableWidgetItem(QString::fromUtf8(text)));
            grid.setColumnWidth(0, CellWidth(grid, QString::fromUtf8(text)));
            EXPECT_GE(grid.columnWidth(0), ColumnTextsWidth(grid, 0));
        }
    }
}

// A field of a long name's width shows the long names of the usual mix whole.
TEST(FrameWidgets, ALongNamesWidthHoldsLongNames) {
    for (const QFont& font : Fonts()) {
        QLineEdit field;
        field.setFont(font);
        field.setFixedWidth(FieldWidth(field, CharactersWidth(field, kWholeNameLength)));
        field.show();
        for (const char* text : {kTexts[0], kTexts[1]}) {
            SCOPED_TRACE(font.family().toStdString() + ": " + text);
            field.setText(QString::fromUtf8(text));
            QCoreApplication::processEvents();
            EXPECT_TRUE(ShowsWhole(field));
        }
    }
}

// A memo of a few lines' height shows them without a scroll bar, lines apart or one long line
// wrapped, in the fonts whose line spacing is no whole number of pixels too.
TEST(FrameWidgets, AMemoOfItsLinesHeightDoesNotScroll) {
    for (const QFont& font : Fonts()) {
        for (const int lines : {1, 2, 3, 5}) {
            QPlainTextEdit memo;
            memo.setFont(font);
            memo.setFixedSize(300, MemoHeight(memo, lines));
            memo.show();
            QStringList apart;
            for (int line = 0; line < lines; ++line) apart << QStringLiteral("Zeile %1").arg(line);
            QString wrapped;
            while (memo.document()->lineCount() < lines) {
                wrapped += QStringLiteral("Wohnzimmer, Schlafzimmer und Küche ");
                memo.setPlainText(wrapped.trimmed());
                QCoreApplication::processEvents();
            }
            if (memo.document()->lineCount() > lines)
                continue;  // no text of exactly that many lines
            for (const QString& text : {apart.join(QLatin1Char('\n')), wrapped.trimmed()}) {
                SCOPED_TRACE(font.family().toStdString() + ", lines " + std::to_string(lines));
                memo.setPlainText(text);
                QCoreApplication::processEvents();
                EXPECT_EQ(memo.verticalScrollBar()->maximum(), 0);
            }
        }
    }
}
