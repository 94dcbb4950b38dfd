#pragma once
// The calculator "Лихви автоматично с нарастваща главница": interest on a debt that grows
// by one instalment on every monthly due day.

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

class TLK3n : public QDialog {
    Q_OBJECT
  public:
    explicit TLK3n(QWidget* parent = nullptr);
    ~TLK3n() override;
    void Calculate();
    void NewData();
    void ResetAll();
    void ChooseVariant(int variant);
    // "Печат под ДОС" and "Експорт в WORD": the report written to "L.Txt" and opened.
    void ExportText();
    void PrintDirect();

    QDateEdit* edFrom;
    QDateEdit* edTo;
    QLineEdit* edCapital;
    QSpinBox* edDueDay;
    QLineEdit* edUserRate;
    QComboBox* cbBasis;
    QButtonGroup* variants;
    QLineEdit* edInterest;
    QLineEdit* edTotal;
    QPlainTextEdit* memo;
    QPushButton* btnCalc;
    QPushButton* btnNew;
    QPushButton* btnReset;
    QPushButton* btnHelp;
    QPushButton* btnExit;

    double runningTotal = 0;
    bool tableFaulty = false;
};

void ShowGrowingInterestCalc();
