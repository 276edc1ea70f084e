// Which commands of the tree's popup menu a selected node allows.
#include "shell/TreePopup.h"

#include "shell/ObjectIndex.h"

TTreePopupItems TreePopupItems(int typeObject) {
    // Both cases return the default-constructed items, all false, before any rule below runs.
    if (typeObject == -1 || typeObject == otRefusedBudget) return {};
    const int t = typeObject;
    const bool container = t == otBudget || t == otFolder;
    const bool journalOrCalendar = t == otCalendar || t == otLog;
    TTreePopupItems items;
    items.CreateObject = container;
    items.Import = container;
    items.Rename = !journalOrCalendar;
    items.Delete = !journalOrCalendar;
    items.Move = !journalOrCalendar && t != otBudget;
    // Export copies Move: a folder allows both, a budget root neither, though it still allows
    // creating and importing.
    items.Export = items.Move;
    return items;
}
