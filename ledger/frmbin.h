#pragma once
// The BIN register "Регистър БИН" (also the BIN picker of the account dialogs) and the
// BIN dialog "Нов".

#include <QDialog>
#include <memory>

#include "ledger/binrules.h"
#include "platform/fb/transaction.h"

class QLineEdit;
class QAction;
namespace grid {
class GridView;
}

// Shows the register modally. A double-click on a row closes it with OK and gives that row's
// BIN, paragraph and name; "Изход" closes it leaving the three outputs as they were.
bool PickBin(QString& bin, QString& paragraph, QString& name);
// The BIN dialog for a new BIN (empty argument) or for an existing one; true when saved.
bool ShowBinItem(const QString& bin);

class TfrmBinF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmBinF(QWidget* parent = nullptr);
    ~TfrmBinF() override;

    // Commits the register's own read transaction and reads the list again.
    void Refresh();

    grid::GridView* DBGridEh1;
    QAction* actExit;
    QAction* actNew;
    QAction* actEdit;
    QAction* actDelete;
    QAction* actPrint;

    // The row chosen by a double-click.
    TBinRow chosen;

  protected:
    void done(int result) override;

  private:
    void NewClick();
    void EditClick();
    void DeleteClick();
    void PrintClick();
    void GridDblClick(int row);
    QString currentField(const QString& field) const;

    fb::Transaction trBin;
};

class TfrmAddBinF : public QDialog {
    Q_OBJECT
  public:
    // An empty BIN: a new one.
    explicit TfrmAddBinF(const QString& bin, QWidget* parent = nullptr);

    QLineEdit* edBin;
    QLineEdit* edParBin;
    QLineEdit* edName;
    QLineEdit* edPar;
    QPushButton* btnOk;
    QPushButton* btnExit;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

  private:
    void OkClick();

    bool isNew_;
    QString bin_;
};
