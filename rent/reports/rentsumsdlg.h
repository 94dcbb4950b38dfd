#pragma once
// "Справки": the sums on the accounts of the kinds of rent relation over a period, as the detailed
// or the summary text report, or as a chart.

#include <QDialog>
#include <functional>
#include <vector>

#include "rent/reports/rentsums.h"

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

class TfrmRentDetailnoF : public QDialog {
  public:
    explicit TfrmRentDetailnoF(QWidget* parent = nullptr);
    ~TfrmRentDetailnoF() override;

    // "Направи справка".
    void MakeReport();

    // Where the reports go, replaceable in tests.
    std::function<void(QStringList& lines)> showText;
    std::function<void(const std::vector<rentsums::ChartRow>& rows, const QString& title)> showChart;

    std::vector<rentsums::KindAccounts> kinds;
    QDateEdit* edFrom;
    QDateEdit* edTo;
    QButtonGroup* rgReport;
    QComboBox* cbLines;
    QProgressBar* bar;
    QPushButton* btnMake;
    QPushButton* btnExit;
};

void ShowRentSums();
