#pragma once
// The windows of the accounting settings of licence fees: the one set ("Счетоводни сметки за
// годишни такси по лицензии и др."), the sets per kind of document ("Настройкта на сметки")
// and the edit of one kind's set ("Настройка"). Each edits a copy of the settings.

#include <QDialog>

#include "foundation/data/datam.h"

class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
namespace grid {
class GridView;
}

// The controls of one set, in a group of their own.
class TLicSettingsPanel : public QWidget {
    Q_OBJECT
  public:
    explicit TLicSettingsPanel(QWidget* parent = nullptr);
    // Opens the account lists again and shows the set.
    void show(const TLicSettings& settings);
    // The set as the controls hold it (the model is not among them).
    TLicSettings read(const TLicSettings& base) const;
    void setReadOnly(bool readOnly);

  private:
    void applyMethod();
    QComboBox* accLic_ = nullptr;
    QComboBox* accLix_ = nullptr;
    QComboBox* licDds_ = nullptr;
    QComboBox* lixDds_ = nullptr;
    QComboBox* method_ = nullptr;
    QLabel* percentLabel_ = nullptr;
    QDoubleSpinBox* percent_ = nullptr;
};

// The model list with its label.
QComboBox* AddLicModelList(QWidget* parent, class QLayout* layout);

class TfrmLicRegF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmLicRegF(QWidget* parent = nullptr);
    // "Запис": false (and the window stays) when refused or failed.
    bool save();

  private:
    TLicSettings settings_;
    QComboBox* model_ = nullptr;
    TLicSettingsPanel* panel_ = nullptr;
};

class TfrmLicRegMF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmLicRegMF(QWidget* parent = nullptr);
    grid::GridView* grid() const { return grid_; }
    void editCurrent();
    void done(int result) override;

  private:
    void reload();
    void showRow(int row);
    QComboBox* model_ = nullptr;
    grid::GridView* grid_ = nullptr;
    TLicSettingsPanel* panel_ = nullptr;
    fb::Transaction read_;
};

class TfrmAddLicRegMF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmAddLicRegMF(int id, QWidget* parent = nullptr);
    bool save();

  private:
    int id_;
    TLicSettings settings_;
    TLicSettingsPanel* panel_ = nullptr;
};

void ShowLicSettings();
void ShowLicSettingsByKind();
void ShowLicKindSettingsEdit(int id);
