#pragma once
// "Операции - детайлно": the period, the report and its conditions; "Направи справка" shows
// the chosen report of revops in the text viewer.

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QProgressBar;
class QPushButton;

class TfrmDetailnoF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmDetailnoF(QWidget* parent = nullptr);

    QDateEdit* deFrom = nullptr;
    QDateEdit* deTo = nullptr;
    QComboBox* cbReport = nullptr;
    QComboBox* cbFeeFilter = nullptr;
    QComboBox* cbRentCondition = nullptr;
    QProgressBar* pb = nullptr;
    QPushButton* btnRun = nullptr;
    QPushButton* btnExit = nullptr;

    // Makes the chosen report; its lines, empty when it had nothing to show.
    QStringList MakeReport();
    void RunClick();
};

void ShowRevenueOperations();
