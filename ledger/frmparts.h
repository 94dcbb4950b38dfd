#pragma once
// The partidas of one account "Партида ", their balances (TfrmProc_CF) and the window
// that explains the coding of partidas "Формат на аналитични сметки". The rules are
// TPartidaRules and the formats of partidarules.h.

#include <QDialog>

#include "ledger/partidarules.h"
#include "platform/fb/transaction.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QToolButton;
class QTreeWidget;
namespace grid {
class GridView;
}

// The partidas of the account, modal.
void ShowAccountPartidas(int codeAns);
// The balances of every partida of the account (partida id 0) or of one partida, modal.
void ShowPartidaBalances(int codeAns, int partId);
// The formats window, modal.
void ShowPartidaFormats();
// Writes the rows of a report-style list to a text file (see ListViewLines). False when
// the file cannot be written.
bool ListViewToText(QTreeWidget* list, const QString& fileName);

class TfrmPartsF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmPartsF(int codeAns, QWidget* parent = nullptr);
    ~TfrmPartsF() override;

    // Commits the window's own read transaction and reads the partidas again.
    void Refresh();

    QLabel* pnlTop;
    grid::GridView* DBGridEh1;
    QLineEdit* edSins;
    QLineEdit* edSubAns;
    QLineEdit* edPartName;
    QLineEdit* edCustName;
    QLineEdit* edCustEgn;
    QLineEdit* edCustBulstat;
    QLineEdit* edOnrName;
    QStatusBar* StatusBar1;
    QLabel* stName;
    QAction* actExit;
    QAction* actNew;
    QAction* actEdit;
    QAction* actDelete;
    QToolButton* btnBalances;  // "Данни за обороти и салда"
    QAction* actBalancesAll;
    QAction* actBalancesOne;

  protected:
    void done(int result) override;

  private:
    void NewClick();
    void EditClick();
    void DeleteClick();
    void BalancesClick(bool onlyCurrent);
    void RowChanged();
    QVariant currentField(const QString& field) const;

    fb::Transaction trParts;
    TPartAccount account_;
};

class TfrmProc_CF : public QDialog {
    Q_OBJECT
  public:
    TfrmProc_CF(int codeAns, int partId, QWidget* parent = nullptr);
    ~TfrmProc_CF() override;

    grid::GridView* DBGridEh1;
    QLineEdit* edName;
    QLineEdit* edCustName;
    QLineEdit* edCustEgn;
    QLineEdit* edCustBulstat;
    QAction* actExit;
    QAction* actSum;  // "Сборен ред"
    QAction* actPrint;

  protected:
    void done(int result) override;

  private:
    void PrintClick();
    void RowChanged();

    fb::Transaction trProc;
};

class TfrmDescrPartF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmDescrPartF(QWidget* parent = nullptr);

    // "Печат": the list as "Report.txt" in the current folder, opened with the default program.
    void PrintClick();

    QTreeWidget* lvFormats;
    QLabel* lblExplanation;
    QPushButton* btnPrint;
    QPushButton* btnExit;
};
