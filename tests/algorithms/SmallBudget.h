// A small budget open as the main window opens one, for the tests of calculations, data sources
// and balances: objects, number items, stored algorithms and pay events added in a line each.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "algorithms/Uq519algorithm01.h"
#include "common/OpenBudget.h"
#include "common/SourceDatum.h"
#include "platform/Locale.h"

// The budget of OpenBudget, named "Home"; the action's error context starts empty. Its calendar
// and journal hold the object IDs 9 and 10.
class SmallBudget : public OpenBudget {
protected:
    SmallBudget() {
        shell.state.BudgetName = "Home";
        ResetGlobalErrors();
    }
    ~SmallBudget() override { ResetGlobalErrors(); }

    static void AddObject(int id, int parent, int type, const std::string& name) {
        AddRow("Objects.db", {{"ID", id}, {"IDParent", parent}, {"Type", type}, {"Name", name}});
    }

    // Lists the budget in the budget list as "Home", running, so that the main window's index
    // (IndexObjects) names its objects.
    void ListBudget() {
        shell.state.DataPath = folders.DataPath();
        TTable list;
        list.SetDatabaseName(folders.UsersDataPath());
        list.SetTableName("Budgets.db");
        list.Open();
        list.Append();
        for (const auto& [field, value] : TRowValues{{"ID", 1},
                                                     {"Name", "Home"},
                                                     {"Path", budget},
                                                     {"State", 0},
                                                     {"Expanded", "N"},
                                                     {"Work", 3}})
            list.FieldByName(field).SetValue(value);
        list.Post();
    }
    // Builds the main window's index of the listed budget anew, with the objects added since.
    void IndexObjects() {
        dm.TableBudgets.Refresh();
        shell.index.Build(dm.TableBudgets, shell.state);
    }

    // A number whose one item, beginning on 1 January 2024, is an algorithm of the number's
    // name whose data read the numbers `reads` (I001, I002, ... in their order).
    void AddNumberReading(int id, const std::string& name, const std::vector<int>& reads) {
        AddObject(id, 0, 50, name);
        Algorithm01 algorithm;
        algorithm.Name = name;
        algorithm.IDParent = id;
        algorithm.Text = "[V001()] = 1";
        for (const int number : reads)
            algorithm.INDataList.push_back(
                SourceDatum(static_cast<int>(algorithm.INDataList.size()) + 1, number, 50, 0));
        AddRow("Numbers.db", {{"ID", id},
                              {"DateBegin", EncodeDate(2024, 1, 1)},
                              {"ItemType", "A"},
                              {"IDAlg", dm.SaveAlgorithm(algorithm)}});
    }

    // A pay's event: its kind, the amount (Counter, Charge or Payment by the kind), the balance
    // after it and the auto charge that made it (0: a manual event).
    static void AddEvent(int pay, TDateTime date, std::string_view type, const char* amount,
                         const char* balance = "", int idCharge = 0) {
        const char* field = type == "CN" ? "Counter" : type == "CH" ? "Charge" : "Payment";
        AddRow("PayHistory.db", {{"ID", pay},
                                 {"DateEvent", date},
                                 {"TypeEvent", type},
                                 {field, amount},
                                 {"CurBalance", balance},
                                 {"IDCharge", idCharge}});
    }
};

// A decimal text written with "," as it reads with the user's separator.
inline std::string Decimal(std::string text) {
    for (char& c : text)
        if (c == ',') c = DecimalSeparator();
    return text;
}
