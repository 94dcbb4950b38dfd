#pragma once
// "Дневно приключване": the day to close and the new accounting date, the licence fees brought
// over, the interest dialog, and the close of the day by ENDDAY, one desk at a time.

#include <QDialog>

class QDateEdit;

class TfrmDayEndF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmDayEndF(QWidget* parent = nullptr);
    ~TfrmDayEndF() override;

    QDateEdit* dLastEndedDAte = nullptr;
    QDateEdit* dWorkingDate = nullptr;
    QDateEdit* dNewWorkingDate = nullptr;

    // "Добре": every stop leaves the dialog open.
    void accept() override;
};

void ShowDayEnd();
