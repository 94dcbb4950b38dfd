#pragma once
// The register of accounting documents "Счетоводни Операции" with its filter "Филтър на
// данните", and the filter of one person's documents.

#include <QDialog>

#include "ledger/ledgerreports.h"
#include "platform/fb/transaction.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace grid {
class GridView;
}

class TfrmFilterNorderF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmFilterNorderF(QWidget* parent = nullptr);
    void SetByGroup(bool on);
    // "Добре": the register of the filter, or nothing when refused.
    std::optional<ledger::ReportQuery> Build();
    void OkClick();

    QCheckBox* chkGroup;
    QComboBox* cbGroup;
    QLineEdit* edFrom;
    QLineEdit* edTo;
    QPushButton* btnOk;
    QPushButton* btnExit;
};

class TfrmDayOperationF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmDayOperationF(const ledger::ReportQuery& query, QWidget* parent = nullptr);
    ~TfrmDayOperationF() override;
    void SetShowLines(bool on);
    void PrintClick();
    void PrintWithLinesClick();
    void done(int result) override;

    grid::GridView* grid;
    grid::GridView* gridLines;
    QLabel* lblCaption;
    QLabel* lblOsn;
    QLabel* lblPayer;
    QCheckBox* chkLines;
    QAction* actPrint;
    QAction* actPrint2;

  private:
    void showCurrent();
    ledger::ReportQuery query_;
    fb::Transaction tr_;
};

class TfrmFilterNorderCustF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmFilterNorderCustF(QWidget* parent = nullptr);
    ~TfrmFilterNorderCustF() override;
    // Finds the person by the text of the EGN or BULSTAT field (with a person id other than
    // 0, only that person).
    void FindPerson(bool byBulstat, int personId);
    // Leaving either field.
    void FieldsLeft();
    void PickClick();
    void SetByKind(bool on);
    std::optional<ledger::ReportQuery> Build();
    void OkClick();
    void done(int result) override;

    int personId = 0;
    QLineEdit* edEgn;
    QLineEdit* edBulstat;
    QPushButton* btnPickEgn;
    QPushButton* btnPickBulstat;
    QPlainTextEdit* memoPerson;
    QPushButton* btnAccounts;
    QCheckBox* chkKind;
    QComboBox* cbKind;
    QLineEdit* edFrom;
    QLineEdit* edTo;
    QPushButton* btnOk;
    QPushButton* btnExit;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    fb::Transaction tr_;
};

void ShowDocumentRegisterFilter();
void ShowDocumentRegister(const ledger::ReportQuery& query);
void ShowPersonDocuments();
