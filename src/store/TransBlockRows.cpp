// The journal's content blocks and the open budget's tables, both ways.
#include "store/TransBlockRows.h"

#include <string>
#include <string_view>

#include "decimal/Large_fix.h"
#include "pays/Uscheduler.h"
#include "schema/SchemaNames.h"
#include "shell/ShellServices.h"
#include "store/FieldRules.h"
#include "store/TransBlockRows.h"
#include "store/U_dm.h"

namespace {

std::string FirstChar(const std::string& text) {
    return text.substr(0, 1);
}

bool IsAmount(const std::string& text) {
    try {
        large_fix value(text.c_str());
        return true;
    } catch (const LargeError&) {
        return false;
    }
}

// A constant's value must be an amount; an algorithm item's ConstValue is not used.
bool IsValidConstant(const std::string& itemType, const std::string& value) {
    return IsAlgorithmItem(itemType) || IsAmount(value);
}

}  // namespace

// Builds the algorithm record that DM->SaveAlgorithm takes. Valid is true only when the block
// holds exactly 1. The text is the block's pieces joined in order. The block's OldId is not
// carried over.
Algorithm01 AlgorithmOf(const TAlgorithmBlock& block) {
    Algorithm01 algorithm;
    algorithm.Valid = block.Valid == 1;
    algorithm.IDParent = block.IDParent;
    algorithm.Name = block.Name;
    algorithm.Descript = block.Descript;
    algorithm.VarOfResult = block.VarOfResult;
    for (const TExtDataBlock& datum : block.ExtData) {
        ExtData& data = algorithm.INDataList.emplace_back();
        data.Name = datum.Name;
        data.N = datum.Ni;
        data.IDObject = datum.IDObject;
        data.TypeObject = datum.TypeObject;
        data.ParentObject = datum.ParentObject;
        data.SubSource = datum.SubSource;
        data.Param1 = datum.Param1;
        data.Param2 = datum.Param2;
        data.Param3 = datum.Param3;
    }
    for (const TVarDescrBlock& var : block.VarDescr)
        algorithm.VarDescrList.push_back({var.NVar, var.Descript});
    for (const std::string& piece : block.TextPieces) algorithm.Text += piece;
    return algorithm;
}

// Saves the algorithm before the item row is appended, because the row needs the ID that
// SaveAlgorithm returns. A constant item saves no algorithm and leaves its row's IDAlg unset. Only
// the first character of ItemType is written.
void StoreNumberItem(int numberId, const TNumberItemBlock& item) {
    const bool algorithmItem = IsAlgorithmItem(item.ItemType);
    const int idAlg = algorithmItem ? DM->SaveAlgorithm(AlgorithmOf(item.Algorithm)) : 0;
    TBudgetTable items(tbl::Numbers, true);
    items.Append();
    items.FieldByName(fld::ID).SetAsInteger(numberId);
    items.FieldByName(fld::DateBegin).SetAsDateTime(item.DateBegin);
    items.FieldByName(fld::ItemType).SetAsString(FirstChar(item.ItemType));
    items.FieldByName(fld::ConstValue).SetAsString(item.ConstValue);
    if (algorithmItem) items.FieldByName(fld::IDAlg).SetAsInteger(idAlg);
    items.FieldByName(fld::Descript).SetAsString(item.Descript);
    items.Post();
}

// Writes the algorithm and the schedule first, so the charge row can hold the IDs they return. An
// empty Periodicity becomes 0; otherwise its first character is used. The month days and week days
// are decoded from their texts into the same record.
void StoreAutoCharge(int payId, const TAutoChargeBlock& charge) {
    const bool algorithmCharge = IsAlgorithmItem(charge.ItemType);
    const int idAlg = algorithmCharge ? DM->SaveAlgorithm(AlgorithmOf(charge.Algorithm)) : 0;
    Schedule schedule;
    schedule.ID = charge.ScheduleId;
    schedule.Periodicity = charge.Periodicity.empty() ? 0 : charge.Periodicity[0];
    schedule.UnitaryDate = charge.UnitaryDate;
    DecodeMonthesDays(charge.MonthesDays, schedule);
    DecodeWeekDays(charge.WeekDays, schedule);
    schedule.Priority = charge.Priority;
    const int idSchedule = SaveSchedule(schedule);

    TBudgetTable charges(tbl::PayAutoCharges, true);
    charges.Append();
    charges.FieldByName(fld::ID).SetAsInteger(payId);
    charges.FieldByName(fld::Name).SetAsString(charge.Name);
    charges.FieldByName(fld::Descript).SetAsString(charge.Descript);
    charges.FieldByName(fld::DateBegin).SetAsDateTime(charge.DateBegin);
    charges.FieldByName(fld::RestrictTime).SetAsString(charge.RestrictTime);
    charges.FieldByName(fld::DateEnd).SetAsDateTime(charge.DateEnd);
    charges.FieldByName(fld::Activity).SetAsString(charge.Activity);
    charges.FieldByName(fld::ItemType).SetAsString(FirstChar(charge.ItemType));
    charges.FieldByName(fld::ConstValue).SetAsString(charge.ConstValue);
    if (algorithmCharge) charges.FieldByName(fld::IDAlg).SetAsInteger(idAlg);
    charges.FieldByName(fld::IDSchedule).SetAsInteger(idSchedule);
    charges.Post();
}

// Appends exactly one PayHistory row from the block, with its amounts written as the block's text.
void StoreHistoryEvent(int payId, const THistoryEventBlock& event) {
    TBudgetTable history(tbl::PayHistory, true);
    history.Append();
    history.FieldByName(fld::ID).SetAsInteger(payId);
    history.FieldByName(fld::DateEvent).SetAsDateTime(event.DateEvent);
    history.FieldByName(fld::TypeEvent).SetAsString(event.TypeEvent);
    history.FieldByName(fld::Counter).SetAsString(event.Counter);
    history.FieldByName(fld::IDCharge).SetAsInteger(event.IDCharge);
    history.FieldByName(fld::PrtyCharge).SetAsInteger(event.PrtyCharge);
    history.FieldByName(fld::NManOper).SetAsInteger(event.NManOper);
    history.FieldByName(fld::Charge).SetAsString(event.Charge);
    history.FieldByName(fld::ForPayment).SetAsString(event.ForPayment);
    history.FieldByName(fld::Payment).SetAsString(event.Payment);
    history.FieldByName(fld::CurBalance).SetAsString(event.CurBalance);
    history.FieldByName(fld::Descript).SetAsString(event.Descript);
    history.Post();
}

namespace {

// A text field of a table and the member of a block that it holds.
template <class Block>
using TTextField = std::pair<const char*, std::string Block::*>;

// Replaces the object's rows in a table of the open budget: every row of the object goes, then
// one row per block comes, its number field counting from 1, through prepared statements.
template <class Block>
void ReplaceRows(const char* table, int id, const char* numberField,
                 const std::vector<Block>& blocks, TTextField<Block> first,
                 TTextField<Block> second) {
    // Deletes every row of the object before inserting. Inserting numbers the rows from 1 in block
    // order, so three blocks get 1, 2 and 3 whatever they held before. An empty vector leaves the
    // object with no rows.
    TRowWriter rows(ShellServices().BudgetPath(), table);
    rows.Delete({{fld::ID, id}});
    int number = 0;
    for (const Block& block : blocks)
        rows.Insert({{fld::ID, id},
                     {numberField, ++number},
                     {first.first, block.*first.second},
                     {second.first, block.*second.second}});
}

}  // namespace

// The table's rows take NRow as their number and hold NameRow and ValueRow.
void ReplaceTableRows(int tableId, const std::vector<TTableRowBlock>& rows) {
    ReplaceRows(tbl::Tables, tableId, fld::NRow, rows, {fld::NameRow, &TTableRowBlock::NameRow},
                {fld::ValueRow, &TTableRowBlock::ValueRow});
}

// The album's pictures take Number as their number and hold FileName and Descript. A picture's
// file is not touched here.
void ReplacePictureRows(int albumId, const std::vector<TImageBlock>& pictures) {
    ReplaceRows(tbl::Images, albumId, fld::Number, pictures,
                {fld::FileName, &TImageBlock::FileName}, {fld::Descript, &TImageBlock::Descript});
}

// If `numbered` is not null, it reports whether each row's NRow equals its place in reading order,
// counting from 1. For example, NRow values 1, 2, 4 give false at the third row. No rows at all
// gives true. NRow itself is not kept in the blocks.
std::vector<TTableRowBlock> TableRowBlocks(int tableId, bool* numbered) {
    std::vector<TTableRowBlock> blocks;
    TBudgetTable rows(tbl::Tables, false, Where(fld::ID) == tableId);
    const TField& nRow = rows.FieldByName(fld::NRow);
    const TField& name = rows.FieldByName(fld::NameRow);
    const TField& value = rows.FieldByName(fld::ValueRow);
    bool counted = true;
    for (; !rows.Eof(); rows.Next()) {
        blocks.push_back({name.AsString(), value.AsString()});
        counted = counted && nRow.AsInteger() == static_cast<int>(blocks.size());
    }
    if (numbered != nullptr) *numbered = counted;
    return blocks;
}

// Only FileName and Descript are read. Number is dropped, so the blocks keep only the order in
// which the rows are read.
std::vector<TImageBlock> PictureBlocks(int albumId) {
    std::vector<TImageBlock> blocks;
    for (TBudgetTable rows(tbl::Images, false, Where(fld::ID) == albumId); !rows.Eof(); rows.Next())
        blocks.push_back({rows.FieldByName(fld::FileName).AsString(),
                          rows.FieldByName(fld::Descript).AsString()});
    return blocks;
}

// Removes all of the number's items through DM first, then stores each block as a new item in
// order. An empty vector leaves the number with no items.
void ReplaceNumberItems(int numberId, const std::vector<TNumberItemBlock>& items) {
    DM->DeleteNumberItems(numberId);
    for (const TNumberItemBlock& item : items) StoreNumberItem(numberId, item);
}

// A constant item's ConstValue must parse as a large_fix. An algorithm item passes whatever its
// ConstValue holds.
bool HasValidAmounts(const TNumberItemBlock& item) {
    return IsValidConstant(item.ItemType, item.ConstValue);
}

bool HasValidAmounts(const TAutoChargeBlock& charge) {
    return IsValidConstant(charge.ItemType, charge.ConstValue);
}

// All five amount fields must parse as large_fix, and one failure refuses the whole event.
// Descript and TypeEvent are not checked here.
bool HasValidAmounts(const THistoryEventBlock& event) {
    for (const std::string* amount :
         {&event.Counter, &event.Charge, &event.ForPayment, &event.Payment, &event.CurBalance})
        if (!IsAmount(*amount)) return false;
    return true;
}

namespace {

// Hands every text the algorithm block would write to RefuseUnfitText, naming the table and field
// it lands in. Valid, IDParent, VarOfResult and the datum numbers are not checked here.
void RefuseUnfitValues(const TAlgorithmBlock& algorithm) {
    RefuseUnfitText(tbl::Algorithms, fld::Name, algorithm.Name);
    RefuseUnfitText(tbl::Algorithms, fld::Descript, algorithm.Descript);
    for (const TExtDataBlock& datum : algorithm.ExtData)
        for (const auto& [field, text] : {std::pair{fld::Name, &datum.Name},
                                          {fld::Param1, &datum.Param1},
                                          {fld::Param2, &datum.Param2},
                                          {fld::Param3, &datum.Param3}})
            RefuseUnfitText(tbl::AlgExtData, field, *text);
    for (const TVarDescrBlock& var : algorithm.VarDescr)
        RefuseUnfitText(tbl::AlgVarDescr, fld::Descript, var.Descript);
    for (const std::string& piece : algorithm.TextPieces)
        RefuseUnfitText(tbl::AlgText, fld::PartText, piece);
}

}  // namespace

void RefuseUnfitValues(const TTableRowBlock& row) {
    RefuseUnfitText(tbl::Tables, fld::NameRow, row.NameRow);
    RefuseUnfitText(tbl::Tables, fld::ValueRow, row.ValueRow);
}

void RefuseUnfitValues(const TImageBlock& picture) {
    RefuseUnfitText(tbl::Images, fld::FileName, picture.FileName);
    RefuseUnfitText(tbl::Images, fld::Descript, picture.Descript);
}

// The algorithm's texts are checked only for an algorithm item, the same case in which
// StoreNumberItem saves an algorithm.
void RefuseUnfitValues(const TNumberItemBlock& item) {
    RefuseUnfitDay(tbl::Numbers, fld::DateBegin, item.DateBegin);
    RefuseUnfitText(tbl::Numbers, fld::ConstValue, item.ConstValue);
    RefuseUnfitText(tbl::Numbers, fld::Descript, item.Descript);
    if (IsAlgorithmItem(item.ItemType)) RefuseUnfitValues(item.Algorithm);
}

// Checks the charge's own fields by the PayAutoCharges rules and the schedule fields by the
// Schedules rules. ScheduleId is not checked.
void RefuseUnfitValues(const TAutoChargeBlock& charge) {
    RefuseUnfitText(tbl::PayAutoCharges, fld::Name, charge.Name);
    RefuseUnfitText(tbl::PayAutoCharges, fld::Descript, charge.Descript);
    RefuseUnfitDay(tbl::PayAutoCharges, fld::DateBegin, charge.DateBegin);
    RefuseUnfitDay(tbl::PayAutoCharges, fld::DateEnd, charge.DateEnd);
    RefuseUnfitText(tbl::PayAutoCharges, fld::ConstValue, charge.ConstValue);
    if (IsAlgorithmItem(charge.ItemType)) RefuseUnfitValues(charge.Algorithm);
    // The schedule the charge carries, as its row of Schedules.db takes it; its ID is the
    // program's to give.
    RefuseUnfitText(tbl::Schedules, fld::Periodicity, charge.Periodicity);
    RefuseUnfitDay(tbl::Schedules, fld::UnitaryDate, charge.UnitaryDate);
    RefuseUnfitText(tbl::Schedules, fld::MonthesDays, charge.MonthesDays);
    RefuseUnfitText(tbl::Schedules, fld::WeekDays, charge.WeekDays);
    RefuseUnfitWhole(tbl::Schedules, fld::Priority, charge.Priority);
}

// Checks the event's day and every text field. IDCharge, PrtyCharge and NManOper pass unchecked.
void RefuseUnfitValues(const THistoryEventBlock& event) {
    RefuseUnfitDay(tbl::PayHistory, fld::DateEvent, event.DateEvent);
    for (const auto& [field, text] : {std::pair{fld::Counter, &event.Counter},
                                      {fld::Charge, &event.Charge},
                                      {fld::ForPayment, &event.ForPayment},
                                      {fld::Payment, &event.Payment},
                                      {fld::CurBalance, &event.CurBalance},
                                      {fld::Descript, &event.Descript}})
        RefuseUnfitText(tbl::PayHistory, field, *text);
}

// ---- Rows into blocks

TAlgorithmBlock AlgorithmBlockOf(const Algorithm01& algorithm) {
    // OldId keeps the stored algorithm's ID. Each variable description is cut to the first of its
    // text pieces, and an empty description stays "". The whole text is split into pieces by
    // AlgorithmTextPieces.
    TAlgorithmBlock block;
    block.OldId = algorithm.ID;
    block.Valid = algorithm.Valid ? 1 : 0;
    block.IDParent = algorithm.IDParent;
    block.Name = algorithm.Name;
    block.Descript = algorithm.Descript;
    block.VarOfResult = algorithm.VarOfResult;
    for (const ExtData& data : algorithm.INDataList)
        block.ExtData.push_back({data.Name, data.N, data.IDObject, data.TypeObject,
                                 data.ParentObject, data.SubSource, data.Param1, data.Param2,
                                 data.Param3});
    for (const VarDescr& var : algorithm.VarDescrList) {
        // The first piece of the text rule is the first 100 characters, never half a letter.
        const std::vector<std::string> pieces = AlgorithmTextPieces(var.Descript);
        block.VarDescr.push_back({var.NVar, pieces.empty() ? "" : pieces.front()});
    }
    block.TextPieces = AlgorithmTextPieces(algorithm.Text);
    return block;
}

std::optional<TAlgorithmBlock> StoredAlgorithmBlock(int idAlg) {
    // FatalClose is read both before and after the load. Nothing is returned only when this load
    // is what turned it on. If it was already on before the call, the loaded algorithm is still
    // turned into a block.
    const bool fatalBefore = ShellServices().FatalClose();
    const Algorithm01 algorithm = DM->LoadAlgorithm(idAlg);
    if (ShellServices().FatalClose() && !fatalBefore) return std::nullopt;
    return AlgorithmBlockOf(algorithm);
}

// Returns nothing when the item's algorithm could not be loaded, so the caller can tell a failed
// load apart from an item. A constant item never loads anything.
std::optional<TNumberItemBlock> NumberItemBlockOf(TTable& row) {
    TNumberItemBlock item;
    item.DateBegin = row.FieldByName(fld::DateBegin).AsDateTime();
    item.ItemType = FirstChar(row.FieldByName(fld::ItemType).AsString());
    item.ConstValue = row.FieldByName(fld::ConstValue).AsString();
    item.Descript = row.FieldByName(fld::Descript).AsString();
    if (IsAlgorithmItem(item.ItemType)) {
        std::optional<TAlgorithmBlock> algorithm =
            StoredAlgorithmBlock(row.FieldByName(fld::IDAlg).AsInteger());
        if (!algorithm) return std::nullopt;
        item.Algorithm = std::move(*algorithm);
    }
    return item;
}

// Returns nothing when the charge's algorithm could not be loaded. Otherwise the charge's fields
// are read as one-character texts where StoreAutoCharge writes them that way.
std::optional<TAutoChargeBlock> AutoChargeBlockOf(TTable& row) {
    TAutoChargeBlock charge;
    charge.Name = row.FieldByName(fld::Name).AsString();
    charge.Descript = row.FieldByName(fld::Descript).AsString();
    charge.DateBegin = row.FieldByName(fld::DateBegin).AsDateTime();
    charge.RestrictTime = FirstChar(row.FieldByName(fld::RestrictTime).AsString());
    charge.DateEnd = row.FieldByName(fld::DateEnd).AsDateTime();
    charge.Activity = FirstChar(row.FieldByName(fld::Activity).AsString());
    charge.ItemType = FirstChar(row.FieldByName(fld::ItemType).AsString());
    charge.ConstValue = row.FieldByName(fld::ConstValue).AsString();
    if (IsAlgorithmItem(charge.ItemType)) {
        std::optional<TAlgorithmBlock> algorithm =
            StoredAlgorithmBlock(row.FieldByName(fld::IDAlg).AsInteger());
        if (!algorithm) return std::nullopt;
        charge.Algorithm = std::move(*algorithm);
    }
    // The schedule counts as found only when LoadSchedule returns 1. If it is not found,
    // Periodicity is empty and UnitaryDate and Priority are 0. The month-day and week-day texts
    // are then encoded from the untouched record. ScheduleId keeps the stored ID either way.
    const int idSchedule = row.FieldByName(fld::IDSchedule).AsInteger();
    Schedule schedule;  // a fresh record for each charge: a missing one leaves it as it is
    const bool found = LoadSchedule(idSchedule, schedule) == 1;
    charge.ScheduleId = idSchedule;
    charge.Periodicity =
        found && schedule.Periodicity != 0 ? std::string(1, schedule.Periodicity) : std::string();
    charge.UnitaryDate = found ? schedule.UnitaryDate : 0;
    charge.MonthesDays = EncodeMonthesDays(schedule);
    charge.WeekDays = EncodeWeekDays(schedule);
    charge.Priority = found ? schedule.Priority : 0;
    return charge;
}

// Copies every PayHistory field of the row into the block as it stands, with no checks.
THistoryEventBlock HistoryEventBlockOf(TTable& row) {
    THistoryEventBlock event;
    event.DateEvent = row.FieldByName(fld::DateEvent).AsDateTime();
    event.TypeEvent = row.FieldByName(fld::TypeEvent).AsString();
    event.Counter = row.FieldByName(fld::Counter).AsString();
    event.IDCharge = row.FieldByName(fld::IDCharge).AsInteger();
    event.PrtyCharge = row.FieldByName(fld::PrtyCharge).AsInteger();
    event.NManOper = row.FieldByName(fld::NManOper).AsInteger();
    event.Charge = row.FieldByName(fld::Charge).AsString();
    event.ForPayment = row.FieldByName(fld::ForPayment).AsString();
    event.Payment = row.FieldByName(fld::Payment).AsString();
    event.CurBalance = row.FieldByName(fld::CurBalance).AsString();
    event.Descript = row.FieldByName(fld::Descript).AsString();
    return event;
}
