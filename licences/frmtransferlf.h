#pragma once
// "Прехвърляне на данни": the check, the transfer and the repair of licence fees.

#include <QDialog>
#include <vector>

#include "licences/lictransfer.h"

class QLabel;
class QProgressBar;
class QPushButton;

class TfrmTransferLF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmTransferLF(QWidget* parent = nullptr);
    ~TfrmTransferLF() override;

    void check();
    void start();
    void repair();
    const std::vector<lic::ChangedFee>& changed() const { return changed_; }

    void done(int result) override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    // Connects the licences database when it is not; false (with the error shown) when it cannot.
    bool licencesConnected();
    void step(int done, int total);

    QLabel* line_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* btnCheck_ = nullptr;
    QPushButton* btnRepair_ = nullptr;
    QPushButton* btnStart_ = nullptr;
    QPushButton* btnExit_ = nullptr;
    bool checked_ = false;
    bool running_ = false;  // a check, transfer or repair runs: the window does not close
    std::vector<lic::ChangedFee> changed_;
};

void ShowLicTransfer();
// The fees offered again and not taken over, over the list of the open transfer window.
void ShowLicChanges(const std::vector<lic::ChangedFee>& changed);
