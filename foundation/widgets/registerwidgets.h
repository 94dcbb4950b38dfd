#pragma once
// The pieces the register windows are built from: the tool bar of a register, the "Добре" /
// "Изход" row of an entry form, line edits of a limited length and combo boxes filled from a
// statement. Shared so that every register shows the same captions in the same places.

#include <QString>
#include <QVariant>
#include <initializer_list>
#include <utility>

#include "platform/fb/value.h"

class QAction;
class QComboBox;
class QDateEdit;
class QDialog;
class QFormLayout;
class QHBoxLayout;
class QLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolBar;
class QWidget;
namespace fb {
class Transaction;
}
namespace grid {
class GridView;
}

// ---------------------------------------------------------------- grid

// A register's grid: one row chosen at a time, found again by its key after a reload, rows
// painted in two colours when the user's option says so.
void SetupRegisterGrid(grid::GridView* grid, const QString& keyField);

// ---------------------------------------------------------------- tool bar

enum class RegisterCommand { New, Edit, Delete, Print, Exit };

// One command of a register's tool bar. An empty caption is the usual one ("Нов", "Ред.",
// "Трие", "Печат", "Изход"); an empty hint leaves the caption as the hint.
struct RegisterTool {
    RegisterTool(RegisterCommand command, QString caption = QString(), QString hint = QString())
        : command(command), caption(std::move(caption)), hint(std::move(hint)) {}

    RegisterCommand command;
    QString caption;
    QString hint;
};

// A register's tool bar (captions only) and its actions; a command it does not have stays null.
struct RegisterToolBar {
    QToolBar* bar = nullptr;
    QAction* actNew = nullptr;
    QAction* actEdit = nullptr;
    QAction* actDelete = nullptr;
    QAction* actPrint = nullptr;
    QAction* actExit = nullptr;
};

// The tool bar with the commands in the order given. "Изход" rejects the dialog; the window
// connects the others and adds its own commands after them.
RegisterToolBar MakeRegisterToolBar(QDialog* dialog, std::initializer_list<RegisterTool> tools);

// ---------------------------------------------------------------- entry forms

struct OkExitRow {
    QHBoxLayout* row = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnExit = nullptr;
};

// "Добре" (the default button) and "Изход" (rejects the dialog) at the right of a row; the
// window connects "Добре" and adds the row to its layout.
OkExitRow MakeOkExitRow(QDialog* dialog);

// A line edit that takes at most maxLength characters, under the object name given.
QLineEdit* LimitedEdit(QWidget* parent, int maxLength, const char* objectName = nullptr);
// A date field with today's date, a calendar to drop down and the given display format, which
// Tab (and so Enter) leaves as a whole instead of walking through its day, month and year, and
// which takes a date typed whole (TakeDatesTypedWhole).
QDateEdit* DayEdit(QWidget* parent, const char* objectName,
                   const QString& displayFormat = QStringLiteral("dd.MM.yyyy"));
// Lets a date field take a date typed whole as a clerk types it, "01.03.2026" (day and month of
// one or two digits; "/", "-" or "," between them too) or "01032026", wherever the cursor stood
// when the typing began: the typed text replaces the field's text. A whole date is taken as its
// last digit is typed; anything else when the field is left, Enter or another key is pressed.
// What is no day of the calendar (or lies outside the field's range) leaves the date the field
// had, shown again. Backspace takes back the last character typed, Esc the whole typing.
void TakeDatesTypedWhole(QDateEdit* edit);
// The same, added to a form under its label.
QLineEdit* AddLimitedEdit(QFormLayout* form, const QString& label, QWidget* parent, int maxLength,
                          const char* objectName = nullptr);

// Keeps the field at least as wide as it needs to show `longest`, its longest valid value
// (a 10-digit EGN, a 16-digit account), whole.
void WideEnoughFor(QLineEdit* edit, const QString& longest);

// Refuses, as it is typed or pasted, a character the database's code page (Windows-1251)
// cannot hold: the field keeps what it had and a warning names the character. Otherwise
// the text would be taken and refused only when the document is written.
void RefuseForeignCharacters(QLineEdit* edit);

// Makes a field read-only and lets it look so: the window's colour behind its text, as a
// disabled field has, while its text can still be selected and copied. false undoes both.
void SetReadOnlyLook(QLineEdit* edit, bool readOnly = true);
void SetReadOnlyLook(QPlainTextEdit* edit, bool readOnly = true);

// ---------------------------------------------------------------- window sizes

// Blank around a panel of fields in a window whose tool bar and grid run to its edges.
inline constexpr int kPanelMargin = 6;
// Gives a layout of fields the panel margins.
void SetPanelMargins(QLayout* layout);
// Makes the window as tall as its layout needs at the window's present width (word-wrapped
// labels know their height only once their width is known); never lower than it is.
void FitHeightToWidth(QWidget* window);

// ---------------------------------------------------------------- combo boxes over a statement

using QueryBinds = std::initializer_list<std::pair<QString, fb::Value>>;

// Empties the box and fills it from the statement, run in tr (started when it is not): each
// row's codeColumn is kept with its item, its nameColumn shown trimmed. With emptyFirst an
// empty item without a code comes first and is chosen; otherwise no item is chosen.
void FillComboFromQuery(QComboBox* box, fb::Transaction& tr, const QString& sql, QueryBinds binds,
                        const QString& codeColumn, const QString& nameColumn, bool emptyFirst = false);
// Chooses the first item whose code reads as the same text; false, and the choice stays, when
// there is none.
bool SelectComboCode(QComboBox* box, const QVariant& code);
// The code of the chosen item: null when no item or the empty item is chosen.
QVariant ComboCode(const QComboBox* box);
// The code of the chosen item as a number; `none` when it is null.
int ComboCodeOr(const QComboBox* box, int none);
