#pragma once
// What the two interest calculators share: the variants' captions, the report memo with its
// right-click menu, the row of buttons, and the report's print and text export.

#include <QStringList>

class QButtonGroup;
class QDialog;
class QGroupBox;
class QHBoxLayout;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// The captions of the interest variants, in the order of InterestVariant.
const QStringList& InterestVariantCaptions();

// One radio button per variant in the group, ids as InterestVariant; the group's layout is
// returned for the rows a calculator adds below.
QVBoxLayout* AddInterestVariants(QGroupBox* group, QButtonGroup* variants);

struct TInterestCalcPanel {
    QPlainTextEdit* memo = nullptr;
    QPushButton* btnCalc = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnReset = nullptr;
    QPushButton* btnHelp = nullptr;
    QPushButton* btnExit = nullptr;
    QHBoxLayout* buttons = nullptr;
};

// Builds the report memo (read-only, fixed pitch; its menu prints, changes the font, exports)
// and the buttons; "Помощ" and "Изход" are wired here, the others by the calculator.
TInterestCalcPanel BuildInterestCalcPanel(QDialog* owner, const char* memoName);

// "Печат под ДОС" and "Експорт в WORD": the report written to "L.Txt" and opened.
void ExportInterestReport(const QPlainTextEdit* memo);
// "Директен Печат": the report on a printer the user chooses.
void PrintInterestReport(QPlainTextEdit* memo);
