#pragma once
// "Избор на видове договори за месечно приключване": the kinds of rent relation and the close
// date of the monthly close, with the information on the months already closed.

#include <QDate>
#include <QDialog>
#include <QString>

#include "rent/close/rentclosechoice.h"

class QCheckBox;
class QDateEdit;
class QPushButton;
class QTreeWidget;

class TfrmRentMDlgF : public QDialog {
  public:
    explicit TfrmRentMDlgF(QWidget* parent = nullptr);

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

// The kinds ("1, 3"), the title and the close date chosen, and whether a real close may run
// for them; on cancel two empty texts, an invalid date and no real close.
void AskRentCloseKinds(QString& kinds, QString& title, QDate& date, bool& realClose);
