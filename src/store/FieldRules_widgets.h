// The field rules in the dialogs' line edits and grid cells: a field takes only what its rule
// lets the stored field hold.
#pragma once

class QAbstractItemView;
class QLineEdit;
class QString;
struct TFieldRule;

// Shows the tip under the field, letting clicks through to what it covers: the field refused a
// key or a paste and says why.
void ShowFieldTip(QLineEdit& edit, const QString& tip);

// Makes the line edit hold only a text that fits the rule (a Line rule: one line of at most
// Length characters without control characters), whatever the user types or pastes
// (Ctrl+V, the context menu, a drop): line breaks and tabs pasted with a text are dropped at its
// ends and each run of them inside it becomes one blank; a key or paste that would still leave a
// text the rule refuses (too long, another control character) changes nothing, and a tip at the
// field says what it takes ("StrTextRefused" of Main.lng [Main]). A text set by the program
// (setText) is shown as it is. The rule is read, so it must live as long as the edit: pass one
// of the table's (FieldRule). Calling it again replaces the rule.
void ApplyFieldRule(QLineEdit& edit, const TFieldRule& rule);

// Gives every cell editor of the view (the line edits its delegate makes for text cells) the
// rule, through a delegate of its own.
void ApplyFieldRule(QAbstractItemView& view, const TFieldRule& rule);
