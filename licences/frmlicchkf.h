#pragma once
// "Не прехвърлени корекции по годишни такси по лицензии и др.": the fees the licences program
// offered again that the transfer did not take over, with their print.

#include <QDialog>
#include <vector>

#include "licences/lictransfer.h"

namespace grid {
class GridView;
}

class TfrmLicChkF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmLicChkF(const std::vector<lic::ChangedFee>& changed, QWidget* parent = nullptr);

    grid::GridView* grid() const { return grid_; }
    // "Печат": the list filled into "LicChk.rtf" and opened; `folder` is the program's when empty.
    bool printList(const QString& folder = QString());

  private:
    grid::GridView* grid_ = nullptr;
};

extern const QString kLicChkTemplate;
