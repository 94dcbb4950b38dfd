#pragma once
// "Избор на видове договори за месечно приключване" of contract obligations: the kinds with a
// close row and the close date, with the information on the months already closed.

#include <QDate>
#include <QDialog>
#include <QString>

#include "rent/close/rentclosechoice.h"

class QCheckBox;
class QDateEdit;
class QPushButton;
class QTreeWidget;

class TfrmRentTaxDlgF : public QDialog {
  public:
    explicit TfrmRentTaxDlgF(QWidget* parent = nullptr);

    QDateEdit* edDate;
    QTreeWidget* lvKinds;
    QCheckBox* cbAll;
    QPushButton* btnInfo;
    QPushButton* btnOk;
    QPushButton* btnExit;

    // What "Добре" accepted (valid once the dialog is accepted).
    TRentCloseChoice choice;

    void OkClick();
    void InfoClick();
};

// The kinds ("1, 3"), the title and the close date chosen; on cancel two empty texts and an
// invalid date. Whether the real run is allowed for them is kept for the close window that
// the menu opens next (TaxRealCloseAllowed).
void AskTaxCloseKinds(QString& kinds, QString& title, QDate& date);
// The answer of the last choice: none of its kinds had the month closed.
bool TaxRealCloseAllowed();
