#pragma once
// The cashier's settings "Допълнителни настройки за касиер": the cash and bank accounts
// preselected when postings are made, and whether rent may be taken without an invoice.

#include <QComboBox>
#include <QDialog>
#include <optional>

#include "platform/fb/transaction.h"

class QGroupBox;
class QPushButton;

// A drop-down list of accounts (NAME and ANS) keyed by CODE.
class TAnsLookup : public QComboBox {
    Q_OBJECT
  public:
    explicit TAnsLookup(QWidget* parent = nullptr);
    // Lists the rows of a statement with CODE, ANS and NAME; nothing is chosen afterwards.
    void load(fb::Transaction& tr, const QString& sql);
    void clearRows();
    // Chooses the first account whose ANS starts with the text, without regard to letter case.
    bool locateAns(const QString& text);
    // Chooses the account of the code; no choice when it is not listed.
    void setKeyValue(int code);
    std::optional<int> keyValue() const;
    // ANS of the chosen account (empty when none is chosen).
    QString ans() const;
};

struct TCashierChoice {
    int kasaOption = 0;  // 0 no preselected cash account, 1 the account below
    QString kasaAns;     // ANS of the chosen cash account (empty: none chosen)
    int bankOption = 0;
    QString bankAns;
    int noInvRentEnabled = 0;  // 0 "НЕ", 1 "ДА"
};

// "Запис": the accounts into memory (a missing choice warns and changes nothing), then,
// after the confirmation that the rent option "ДА" needs, the option and the settings
// file. False when a warning or a refused confirmation stopped it.
bool SaveCashierSettings(const TCashierChoice& choice);

class TfrmSelKasaF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmSelKasaF(QWidget* parent = nullptr);
    // Reads the accounts and shows the stored choices.
    void loadData();
    TCashierChoice choice() const;

    QComboBox* cbKasaOption;
    QGroupBox* pnlKasa;
    TAnsLookup* lkKasa;
    QComboBox* cbBankOption;
    QGroupBox* pnlBank;
    TAnsLookup* lkBank;
    QComboBox* cbNoInvRent;
    QPushButton* btnSave;
    QPushButton* btnExit;

  private:
    fb::Transaction trRead_;
};

void ShowCashierSettings();
