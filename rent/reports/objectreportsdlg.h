#pragma once
// The dialogs of the objects reports: "Обекти разположени на улица" and "Обекти по вид дейност".

#include <QDialog>

#include "rent/reports/objectreports.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTreeWidget;

class TfrmMobjStreetsSprF : public QDialog {
  public:
    explicit TfrmMobjStreetsSprF(QWidget* parent = nullptr);
    // "Добре": the report, or the warning and the dialog stays.
    void OkClick();

    QComboBox* cbStreet;
    QLineEdit* edPrefix;
    QTreeWidget* lvKinds;
    QCheckBox* chkAll;
    QString folder;  // of the template; the program's when empty
    bool openDocument = true;
};

class TfrmMobjNaSprF : public QDialog {
  public:
    explicit TfrmMobjNaSprF(QWidget* parent = nullptr);
    void OkClick();
    // A lookup's choice while its box is ticked.
    objrep::TLookupChoice Choice(QCheckBox* box, QComboBox* lookup) const;

    QCheckBox* chkKind;
    QCheckBox* chkActivity;
    QCheckBox* chkUse;
    QComboBox* cbKind;
    QComboBox* cbActivity;
    QComboBox* cbUse;
    QString folder;
    bool openDocument = true;

  private:
    void LoadUses();
};

void ShowStreetObjects();
void ShowActivityObjects();
