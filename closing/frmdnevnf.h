#pragma once
// The sales journal's dialog "Дневник на продажбите": the month, the kinds of document, the
// deal filter and the account switch; it builds the journal and opens its view. What it builds
// is in salesjournal.h.

#include <QDialog>

#include "closing/salesjournal.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;
class QTreeWidget;

// "Дневник на продажбите", modal; SalesJournalForm points at it while it is shown.
void ShowSalesJournal();

class TfrmDnevnF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmDnevnF(QWidget* parent = nullptr);

    // "Добре": builds the journal and opens its view; false when refused.
    bool Build();
    // The request the controls make.
    salesjournal::TJournalRequest Request() const;

    QComboBox* M1;
    QSpinBox* y1;
    QTreeWidget* lv;
    QCheckBox* cb1;
    QComboBox* ComboBox1;
    QPushButton* btnOk;
    QPushButton* btnExit;
    QPushButton* btnOnr;

    // The journal the view reads and changes.
    salesjournal::TSalesJournal journal;

  private:
    std::vector<salesjournal::TJournalKind> kinds_;
    salesjournal::TCounterpartyBook book_;
};

// The dialog while it is shown (the view works on its journal); null otherwise.
extern TfrmDnevnF* SalesJournalForm;
