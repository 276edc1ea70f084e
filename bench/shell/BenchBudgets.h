// Budgets for the shell's benchmarks: the program's folders in a temporary root with budgets
// of many objects registered in the budget list.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "common/FakeShellServices.h"
#include "platform/Table.h"
#include "schema/SchemaNames.h"
#include "shell/ObjectIndex.h"
#include "store/Usettings.h"

namespace bench_budgets {

namespace fs = std::filesystem;

// The two arrays are paired by index: object o in a folder takes kTypes[o % 5] and kImages[o % 5].
// With 9 objects per folder, objects 0..4 use all five kinds and objects 5..8 reuse the first
// four.
constexpr int kTypes[] = {otTable, otImages, otFiles, otNumber, otPay};
constexpr int kImages[] = {16, 18, 20, 22, 24};

// The program's folders in a temporary root, pointed at by the VEMLY_*_DIR variables, with
// `budgets` budgets registered in the budget list, each with `folders` folders below its root
// and `objectsPerFolder` objects of every kind inside each folder; removed at the end.
class ProgramFolders {
public:
    // The steps run in a fixed order: make the unique root, fill it from the source and generated
    // folders, point the VEMLY_*_DIR variables at it, and only then create FakeShellServices and
    // open the budget list.
    ProgramFolders(int budgetCount, int folderCount, int objectsPerFolder)
        : folders_(folderCount), objectsPerFolder_(objectsPerFolder) {
        // mkdtemp rewrites the trailing XXXXXX in place in the buffer, so root_ takes the folder
        // name that was actually created.
        std::string pattern = (fs::temp_directory_path() / "vemly-startup-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temp folder");
        root_ = pattern;
        const std::string data = root_ + "/appdata";
        fs::copy(VEMLY_SOURCE_DATA_DIR, data, fs::copy_options::recursive);
        fs::copy(VEMLY_GENERATED_DIR "/EmptyBases", data + "/EmptyBases",
                 fs::copy_options::recursive);
        // UsersData lies two levels below the fresh root. fs::copy of a folder makes only the last
        // level, so the chain is created first.
        fs::create_directories(UsersData());
        fs::copy(VEMLY_GENERATED_DIR "/UsersData", UsersData(), fs::copy_options::recursive);
        fs::create_directories(root_ + "/tmp");
        fs::create_directories(root_ + "/bin");
        fs::create_directories(root_ + "/home");  // the home folder of the lock folder
        // Overwrite flag 1 replaces any value inherited from the calling environment.
        setenv("VEMLY_DATA_DIR", data.c_str(), 1);
        setenv("VEMLY_USERS_DIR", (root_ + "/documents").c_str(), 1);
        setenv("VEMLY_TMP_DIR", (root_ + "/tmp").c_str(), 1);
        setenv("VEMLY_PROGRAM_DIR", (root_ + "/bin").c_str(), 1);
        setenv("VEMLY_HOME_DIR", (root_ + "/home").c_str(), 1);

        // The services object exists only while the constructor runs. The LastStart setting and
        // the budget list are written while it exists.
        const FakeShellServices services(UsersData());
        SetSettingDate("LastStart", Today());
        TTable budgets;
        Open(budgets, UsersData(), tbl::Budgets);
        // Budgets are numbered from 1, and each ID equals its number n with path Budget(n). A
        // budgetCount of 0 registers none.
        for (int budget = 1; budget <= budgetCount; ++budget) {
            const std::string folder = Budget(budget);
            fs::copy(VEMLY_GENERATED_DIR "/EmptyBases", folder, fs::copy_options::recursive);
            AddObjects(folder);
            budgets.Append();
            budgets.FieldByName(fld::ID).SetAsInteger(budget);
            budgets.FieldByName(fld::Name).SetAsString("Budget " + std::to_string(budget));
            budgets.FieldByName(fld::Path).SetAsString(folder);
            // Even-numbered budgets are stored expanded ("Y") and odd ones are not. With 50
            // budgets that gives 25 of each.
            budgets.FieldByName(fld::Expanded).SetAsString(budget % 2 == 0 ? "Y" : "N");
            budgets.Post();
        }
    }
    // Removes the whole temporary root, including every folder the environment variables point at.
    ~ProgramFolders() { fs::remove_all(root_); }

    // The trailing slash lets Budget and callers append a name directly, as in UsersData() +
    // "tables.sqlite".
    std::string UsersData() const { return root_ + "/documents/VemlyUsersData/"; }
    // The folder of budget n (from 1).
    std::string Budget(int n) const { return UsersData() + "Budget " + std::to_string(n); }

private:
    static void Open(TTable& table, const std::string& folder, const char* name) {
        table.SetDatabaseName(folder);
        table.SetTableName(name);
        table.Open();
    }

    // Writes all the rows of one budget in a single transaction scope. IDs start at 101 because
    // add pre-increments. With 20 folders of 9 objects, folder 0 is 101 and its objects are
    // 102..110, the next folder is 111, and so on up to 300.
    void AddObjects(const std::string& folder) const {
        TTransactionScope transaction(folder);
        TTable objects;
        Open(objects, folder, tbl::Objects);
        int id = 100;
        // The lambda captures id by reference, so numbering continues across calls. It returns the
        // new ID so a folder's ID can become its objects' IDParent.
        const auto add = [&](int parent, int type, int image, const std::string& expanded) {
            objects.Append();
            objects.FieldByName(fld::ID).SetAsInteger(++id);
            objects.FieldByName(fld::IDParent).SetAsInteger(parent);
            objects.FieldByName(fld::Type).SetAsInteger(type);
            objects.FieldByName(fld::Image).SetAsInteger(image);
            objects.FieldByName(fld::Expanded).SetAsString(expanded);
            objects.FieldByName(fld::Name).SetAsString("Object " + std::to_string(id));
            objects.FieldByName(fld::Descript)
                .SetAsString("Description of object " + std::to_string(id));
            objects.Post();
            return id;
        };
        for (int f = 0; f < folders_; ++f) {
            // Folders sit at the root (parent 0), and every third one (f = 0, 3, 6, ...) is
            // expanded. The image steps by 2 and repeats after 16 folders.
            const int parent = add(0, otFolder, 80 + 2 * (f % 16), f % 3 == 0 ? "Y" : "N");
            for (int o = 0; o < objectsPerFolder_; ++o)
                add(parent, kTypes[o % 5], kImages[o % 5], "N");
        }
        // Nothing is committed until every folder and object of the budget has been posted.
        transaction.Commit();
    }

    int folders_;
    int objectsPerFolder_;
    std::string root_;
};

}  // namespace bench_budgets
