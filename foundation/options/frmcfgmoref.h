#pragma once
// The general settings "Общи настройки" of the rent register, kept in the
// configuration row Cfg.

#include <QDialog>
#include <optional>

#include "platform/fb/transaction.h"

class QComboBox;
class QPushButton;
class TAnsLookup;

struct TGeneralSettings {
    int isDogNum = 0;
    int isDogNumRepeat = 0;
    int isBulOnlyDigit = 0;
    int isMailNum = 0;
    int isDdsInMend = 0;
    std::optional<int> ddsInMendAnsCode;  // none chosen: stored as -1
    std::optional<int> ddsKtMendAnsCode;
    int isSimpleInvInMend = 0;
};

// The settings as the configuration in memory holds them (codes below 0: none).
TGeneralSettings CurrentGeneralSettings();
// "Добре": with the VAT option on and neither account chosen, the warning and false
// (nothing changes). Otherwise every row of Cfg takes the eight values in the given
// transaction (the simplified-invoice switch 0 while the VAT option is off, -1 for an
// account not chosen), which is committed; then the configuration in memory takes
// them. A database error rolls back and goes on to the caller.
bool SaveGeneralSettings(fb::Transaction& tr, const TGeneralSettings& settings);

class TfrmCfgMoreF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmCfgMoreF(QWidget* parent = nullptr);
    // The lists take the configuration's values; the accounts are listed when the VAT option is on.
    void loadData();
    TGeneralSettings chosen() const;

    QComboBox* cbIsDogNum;
    QComboBox* cbIsDognumrepeat;
    QComboBox* cbIsbulonlydigit;
    QComboBox* cbIsmail_num;
    QComboBox* cbIsDdsInMend;
    TAnsLookup* lkDDSinMendAns;
    TAnsLookup* lkDdsKTMendAns;
    QComboBox* cbIsSimpleInvInMend;
    QPushButton* btnOk;
    QPushButton* btnExit;

  private:
    // Follows the VAT option: off clears and disables the account lists and turns the
    // simplified invoices off; on lists the accounts again, keeping the choices.
    void vatOptionChanged();
    void enableAccounts(bool on);
    void okClicked();

    fb::Transaction trRead_;
    fb::Transaction trWrite_;
};

void ShowGeneralSettings();
