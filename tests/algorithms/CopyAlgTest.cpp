// Copying an algorithm into the editor: the list of the budget's algorithms, OK refused on the
// edited one, the edited identity kept, the shared table given back with its filter.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>

#include "algorithms/EditorFixture.h"
#include "algorithms/U_fcopyalg.h"
#include "algorithms/Ugetdata.h"
#include "common/SourceDatum.h"
#include "common/TextsFit.h"
#include "platform/TableFilter.h"
#include "store/U_dm.h"

namespace {

class CopyAlg : public EditorFixture {
protected:
    CopyAlg() {
        Algorithm01 a;
        a.Name = "Own";
        a.Descript = "own description";
        a.Valid = true;
        a.IDParent = 3;
        a.Text = "[V001()] = 1";
        ownId = dm.SaveAlgorithm(a);
        Algorithm01 b;
        b.Name = "Sample";
        b.Descript = "sample description";
        b.Valid = false;
        b.VarOfResult = 4;
        b.Text = "[V004()] = 7";
        b.VarDescrList = {{4, "seven"}};
        sampleId = dm.SaveAlgorithm(b);
    }

    TfCopyAlg& OpenCopy() {
        a = dm.LoadAlgorithm(ownId);
        TfCalculation& e = Open(a);
        e.BitBtnEdit->click();
        copy = new TfCopyAlg(e);
        copy->show();
        QCoreApplication::processEvents();
        return *copy;
    }
    void SelectRow(int row) { copy->DBGridAlgList->setCurrentIndex(copy->DBGridAlgList->model()->index(row, 0)); }
    // Saves a valid algorithm of object 7, "Reads <number>", whose one datum reads the number.
    int SaveReader(int number) {
        Algorithm01 reader;
        reader.Name = "Reads " + std::to_string(number);
        reader.Valid = true;
        reader.IDParent = 7;
        reader.Text = "[V001()] = [I001()]";
        reader.INDataList = {SourceDatum(1, number, kSourceNumber, 0)};
        return dm.SaveAlgorithm(reader);
    }

    int ownId = 0, sampleId = 0;
    Algorithm01 a;
    QPointer<TfCopyAlg> copy;
};

}  // namespace

TEST_F(CopyAlg, OkIsRefusedOnTheEditedAlgorithmsOwnRow) {
    TfCopyAlg& c = OpenCopy();
    ASSERT_EQ(c.DBGridAlgList->model()->rowCount(), 2);
    SelectRow(0);
    EXPECT_EQ(c.CurrentID(), ownId);
    EXPECT_FALSE(c.BitBtnOK->isEnabled());
    EXPECT_EQ(ToStdString(c.RichEditDetail->toPlainText()), "Name: Own\nDescription: own description");
    SelectRow(1);
    EXPECT_TRUE(c.BitBtnOK->isEnabled());
    SelectRow(0);
    EXPECT_FALSE(c.BitBtnOK->isEnabled());
    c.close();
}

// The data chooser never lets a number's algorithm read the number itself, and a copy brings no
// such datum in either: an algorithm reading the number that owns the edited one (3) is refused
// with the reason in red, one reading another number is taken.
TEST_F(CopyAlg, OkIsRefusedOnAnAlgorithmReadingTheEditedNumber) {
    SaveReader(3);
    SaveReader(4);
    TfCopyAlg& c = OpenCopy();
    ASSERT_EQ(c.DBGridAlgList->model()->rowCount(), 4);
    SelectRow(2);
    EXPECT_FALSE(c.BitBtnOK->isEnabled());
    EXPECT_EQ(ToStdString(c.RichEditDetail->toPlainText()),
              "Name: Reads 3\nDescription: \nIts data read the number whose algorithm is being "
              "edited, which cannot be its own initial datum.");
    EXPECT_EQ(c.RichEditDetail->palette().color(QPalette::Text), QColor(Qt::red));
    static_cast<QDialog&>(c).accept();    // as Enter would, were OK enabled
    EXPECT_EQ(Text(), "[V001()] = 1\n");  // nothing copied
    SelectRow(3);
    EXPECT_TRUE(c.BitBtnOK->isEnabled());
    c.BitBtnOK->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(Text(), "[V001()] = [I001(0)]\n");  // with its trial value
}

// Nor does a copy close a ring of numbers: an algorithm whose datum reads a number whose value is
// calculated from the edited number (3, "Three") is refused with the ring named in red, through
// one number or two; one reading a number outside the ring is taken.
TEST_F(CopyAlg, OkIsRefusedOnAnAlgorithmClosingARingOfNumbers) {
    ListBudget();
    AddObject(3, 0, 50, "Three");
    AddNumberReading(4, "Four", {3});
    AddNumberReading(5, "Five", {4});
    AddNumberReading(6, "Six", {});
    IndexObjects();
    const struct {
        int reads;
        std::string refusal;  // "" when OK is enabled
    } cases[] = {
        {4,
         "Its data read a number whose value is calculated from the number whose algorithm is "
         "being edited: the numbers would read each other in a ring, \"Three\" → \"Four\" → "
         "\"Three\"."},
        {5,
         "Its data read a number whose value is calculated from the number whose algorithm is "
         "being edited: the numbers would read each other in a ring, \"Three\" → \"Five\" → "
         "\"Four\" → \"Three\"."},
        {6, ""},
    };
    std::vector<int> readers;
    for (const auto& c : cases) readers.push_back(SaveReader(c.reads));
    TfCopyAlg& c = OpenCopy();
    for (size_t i = 0; i < readers.size(); ++i) {
        SCOPED_TRACE(cases[i].reads);
        for (int row = 0; row < c.DBGridAlgList->model()->rowCount(); ++row) {
            SelectRow(row);
            if (c.CurrentID() == readers[i]) break;
        }
        ASSERT_EQ(c.CurrentID(), readers[i]);
        EXPECT_EQ(c.BitBtnOK->isEnabled(), cases[i].refusal.empty());
        const std::string detail = ToStdString(c.RichEditDetail->toPlainText());
        const std::string shown =
            "Name: Reads " + std::to_string(cases[i].reads) + "\nDescription: ";
        EXPECT_EQ(detail, shown + (cases[i].refusal.empty() ? "" : "\n" + cases[i].refusal));
        EXPECT_EQ(c.RichEditDetail->palette().color(QPalette::Text) == QColor(Qt::red),
                  !cases[i].refusal.empty());
        if (!cases[i].refusal.empty()) {
            static_cast<QDialog&>(c).accept();    // as Enter would, were OK enabled
            EXPECT_EQ(Text(), "[V001()] = 1\n");  // nothing copied
        }
    }
    c.BitBtnOK->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(Text(), "[V001()] = [I001(1)]\n");  // with Six's value
}

// A name of sixty characters shows whole in the list, also when the list is long enough to
// scroll.
TEST_F(CopyAlg, ALongNameShowsWholeInTheList) {
    for (int n = 0; n < 20; ++n) {
        Algorithm01 other;
        other.Name = n == 0 ? "Abschlag Fernwärme Wohnung Müller-Kowalczyk, 3. Obergeschoss"
                            : "Algorithm " + std::to_string(n);
        other.Valid = true;
        other.Text = "[V001()] = 1";
        dm.SaveAlgorithm(other);
    }
    TfCopyAlg& c = OpenCopy();
    EXPECT_TRUE(c.DBGridAlgList->verticalScrollBar()->isVisible());
    EXPECT_GE(c.DBGridAlgList->columnWidth(0), NeededWidth(*c.DBGridAlgList, 0));
    c.close();
}

TEST_F(CopyAlg, CopyingKeepsTheEditedIdentityAndGivesTheTableBack) {
    DM->TableAlgorithms.Close();
    DM->TableAlgorithms.SetFilter(Where(fld::ID) == 999);
    DM->TableAlgorithms.SetFiltered(true);
    DM->TableAlgorithms.Open();
    TfCopyAlg& c = OpenCopy();
    SelectRow(1);
    c.BitBtnOK->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(copy.isNull() || !copy->isVisible());
    EXPECT_TRUE(DM->TableAlgorithms.Filtered());
    EXPECT_EQ(DM->TableAlgorithms.RecordCount(), 0);

    EXPECT_EQ(Text(), "[V004()] = 7\n");
    EXPECT_EQ(ToStdString(editor->StringGridTitle->item(0, 1)->text()), "Own");
    EXPECT_EQ(editor->AlgID, ownId);
    EXPECT_EQ(editor->ComboBoxResVar->currentIndex(), 3);
    EXPECT_EQ(ToStdString(editor->LabelValid->text()), "invalid");
    const ScopedMessageDlg yes(mrYes);
    editor->BitBtnOKClick();
    EXPECT_EQ(algorithm.ID, ownId);
    EXPECT_EQ(algorithm.Name, "Own");
    EXPECT_EQ(algorithm.Descript, "own description");
    EXPECT_EQ(algorithm.IDParent, 3);
    EXPECT_EQ(algorithm.VarOfResult, 4);
    ASSERT_EQ(algorithm.VarDescrList.size(), 1u);
    EXPECT_EQ(algorithm.VarDescrList[0].Descript, "seven");
}
