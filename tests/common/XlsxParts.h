// A part of a workbook written by the exports (an .xlsx is a zip of XML parts), read with unzip,
// and the cells of its sheet. The sheet holds its texts in their cells (t="inlineStr"), so
// that a sheet of any length is written row by row.
#pragma once

#include <QProcess>
#include <regex>
#include <set>
#include <string>

inline std::string XlsxPart(const std::string& workbook, const char* part) {
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), QString::fromStdString(workbook),
                                          QString::fromLatin1(part)});
    unzip.waitForFinished();
    return unzip.readAllStandardOutput().toStdString();
}

// The XML of the cell at `ref` ("A1") of a sheet part, empty when there is none. A text cell
// carries t="inlineStr" and its text in <is><t>; a number cell holds its <v>value</v>; a blank
// cell with a format is <c r=".." s=".."/>.
inline std::string XlsxCell(const std::string& sheet, const std::string& ref) {
    const std::size_t from = sheet.find("<c r=\"" + ref + "\"");
    if (from == std::string::npos) return "";
    const std::size_t open = sheet.find('>', from);
    if (open == std::string::npos || sheet[open - 1] == '/')
        return sheet.substr(from, open + 1 - from);
    const std::size_t to = sheet.find("</c>", from);
    return sheet.substr(from, to == std::string::npos ? std::string::npos : to + 4 - from);
}

inline bool XlsxIsText(const std::string& cell) {
    return cell.find("t=\"inlineStr\"") != std::string::npos;
}

// The texts of the sheet's text cells, as written (XML escaped).
inline std::multiset<std::string> XlsxTexts(const std::string& sheet) {
    static const std::regex cell(
        R"(<c r="[A-Z]+[0-9]+"[^>]* t="inlineStr"><is><t[^>]*>([^<]*)</t></is></c>)");
    std::multiset<std::string> texts;
    for (std::sregex_iterator it(sheet.begin(), sheet.end(), cell), end; it != end; ++it)
        texts.insert((*it)[1].str());
    return texts;
}

// The values of the sheet's number cells (every cell with a value and no type), as written.
inline std::multiset<std::string> XlsxNumbers(const std::string& sheet) {
    static const std::regex cell(R"(<c r="[A-Z]+[0-9]+"([^>]*)><v>([^<]*)</v></c>)");
    std::multiset<std::string> numbers;
    for (std::sregex_iterator it(sheet.begin(), sheet.end(), cell), end; it != end; ++it)
        if ((*it)[1].str().find(" t=\"") == std::string::npos) numbers.insert((*it)[2].str());
    return numbers;
}
