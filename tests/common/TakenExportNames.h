// Files of the user's at the names that a spreadsheet export is about to take, for the tests of
// an export that must take the next free name instead of replacing one.
#pragma once

#include <QDateTime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Puts a file holding "the user's" at each name an export of `stem` into `folder` takes in
// this second and the next two ("<folder>/<stem>_yyyyMMdd-HHmmss.xlsx"); their names.
inline std::vector<std::string> PutFilesAtExportNames(const std::string& folder,
                                                      const std::string& stem) {
    const QDateTime now = QDateTime::currentDateTime();
    std::vector<std::string> names;
    for (int second = 0; second < 3; ++second) {
        names.push_back(
            folder + "/" + stem + "_" +
            now.addSecs(second).toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString() +
            ".xlsx");
        std::ofstream(names.back(), std::ios::binary) << "the user's";
    }
    return names;
}

// Whether `name` is one of `taken` with " (2)" before its extension.
inline bool IsSecondOf(const std::string& name, const std::vector<std::string>& taken) {
    for (const std::string& path : taken)
        if (name == path.substr(0, path.size() - 5) + " (2).xlsx") return true;
    return false;
}

// Whether each of the files holds "the user's" still.
inline bool AllStillTheUsers(const std::vector<std::string>& taken) {
    for (const std::string& path : taken) {
        std::ifstream file(path, std::ios::binary);
        if (std::string(std::istreambuf_iterator<char>(file), {}) != "the user's") return false;
    }
    return true;
}
