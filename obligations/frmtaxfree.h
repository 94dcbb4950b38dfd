#pragma once
// The windows of the obligations of obliged persons: the filter and the register, the search, the
// kinds of register type 4 and their form, the opening of an obligation, the accrual and the
// payment notice's print dialog. What they decide and write is in taxfree.h, taxfreeaccrual.h and
// paymentnotice.h.

#include <QDialog>

#include "ledger/postingtoken.h"
#include "obligations/taxfree.h"
#include "platform/fb/transaction.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeWidget;
namespace grid {
class GridView;
}

void ShowTaxFreeRegister();
void ShowTaxFreeRegisterWindow(const ledger::ReportQuery& query);
// The criterion and the text; 0 and an empty text on "Изход".
std::pair<int, QString> AskTaxFreeSearch();
void ShowTaxFreeKinds();
bool ShowTaxFreeKind(int code);
void ShowNewTaxFree();
void ShowTaxFreeAccrual(int obligationId);
void ShowPaymentNotice(int orderId, int extra);

// The person boxes of the filter and of the opening form: EGN and BULSTAT with their look-ups and
// "..." pickers, and the person's description.
class TTaxPersonBoxes : public QObject {
    Q_OBJECT
  public:
    TTaxPersonBoxes(QWidget* parent, fb::Transaction& tr);

    void Clear();
    void SetUsable(bool on);
    // The look-ups of the boxes.
    void FindByEgn(int id);
    void FindByBulstat(int id);
    void Pick();

    QLineEdit* edEgn;
    QLineEdit* edBulstat;
    QPushButton* btnPickEgn;
    QPushButton* btnPickBulstat;
    QPlainTextEdit* memoPerson;
    int personId = 0;

  signals:
    void left();  // a box was left (after its look-ups)

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Find(bool byBulstat, int id);
    fb::Transaction& tr_;
};

class TfrmTaxRegDlgF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmTaxRegDlgF(QWidget* parent = nullptr);
    void Refresh();
    taxfree::RegisterFilter Filter() const;

    QTreeWidget* lstKinds;
    QCheckBox* chkPerson;
    QLabel* lbPerson;
    TTaxPersonBoxes* person;
    QPushButton* btnOk;
    QPushButton* btnExit;

  protected:
    void done(int result) override;

  private:
    void PersonToggled(bool on);
    fb::Transaction tr_;
};

class TfrmTaxRegF : public QDialog {
    Q_OBJECT
  public:
    TfrmTaxRegF(ledger::ReportQuery query, QWidget* parent = nullptr);
    void Reload();
    void Search(taxfree::SearchBy by, const QString& text);
    void Delete();
    // The current row's value; null without rows.
    QVariant Current(const char* field) const;

    QPlainTextEdit* memoHeading;
    grid::GridView* grid;
    QLabel *lbName, *lbEgn, *lbBulstat;
    QLabel *lbRDt, *lbRKt, *lbRSd, *lbLDt, *lbLKt, *lbLSd;
    QLabel* imgStop;
    QAction *actNew, *actStop, *actDelete, *actExit, *actKinds, *actAccrual, *actStorno, *actSummary;
    QAction *actOperations, *actByPerson, *actSearch, *actDocEntry, *actInvoice;
    QAction *actSelectAll, *actCopy, *actSaveAs, *actPrint;

  protected:
    void done(int result) override;

  private:
    void RowChanged();
    // Runs a command on the current row, then reloads when asked and returns to the row.
    void OnRow(bool reload, const std::function<void(int id)>& command);
    bool DocumentAllowed();
    ledger::ReportQuery query_;
    fb::Transaction tr_;
};

class TFrmFindTaxF : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmFindTaxF(QWidget* parent = nullptr);
    QRadioButton* rbBy[3];
    QLineEdit* edText;
    QPushButton* btnFind;
    QPushButton* btnExit;
    int criterion() const;
};

class TfrmVidTaxFreeF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmVidTaxFreeF(QWidget* parent = nullptr);
    void Refresh();

    grid::GridView* grid;
    QAction *actNew, *actEdit, *actDelete, *actExit;
    QLabel *lbArAns, *lbArName, *lbPrNum, *lbPrName, *lbDds;
    QLabel *lbHasL, *lbAlAns, *lbAlName, *lbPlNum, *lbPlName;
    QLabel *lbAr7Ans, *lbAr7Name, *lbAl7Ans, *lbAl7Name;

  protected:
    void done(int result) override;

  private:
    void RowChanged();
    int currentCode() const;  // -1 without a row
};

class TfrmAddVidTaxFreeF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmAddVidTaxFreeF(int code, QWidget* parent = nullptr);
    taxfree::KindInput input() const;

    QLineEdit* edName;
    QComboBox *cbAr, *cbPr, *cbInterest, *cbAl, *cbPl, *cbAr7, *cbAl7;
    QRadioButton *rbExempt, *rbTaxable;
    QSpinBox *edPerMonth, *edMonthDate;
    QLabel *lbArNum, *lbAlNum, *lbAr7Num, *lbAl7Num;
    QPushButton* btnOk;
    QPushButton* btnExit;

  protected:
    void done(int result) override;

  private:
    void InterestChanged(int index);
    void AccountChanged(QComboBox* account, QComboBox* part);
    void UpdateNumbers();
    int code_;
    fb::Transaction tr_;
};

class TfrmAddTaxFreeF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmAddTaxFreeF(QWidget* parent = nullptr);

    TTaxPersonBoxes* person;
    QComboBox* cbKind;
    QComboBox* cbDds;
    QComboBox* cbOlix;
    QPushButton* btnOk;
    QPushButton* btnExit;
    int openedId = 0;

  protected:
    void done(int result) override;

  private:
    void ReloadKinds();
    void KindChanged();
    fb::Transaction tr_;
};

class TfrmAddTaxFreeDtF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmAddTaxFreeDtF(int obligationId, QWidget* parent = nullptr);
    // "Осчетоводи"; the document's id, 0 when nothing was posted.
    int Post();

    QLabel *lbRegister, *lbKind, *lbPerson, *lbEgn, *lbBulstat, *lbTerms;
    QLabel *lbAns, *lbPar, *lbPartName, *lbInternal, *lbDebit, *lbCredit, *lbSaldo;
    grid::GridView* gridMonths;
    QComboBox* cbMonth;
    QLineEdit* edYear;
    QDoubleSpinBox* edAmount;
    QDateEdit* edDate;
    QLineEdit* edOsn;
    QPushButton* btnPost;
    QPushButton* btnExit;

  protected:
    // An accrual whose press lost its answer is found out, or asked about, before the form closes.
    void done(int result) override;

  private:
    void MonthChanged();
    int PostAccrual();
    int obligationId_;
    QString kindName_;
    int month_ = -1;  // the month whose accrual the form holds
    ledger::PostingToken token_;
};

class TfrmDTPrnF : public QDialog {
    Q_OBJECT
  public:
    TfrmDTPrnF(int orderId, int extra, QWidget* parent = nullptr);
    void PrintChosen();

    QRadioButton* rbMode[3];
    QPushButton* btnPrint;
    QPushButton* btnExit;

  private:
    int orderId_, extra_;
};
