#pragma once
// The windows of the small reference registers: kinds of business entity, legal bases
// (the picker of the invoice forms), banks (the bank picker) and the settlements browser.

#include <QDialog>

#include "persons/refregisters.h"
#include "platform/fb/transaction.h"

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
namespace grid {
class GridView;
}

// "Видове стопански субекти".
void ShowEntityKinds();
// The entry form of a kind; 0 enters a new one. True when saved.
bool ShowAddEntityKind(int id);
// "Основания за прилагане": the trimmed basis double-clicked, empty when closed otherwise.
QString PickApplyOsn();
// The entry form of a legal basis; a blank text enters a new one. True when saved.
bool ShowAddApplyOsn(const QString& basis);
// "Банки и банкови сметки": a double click copies the bank into TBanks and closes (true).
// Closed otherwise, TBanks holds what the last new or edit action left in it.
bool PickBank();
// The bank entry form over TBanks (Id 0: a new bank). True when saved.
bool ShowAddBank();
// "Населени места".
void ShowSettlements();

class TfrmT_RvidF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmT_RvidF(QWidget* parent = nullptr);
    void Refresh();

    grid::GridView* DBGridEh1;
    QAction* actNew;
    QAction* actEdit;
    QAction* actDelete;
    QAction* actExit;

  protected:
    void done(int result) override;

  private:
    int currentId() const;  // -1 when none
};

class TfrmAddT_rvidF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmAddT_rvidF(int id, QWidget* parent = nullptr);

    QLineEdit* edIni;
    QLineEdit* edName;
    QPushButton* btnOk;
    QPushButton* btnExit;

  protected:
    void done(int result) override;

  private:
    int id_;
    fb::Transaction trWrite_;
};

class TfrmApplyOsnF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmApplyOsnF(QWidget* parent = nullptr);
    void Refresh();

    grid::GridView* DBGridEh1;
    QPlainTextEdit* mmNotes;
    QAction* actAdd;
    QAction* actEdit;
    QAction* actDelete;
    QAction* actExit;

    QString chosen;

  protected:
    void done(int result) override;

  private:
    fb::Transaction trRead_;
    fb::Transaction trWrite_;
};

class TfrmAddApplyOsnF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmAddApplyOsnF(const QString& basis, QWidget* parent = nullptr);

    QLineEdit* edOsn;
    QPlainTextEdit* mmNotes;
    QPushButton* btnOk;
    QPushButton* btnExit;

  protected:
    void done(int result) override;

  private:
    QString original_;
    fb::Transaction trRead_;
    fb::Transaction trWrite_;
};

class TfrmBanksF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmBanksF(QWidget* parent = nullptr);
    void Refresh();

    grid::GridView* DBGridEh1;
    QLabel* lbBic;
    QLabel* lbIban;
    QAction* actNew;
    QAction* actEdit;
    QAction* actDelete;
    QAction* actExit;

  protected:
    void done(int result) override;

  private:
    fb::Transaction trRead_;
    fb::Transaction trWrite_;
};

class TfrmAddBankF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmAddBankF(QWidget* parent = nullptr);

    QLineEdit* edBank;
    QLineEdit* edAddr;
    QLineEdit* edBic;
    QLineEdit* edIban;
    QLineEdit* edPayCode;
    QPushButton* btnOk;
    QPushButton* btnExit;

  protected:
    void done(int result) override;

  private:
    fb::Transaction trWrite_;
};

class TfrmEk_atteF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmEk_atteF(QWidget* parent = nullptr);

    void FindClick();

    grid::GridView* DBGridEh1;
    QLineEdit* edFind;
    QPushButton* btnFind;
    QPushButton* btnExit;
    QLabel* lbObl;
    QLabel* lbObst;

  protected:
    void done(int result) override;

  private:
    void RowChanged(int row);
    fb::Transaction trRead_;
};
