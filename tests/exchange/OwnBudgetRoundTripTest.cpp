// A budget made as the program makes one (its objects, contents, algorithms, schedules, events
// and derived charges written by the program's own writers, its texts as long as its dialogs
// take them, with umlauts, an emoji and right-to-left letters) exported and imported into an
// empty budget, and backed up and recovered, each to an identical dump once its charges and
// balances are written anew, as the budget's start writes them; and each result opened with its
// every row judged.
#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "algorithms/U_fcalculation_text.h"
#include "common/BudgetDump.h"
#include "common/PictureFile.h"
#include "common/ScopedHome.h"
#include "content/U_frfiles_folder.h"
#include "content/U_frimages_album.h"
#include "content/U_frtable_change.h"
#include "exchange/ExchangeFixture.h"
#include "exchange/RestartRequests.h"
#include "exchange/SameDump.h"
#include "numbers/U_frnumber_chronology.h"
#include "pays/PayChangeJournal.h"
#include "pays/U_changemanualevent_parts.h"
#include "pays/U_fautocharges_list.h"
#include "platform/Locale.h"
#include "platform/Text.h"
#include "store/TransKindContent.h"
#include "store/TransKindObject.h"
#include "store/TransKindPay.h"

namespace fs = std::filesystem;

namespace {

// The limits of the dialogs, in the UTF-16 units their fields count: an object's name and
// description (the create-object dialog), a picture's file name and description (the picture
// loading dialog), a number item's description, an auto charge's name and description and a
// manual event's description (their dialogs), an algorithm's name and description as its
// transactions keep them, a typed amount, and a line edit without a limit of its own (a table
// cell, a variable's description).
constexpr int kObjectName = 70, kObjectDescript = 100, kPictureName = 100, kPictureDescript = 99,
              kItemDescript = 50, kChargeText = 99, kEventDescript = 99, kAlgorithmText = 100,
              kTypedValue = 50, kLine = 32767;

// A text of exactly `units` UTF-16 units: umlauts, an emoji and Hebrew and Arabic letters over
// and over, a letter where the emoji would not fit whole.
std::string Longest(int units, const char* ending = "") {
    const QString seed = QString::fromUtf8("Grüße 😀 שלום مرحبا ");
    const QString end = QString::fromUtf8(ending);
    QString text;
    for (qsizetype at = 0; text.size() + end.size() < units; at = (at + 1) % seed.size()) {
        if (!seed[at].isHighSurrogate()) {
            text += seed[at];
        } else if (text.size() + end.size() + 2 <= units) {
            text += seed.mid(at++, 2);
        } else {
            text += u'x';
            ++at;
        }
    }
    return ToStdString(text + end);
}

// A decimal of `digits` whole digits and two decimals, as the user types it.
std::string Typed(int digits) {
    return std::string(static_cast<std::size_t>(digits), '7') + DecimalSeparator() + "25";
}

constexpr int kRoot = 0;  // the branch is put under the budget's root
const TDateTime kFirst = EncodeDate(2080, 1, 1), kLast = EncodeDate(2080, 12, 31);

class OwnBudgetRoundTrip : public ExchangeFixture {
protected:
    OwnBudgetRoundTrip() {
        Register(std::make_unique<TAddKind<TFolderContent>>());
        Register(std::make_unique<TAddKind<TTableContent>>());
        Register(std::make_unique<TAddKind<TImagesContent>>());
        Register(std::make_unique<TAddKind<TFilesContent>>());
        Register(std::make_unique<TAddKind<TNumberContent>>());
        Register(std::make_unique<TAddKind<TPayContent>>());
        Register(std::make_unique<TTableChangeKind>());
        Register(std::make_unique<TImagesChangeKind>());
        Register(std::make_unique<TNumberChangeKind>());
        Register(std::make_unique<TAutoChargesChangeKind>());
        for (const PayChangeCode code : {kPayAddCounter, kPayAddManualCharge, kPayAddPayment})
            Register(std::make_unique<TPayEventAddKind>(code));
        ResetGlobalErrors();
    }
    ~OwnBudgetRoundTrip() override { ResetGlobalErrors(); }

    // Creates an object as the create-object dialog does, named after its icon so that no two
    // objects of a folder share a name; its ID.
    template <class Content>
    static int Create(int parent, int icon, Content content = {}) {
        const std::string name = Longest(kObjectName, (" " + std::to_string(icon)).c_str());
        TTransWriter writer(kActAdd, -1, Content::kType, name);
        TObjectParts<Content> parts{parent, icon, Longest(kObjectDescript), std::move(content)};
        WriteParts(writer, parts);
        if constexpr (Content::kType == otFiles) writer.MakeFolder();
        return writer.Apply();
    }

    // An algorithm as the editor stores it: its data named after their rows, a text of several
    // lines with comments, marked valid by the algorithm checker.
    static Algorithm01 Algorithm(int owner, const std::vector<ExtData>& data, std::string text) {
        Algorithm01 algorithm;
        algorithm.IDParent = owner;
        algorithm.Name = Longest(kAlgorithmText);
        algorithm.Descript = Longest(kAlgorithmText);
        int n = 0;
        for (ExtData datum : data) {
            datum.N = ++n;
            datum.Name = "I00" + std::to_string(n);
            algorithm.INDataList.push_back(datum);
        }
        algorithm.VarDescrList.push_back({1, Longest(kLine)});
        algorithm.Text =
            StoredAlgorithmText("// " + Longest(150) + "\n" + text + "\n// " + Longest(40));
        algorithm.Valid = PrepareAlgorithm(algorithm.Text, algorithm.INDataList).Errors.empty();
        EXPECT_TRUE(algorithm.Valid) << text;
        return algorithm;
    }
    static ExtData Source(int id, int type, int subSource) {
        ExtData datum;
        datum.IDObject = id;
        datum.TypeObject = type;
        datum.SubSource = subSource;
        return datum;
    }

    // A branch under the root: a folder holding a table, an album of two pictures, a collection
    // of three files and a folder of a number and a pay. The number holds a constant and an
    // algorithm reading the pay's counter and the calendar; the pay an algorithm charge reading
    // the number and a constant charge, each on its schedule, a counter reading, a manual charge
    // and a payment; then the calendar is built and the year recalculated. Its root's ID.
    int MakeOwnBudget() {
        const int root = Create(kRoot, 80, TFolderContent{});
        const int table = Create(root, 16, TTableContent{});
        const int album = Create(root, 18, TImagesContent{});
        const int files = Create(root, 20, TFilesContent{});
        const int money = Create(root, 82, TFolderContent{});
        const int number = Create(money, 22, TNumberContent{});
        TPayContent payContent;
        payContent.Direction = "O";
        payContent.FilterMode = kNewPayFilterMode;
        payContent.FilterDateFrom = payContent.FilterDateTo = Today();
        payContent.EarliestChargeDate = Today() + 1;
        const int pay = Create(money, 24, payContent);

        EXPECT_GT(
            JournalTableChange(
                table, "table",
                {{Longest(kLine), Longest(kLine)}, {Longest(10), Typed(3)}, {"", Longest(kLine)}}),
            0);

        const std::string albumFolder = AlbumFolder(album);
        TPictureList pictures;
        std::vector<ImageInform> staged;
        for (const char* ending : {".jpg", " 2.jpg"}) {
            const std::string name = Longest(kPictureName, ending);
            WritePicture(fs::path(StagingFolder(albumFolder)) / name, Qt::darkGreen, {8, 6});
            WritePicture(fs::path(StagedMiniFolder(albumFolder)) / ThumbnailName(name),
                         Qt::darkGreen, {4, 3}, "BMP");
            staged.push_back({name, Longest(kPictureDescript), 0, 'i'});
        }
        InsertPictures(pictures, 1, staged);
        std::string error;
        EXPECT_GT(JournalImagesChange(album, "album", pictures, error), 0) << error;
        MarkShownPicture(album, 2);

        const fs::path picked = folders.Root() + "/picked";
        WriteFile(picked / Longest(kPictureName, ".txt"), "Grüße 😀");
        WriteFile(picked / "binary.bin", std::string("\0\1\2\xff", 4));
        WriteFile(picked / ".hidden", "");
        for (const auto& file : fs::directory_iterator(picked))
            EXPECT_FALSE(CopyIntoCollection(file.path().string(), CollectionFolder(files)));

        // The number: a constant, then an algorithm item from February.
        TChronologyNumber items(2);
        items[0].DateBegin = kFirst;
        items[0].ConstValue = "-" + Typed(kTypedValue - 4);
        items[1].DateBegin = EncodeDate(2080, 2, 1);
        items[1].ItemType = 'A';
        items[1].Algorithm01 = Algorithm(number, {Source(pay, otPay, 1), Source(9, otCalendar, 1)},
                                         "[V001()] = [I001()] + [I002()]");
        for (NumberItemInfo& item : items) {
            item.Descript = Longest(kItemDescript);
            item.State = 'a';
        }
        EvaluateAlgorithmItem(items[1], "number");
        EXPECT_GT(JournalNumberChange(items, number, "number", kFirst), 0);

        // The pay's charges, each on a schedule of its own.
        TAutoChargesList charges(2);
        for (AutoChargeInfo& charge : charges) {
            charge.Name = Longest(kChargeText);
            charge.Descript = Longest(kChargeText);
            charge.DateBegin = kFirst;
            charge.State = 'a';
            SetDefaultSchedule(charge.Schedule);
        }
        charges[0].ItemType = 'A';
        charges[0].Algorithm = Algorithm(pay, {Source(number, otNumber, 0)},
                                         "[V001()] = [I001()] / 100\nif([V001()] < 0) goto End\n"
                                         "[V001()] = [V001()] + 1\nEnd:");
        charges[0].Schedule.Priority = 3;
        charges[1].ConstValue = Typed(2);
        charges[1].Restricted = true;
        charges[1].DateEnd = EncodeDate(2080, 6, 30);
        charges[1].Schedule.Periodicity = 'W';
        charges[1].Schedule.WeekDays = {true, false, false, false, false, false, false};
        charges[1].Schedule.Priority = 10;
        EXPECT_GT(JournalAutoCharges(charges, pay, kFirst), 0);

        const struct {
            PayChangeCode Mode;
            TDateTime Date;
            std::string Value;
        } events[] = {
            {kPayAddCounter, EncodeDate(2080, 1, 10),
             "123" + std::string(1, DecimalSeparator()) + "456"},
            {kPayAddManualCharge, EncodeDate(2080, 3, 15), Typed(3)},
            {kPayAddPayment, EncodeDate(2080, 3, 15), Typed(kTypedValue - 3)},
        };
        for (const auto& event : events) {
            TPayEventParts parts =
                EventAddParts(event.Mode, event.Date, EventValueText(event.Mode, event.Value),
                              Longest(kEventDescript));
            EXPECT_GT(JournalPayChange(pay, parts), 0);
        }
        Derive();
        return root;
    }

    // What a running budget derives from its pays, which neither an import nor a recovery takes
    // from its archive: the calendar of the year, the charges and balances recalculated, and
    // the day of the last recalculation.
    static void Derive() {
        RebuildCalendarEntries(kFirst, kLast + 5);
        const bool stop = false;
        EXPECT_TRUE(RecalculateBudget(stop, nullptr, nullptr, kFirst, kLast));
        EXPECT_FALSE(ErrWatch().HasErrors);
    }

    std::string Dump(const std::string& folder) const {
        return DumpBudget(folder, TDumpScope::WithoutJournal);
    }

    ScopedHome home{folders.Root()};
};

TEST_F(OwnBudgetRoundTrip, ExportsAndImportsAndBacksUpAndRecoversToIdenticalDumps) {
    const int root = MakeOwnBudget();
    ASSERT_FALSE(HasFailure());
    const std::string source = Dump(budget);
    const std::string archive = Archive("own.vlexport");
    ASSERT_EQ(Export(root, archive), TPackResult::Done);

    const std::string target = folders.MakeBudget("Target");
    Switch(target);
    ASSERT_EQ(Import(archive), 1);
    Derive();
    {
        SCOPED_TRACE("exported and imported into an empty budget");
        ExpectSameDump(Dump(target), source);
    }

    Switch(budget);
    dm.FlushAndCloseTables();
    const std::string backup = Archive("own.vlbackup");
    ASSERT_EQ(BackupBudget(budget, backup), std::nullopt);
    const std::string whole = DumpBudget(budget);
    fs::remove_all(budget + "/Images");
    ASSERT_EQ(RecoverBudget(budget, backup, "own"), std::nullopt);
    Switch(budget);
    Derive();
    dm.FlushAndCloseTables();
    {
        SCOPED_TRACE("backed up and recovered");
        ExpectSameDump(DumpBudget(budget), whole);
    }
    // The backup is a set the import takes as well.
    EXPECT_TRUE(UnpackBranchSet(backup, TProcessEvents::PaintOnly));
    // And both budgets open judged whole, as a folder this program did not leave so.
    fs::remove_all(folders.UsersDataPath() + "Seals");
    for (const std::string& folder : {target, budget}) {
        SCOPED_TRACE(folder);
        EXPECT_NO_THROW(dm.OpenBudget(folder));
    }
}

}  // namespace
