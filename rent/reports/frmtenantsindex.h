#pragma once
// "Азбучник - Наематели": the kind of tenants and the status of their contracts, and the
// alphabetical index of them as a document.

#include <QDialog>

class QComboBox;
class QPushButton;

class TfrmABCf : public QDialog {
  public:
    explicit TfrmABCf(QWidget* parent = nullptr);
    ~TfrmABCf() override;

    // "Покажи".
    void ShowClick();

    QComboBox* cbKind;
    QComboBox* cbStatus;
    QPushButton* btnShow;
    QPushButton* btnExit;
};

void ShowTenantsIndex();
