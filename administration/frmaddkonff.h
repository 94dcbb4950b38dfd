#pragma once
// "Регистрация на предприятие": the installation's configuration row, the starting number of
// cash receipt orders and the licences connection. What it decides and writes is in
// enterpriseconfig.h; "ПКО-Set", "Настройка" and "Отдалечени центрове" open the program's own
// entry points of those windows (adminmodules.h), as its menu does.

#include <QDialog>
#include <functional>

#include "administration/enterpriseconfig.h"
#include "platform/fb/transaction.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace admin {

class TfrmAddKonfF : public QDialog {
    Q_OBJECT
  public:
    // write: the program's writing transaction; afterSave reloads the program's configuration.
    TfrmAddKonfF(fb::Database& db, fb::Transaction& write, std::function<void()> afterSave,
                 QWidget* parent = nullptr);

    // The form as filled in.
    TEnterpriseConfig config() const;
    // "Запис"; true when written (the window then closes with OK).
    bool Save();

    QLineEdit *edInstitution, *edDepartName, *edAddress, *edBoss, *edMol;
    QComboBox* cbRegion;
    QComboBox* cbNasme;
    QLineEdit* edKindNasme;  // the kind of the chosen settlement, read-only
    QComboBox* cbIsDds;
    QDoubleSpinBox* edDdsRate;
    QLineEdit *edLastDr, *edLastDp, *edDnom, *edBulstat;
    QSpinBox* edYear;
    QSpinBox *edInvFrom, *edInvTo, *edProtFrom, *edProtTo;
    QLineEdit *edInvFormChar, *edKlon, *edDdsPersonDlj, *edDdsPersonToSign, *edDdsPersonFloppy;
    QComboBox* cbOwnerState;
    QComboBox* cbOffice;
    QComboBox* cbHasDdsByLix;
    QComboBox* cbTransfer;
    QComboBox* cbHasLic;
    QPushButton* btnLicSettings;  // "Настройка"
    QLineEdit *edBankAcc, *edBankCode, *edBankName, *edBankBranch, *edBankBin, *edPkod;
    QComboBox* cbAddLixDay;
    QPushButton* btnSave;
    QPushButton* btnPko;
    QPushButton* btnOffices;
    QPushButton* btnExit;

  protected:
    void done(int result) override;

  private:
    void Fill(const TEnterpriseConfig& c);
    void RegionChanged();
    void NasmeChanged();
    void DdsChanged();
    void OwnerStateChanged();
    void LicChanged();

    fb::Transaction read_;
    fb::Transaction& write_;
    std::function<void()> afterSave_;
    int shownInvFromNum_ = 0;
};

}  // namespace admin
