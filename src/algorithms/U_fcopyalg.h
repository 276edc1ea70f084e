// Copying an algorithm: the algorithms of the open budget listed, and the chosen one loaded into
// the algorithm editor in place of the one being edited, whose identity stays.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "algorithms/NumberRings.h"
#include "shell/DialogBase.h"

class QPlainTextEdit;
class QTableView;
class QTextEdit;
class TFilterScope;
class TTableGridModel;
class TfCalculation;

// Made by the editor's Sample button, shown modally; it frees itself when it closes. It borrows
// the data module's TableAlgorithms with the empty filter while it is open and gives it back
// with the filter it had.
class TfCopyAlg : public TDialogBase {
    Q_OBJECT

public:
    explicit TfCopyAlg(TfCalculation& editor);
    ~TfCopyAlg() override;

    std::string NameAlgStr, DescrAlgStr, ReadsOwnerStr, ClosesRingStr;

    // The current row changed: its name and description below the list; OK only for another
    // algorithm than the edited one, and one none of whose data reads the number that owns the
    // edited algorithm, or a number whose value is calculated from it (the refusal said in red
    // below them, a ring longer than one named).
    void DataSource1DataChange();
    // The ring of numbers that the current row's algorithm would close as the algorithm of the
    // number that owns the edited one (only that number when a datum reads it); empty when it
    // closes none (TNumberReads::RingClosedBy, the data in their order).
    std::vector<std::int64_t> RingClosed() const;
    // The ID of the grid's current row; 0 when there is none.
    int CurrentID() const;

    QTableView* DBGridAlgList;
    QTextEdit* RichEditDetail;
    QPlainTextEdit* MemoDescript;

protected:
    void FormShow() override;
    void FormClose() override;
    void accept() override;

private:
    // Widens the list, where it is narrower, so that a name column of that width shows beside
    // the frame and the scroll bar.
    void FitListTo(int columnWidth);

    TfCalculation& editor_;
    TTableGridModel* model_;
    std::unique_ptr<TFilterScope> borrowed_;
    // What the budget's numbers read at the show.
    TNumberReads reads_;
};
