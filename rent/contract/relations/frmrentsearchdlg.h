/*
 * Declares the three dialog windows behind the contract search functions: a criterion-and-text
 * search, a tenant lookup by EGN, BULSTAT or name that fills a grid, and a register filter by
 * status, provisions and kinds. Each exposes its widgets and its result as public members, which
 * the calling function reads only after the dialog is accepted.
 */
#pragma once
// The windows of the contract search dialogs; what they compute is in rentsearchdlg.h.

#include <QDialog>

#include "platform/fb/transaction.h"
#include "rent/contract/relations/rentsearchdlg.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeWidget;
namespace grid {
class GridView;
}

// "Търси договор в регистъра".
class TFrmFinRentF : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmFinRentF(QWidget* parent = nullptr);

    QListWidget* lbCriteria;
    QLineEdit* edText;
    QPushButton* btnFind;
    QPushButton* btnExit;

    // Index into RentSearchCriteria, 0 to 3, copied out by AskRentSearch.
    int criterion = 0;
    QString text;

  private:
    void Find();
};

// "Търсене на лице от клиентски регистър".
class TfrmFindRentExF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmFindRentExF(QWidget* parent = nullptr);
    void Search();
    void Clear();

    QLineEdit* edEgn;
    QLineEdit* edBulstat;
    QLineEdit* edName;
    QPushButton* btnFind;
    QPushButton* btnClear;
    QPushButton* btnExit;
    grid::GridView* grid;

    // Stays 0 until a contract is chosen; PickDogRent reads it only on accept.
    int chosenId = 0;

  protected:
    void done(int result) override;

  private:
    fb::Transaction trOwn_;
};

// "Филтър на регистър - Договори".
class TfrmFilterRentF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmFilterRentF(QWidget* parent = nullptr);

    QTreeWidget* lvKinds;
    // One button per line of RentFilterStatusLines, in that order.
    QRadioButton* rbStatus[3];
    QCheckBox* cbProvisions;
    QPushButton* btnMarkAll;
    QPushButton* btnOk;
    QPushButton* btnExit;

    RentFilter filter;  // on "Добре"

  private:
    void ToggleAll();
    void Confirm();

    std::vector<RentKindChoice> kinds_;
    bool allMarked_ = false;
};
