#pragma once
// "Избор на видове договори за фактуриране": the kinds of rent relation and the closed month
// whose monthly invoices are to be created; kinds already invoiced for the month are refused.
// "Създаване на месечни фактури по наемни отношения": the contracts of those kinds with a close
// document in the month, and "Създай фактури". The rules are in rentinvoicecreation.h.

#include <QDate>
#include <QDialog>
#include <memory>
#include <vector>

#include "rent/invoice/rentinvoicecreation.h"

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QToolBar;
class QAction;
namespace grid {
class GridView;
}

// The kinds text and the invoice date; an empty text and a null date on "Изход" or a refusal.
void AskRentInvoiceKindsDialog(QString& kinds, QDate& date);
void ShowRentInvoiceCreationWindow(const QString& kinds, const QDate& date);

class TfrmRentInvDlgF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmRentInvDlgF(QWidget* parent = nullptr);

    void OkClick();    // "Добре"
    void InfoClick();  // "Информация"
    void MarkAllClick(bool on);

    QString kinds() const { return kinds_; }
    QDate date() const { return date_; }
    int month() const;

    QPlainTextEdit* Memo1;
    QComboBox* cbMonth;
    QSpinBox* seYear;
    QTableWidget* lvKinds;
    QCheckBox* cb1;        // "Маркирай всички"
    QPushButton* BitBtn1;  // "Добре"
    QPushButton* BitBtn2;  // "Изход"
    QPushButton* BitBtn3;  // "Информация"

  private:
    std::vector<int> Ticked() const;

    QDate serverDate_;
    QString kinds_;
    QDate date_;
};

class TfrmRentInvCreF : public QDialog {
    Q_OBJECT
  public:
    TfrmRentInvCreF(const QString& kinds, const QDate& date, QWidget* parent = nullptr);
    ~TfrmRentInvCreF() override;

    // "Създай фактури".
    void CreateClick();

    QToolBar* ToolBar1;
    QAction* ToolButton3;  // "Създай фактури"
    QAction* ToolButton1;  // "Изход"
    QProgressBar* ProgressBar1;
    grid::GridView* DBGridEh1;

  private:
    void ShowRows();
    void Step();

    std::unique_ptr<rentinv::TRentInvoiceCreation> run_;
    std::vector<rentinv::TRentInvoiceContract> contracts_;
    QString kinds_;
    QDate date_;
    int steps_ = 0;
};
