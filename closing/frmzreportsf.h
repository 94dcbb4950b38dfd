#pragma once
// "Отчети - ДОС": the choice of one of the three character-cell reports, its paper and its
// print kind, and the period dialog of the documents' report (the layouts in
// textprinterreports.h).

#include <QDate>
#include <QDialog>
#include <optional>
#include <vector>

#include "closing/textprinterreports.h"

class QButtonGroup;
class QLineEdit;
class QPushButton;

// "Хронологичен период за счетоводни операции": two dates typed as dd.mm.yyyy.
class TfrmZrepDatesF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmZrepDatesF(QWidget* parent = nullptr);
    // On "Добре": the two dates when both are real days and in order, otherwise a warning and
    // the dialog stays.
    void OkClick();

    QLineEdit* edFrom;
    QLineEdit* edTo;
    QPushButton* btnOk;
    QDate from, to;
};

struct OperationsPeriod {
    QDate from, to;
    QString filterText;  // "СЧЕТОВОДНИ ОПЕРАЦИИ ОТ ... ДО ..."
};
// The period of the documents' report; nothing when the user leaves with "Изход".
std::optional<OperationsPeriod> AskOperationsPeriod();

class TfrmZreportsF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmZreportsF(QWidget* parent = nullptr);
    // The chosen report's pages (the documents' report asks its period first; nothing when
    // it is cancelled).
    std::optional<std::vector<QStringList>> MakePages();
    void OkClick();
    bool Condensed() const;

    QButtonGroup* rgReport;
    QButtonGroup* rgPaper;
    QButtonGroup* rgKind;
    QPushButton* btnOk;
};

void ShowTextPrinterReports();
