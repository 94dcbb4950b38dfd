#pragma once
// The accounting views of a contract: the dialog "Избор на хронологичен период и условие" and the
// windows it opens over itself (the contract's documents with their operations, its internal
// operations, the payments credited to its partidas, its monthly invoices).

#include <QDate>
#include <QDialog>

#include "ledger/ledgerreports.h"
#include "platform/fb/transaction.h"
#include "rent/views/contractviews.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolBar;
class QToolButton;
namespace grid {
class GridView;
}

class TfrmRDatesRpayF : public QDialog {
    Q_OBJECT
  public:
    TfrmRDatesRpayF(int contractId, int custId, QWidget* parent = nullptr);
    void FormShow();
    void BitBtn1Click();  // "Добре" on "Основни"
    void BitBtn3Click();  // "Добре" on "Допълнителни"
    void SpeedButton1Click();
    void ComboBox1Change();
    // Ticking one of the three boxes clears the other two.
    void CheckOnly(QCheckBox* box);

    QTabWidget* tabs;
    QDateEdit* dFrom;
    QDateEdit* dTo;
    QComboBox* ComboBox1;
    QCheckBox* cbF;
    QCheckBox* cbN;
    QCheckBox* cbL;
    QPushButton* SpeedButton1;
    QPushButton* BitBtn1;
    QDateEdit* dFrom2;
    QDateEdit* dTo2;
    QComboBox* ComboBox2;
    QPushButton* BitBtn3;
    QPushButton* BitBtn2;

  private:
    int contractId_, custId_;
};

// The shared frame of the three views with a grid: tool bar, "Действия" and the grid print.
class TContractViewF : public QDialog {
    Q_OBJECT
  public:
    TContractViewF(const QString& caption, const QString& printTitle, QWidget* parent);
    // The contract read and the rows loaded; false, after the message, when the contract is not there.
    virtual bool FormShow() = 0;
    void N1Click();           // "Копирай"
    void N2Click();           // "Селектирай"
    void N3Click();           // "Запази като ...."
    void N5Click();           // "Печат"
    void ToolButton7Click();  // "Сума"
    void done(int result) override;

    QToolBar* bar;
    QToolButton* btnActions;
    QAction* ToolButton1;  // "Изход"
    QAction* ToolButton7;
    QAction* N1;
    QAction* N2;
    QAction* N3;
    QAction* N5;
    QLabel* lblHeading;
    grid::GridView* grid;

  protected:
    // Reads the contract; the message and false when it is not exactly one row.
    bool readContract(int contractId);
    grid::GridView* focusedOrMain() const;

    fb::Transaction tr_;
    rentviews::ContractHead contract_;
    QString printTitle_;
    bool replaceToday_ = false;
};

class TfrmRPayF : public TContractViewF {
    Q_OBJECT
  public:
    TfrmRPayF(int contractId, const ledger::ReportQuery& query, const QDate& from, const QDate& to,
              QWidget* parent = nullptr);
    bool FormShow() override;
    void dsQryNDataChange();
    void N7Click();           // "Показвай счетоводни с-ки по документа"
    void ToolButton5Click();  // "Справка"
    void ToolButton9Click();  // "Вътр. опр."

    QAction* ToolButton5;
    QAction* ToolButton9;
    QAction* N7;
    QLabel* lblRef;
    QLabel* lblOsn;
    grid::GridView* gridOper;

  private:
    int contractId_;
    ledger::ReportQuery query_;
    QDate from_, to_;
};

class TfrmIpayF : public TContractViewF {
    Q_OBJECT
  public:
    TfrmIpayF(int contractId, const QDate& from, const QDate& to, QWidget* parent = nullptr);
    bool FormShow() override;
    void dsQryODataChange();

    grid::GridView* gridDoc;

  private:
    int contractId_;
    QDate from_, to_;
};

class TfrmRentpayF : public TContractViewF {
    Q_OBJECT
  public:
    TfrmRentpayF(int contractId, const QDate& from, const QDate& to, QWidget* parent = nullptr);
    bool FormShow() override;

  private:
    int contractId_;
    QDate from_, to_;
};

class TfrmInvProInfoF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmInvProInfoF(int contractId, QWidget* parent = nullptr);
    void FormShow();
    void Reload();  // ComboBox1Change, cb1Click, d1Change, d2Change
    void done(int result) override;

    QLineEdit* edNDog;
    QLineEdit* edDateOk;
    QLineEdit* edCust;
    QLineEdit* edEgn;
    QLineEdit* edBulstat;
    QComboBox* ComboBox1;
    QCheckBox* cb1;
    QDateEdit* d1;
    QDateEdit* d2;
    QPushButton* SpeedButton1;
    grid::GridView* grid;

  private:
    int contractId_;
    fb::Transaction tr_;
};

void AskRentOperationsPeriod(int contractId, int custId);
void ShowRentOperations(int contractId, const ledger::ReportQuery& query, const QDate& from, const QDate& to);
void ShowInternalOperations(int contractId, const QDate& from, const QDate& to);
void ShowRentPayments(int contractId, const QDate& from, const QDate& to);
void ShowInvProInfo(int contractId);
