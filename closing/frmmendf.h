#pragma once
// "Месечно счетоводно приключване": the date of the month to close, its notices and the run
// (the rules in monthend.h).

#include <QDialog>

class QDateEdit;
class QLabel;
class QProgressBar;
class QPushButton;

class TfrmMendF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmMendF(QWidget* parent = nullptr);

    QDateEdit* deDate = nullptr;
    QProgressBar* pb = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnExit = nullptr;

    void OkClick();
};

void ShowMonthEnd();
