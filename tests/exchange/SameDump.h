// Two budget dumps compared so that a failure names the rows and files that differ instead of
// printing two whole dumps.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

// The lines of the dump that `other` lacks, each after the table it belongs to, at most 30.
inline std::string LinesNotIn(const std::string& dump, const std::string& other) {
    std::map<std::string, int> count;
    std::istringstream theirs(other);
    for (std::string line; std::getline(theirs, line);) ++count[line];
    std::istringstream ours(dump);
    std::string out, section;
    int shown = 0;
    for (std::string line; std::getline(ours, line) && shown < 30;) {
        if (!line.starts_with("  ")) section = line.substr(0, line.find(" ("));
        if (count[line]-- > 0) continue;
        out += section + ":" + line + "\n";
        ++shown;
    }
    return out;
}

inline void ExpectSameDump(const std::string& actual, const std::string& expected) {
    EXPECT_TRUE(actual == expected) << "not expected:\n"
                                    << LinesNotIn(actual, expected) << "missing:\n"
                                    << LinesNotIn(expected, actual);
}
