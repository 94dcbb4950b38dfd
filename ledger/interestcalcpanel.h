#pragma once
// What the two interest calculators share: the variants' captions, the report memo with its
// right-click menu, the row of buttons, the report's print and text export, and the window
// itself (TInterestCalcWindow), which lays them out under the calculator's own fields.

#include <QDate>
#include <QDialog>
#include <QStringList>
#include <vector>

#include "foundation/base/interest.h"

class QButtonGroup;
class QGroupBox;
class QHBoxLayout;
class QLayout;
class QLineEdit;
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

// A calculator's window: its fields on top, the variants with the user's rate, the report and
// the buttons. The calculator creates its fields first (the tab order is the order of creation)
// and then calls BuildCalculator.
class TInterestCalcWindow : public QDialog {
    Q_OBJECT
  public:
    explicit TInterestCalcWindow(QWidget* parent = nullptr);
    ~TInterestCalcWindow() override;

    virtual void Calculate() = 0;  // "Изчисли"
    virtual void NewData() = 0;    // "Нови данни"
    virtual void ResetAll() = 0;   // "Нулиране"
    virtual void ChooseVariant(int variant) = 0;
    // "Печат под ДОС" and "Експорт в WORD": the report written to "L.Txt" and opened.
    void ExportText();
    void PrintDirect();

    QLineEdit* edUserRate = nullptr;
    QButtonGroup* variants = nullptr;
    QPlainTextEdit* memo = nullptr;
    QPushButton* btnCalc = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnReset = nullptr;
    QPushButton* btnHelp = nullptr;
    QPushButton* btnExit = nullptr;

    double runningTotal = 0;
    bool tableFaulty = false;

  protected:
    // The variants (the legal interest chosen) with the user's rate under them behind its
    // caption (none when empty), the report and the buttons, laid out below the fields; Enter
    // moves between fields.
    void BuildCalculator(QLayout* fields, const QString& userRateCaption, const char* memoName);
    // The rate periods, the last one extended to today.
    static std::vector<RatePeriod> RatePeriodsUpTo(const QDate& today);
};
