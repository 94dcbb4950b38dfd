#pragma once
// "Глоби, санкции...", "Глоба, санкция - условия за плащане..." and "Настройка за провизирани
// вземания". What they decide and write is in penaltykinds.h.

#include <QDialog>
#include <QHash>

#include "administration/penaltykinds.h"
#include "platform/fb/transaction.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
namespace grid {
class GridView;
}

namespace admin {

// The list of kinds, modal; write: the program's writing transaction.
void ShowPenaltyKindsWindow(fb::Database& db, fb::Transaction& write);
// The editor of a kind; 0 is a new kind. True after a save.
bool ShowPenaltyKindEditorWindow(fb::Database& db, fb::Transaction& write, int id);
// The provisions window over the program's configuration values; they take what was saved.
// True after a save.
bool ShowProvisionSettingsWindow(fb::Database& db, TProvisionSettings& config);

// What a password column or field shows in place of the password.
QString MaskedPassword(const QString& password);

class TfrmPenaltyF : public QDialog {
    Q_OBJECT
  public:
    TfrmPenaltyF(fb::Database& db, fb::Transaction& write, QWidget* parent = nullptr);
    void Refresh();

    grid::GridView* grid;
    QAction* actNew;
    QAction* actEdit;
    QAction* actDelete;
    QAction* actExit;
    QLineEdit* edDbPath;
    QLineEdit* edDbUser;
    QLineEdit* edDbPass;  // masked

  private:
    void RowChanged(int row);
    int currentId() const;  // -1 when the list is empty
    fb::Database& db_;
    fb::Transaction read_;
    fb::Transaction& write_;
};

class TfrmAddPenaltyF : public QDialog {
    Q_OBJECT
  public:
    TfrmAddPenaltyF(fb::Database& db, fb::Transaction& write, int id, QWidget* parent = nullptr);

    // The form as filled in.
    TPenaltyKind kind() const;
    // "Запис"; true when written (the window then closes with OK).
    bool Save();

    QSpinBox* edCode;
    QLineEdit* edName;
    QComboBox* cbIsEnabled;
    QComboBox* cbIsDdsDeal;
    QComboBox* cbIsOLix;
    QComboBox* cbHasLixDdsDeal;
    QComboBox* cbAccR7;
    QLabel* lbAccR7;  // the chosen account's number
    QComboBox* cbAccL7;
    QLabel* lbAccL7;
    QLineEdit* edDbPath;
    QToolButton* btnDbPath;
    QLineEdit* edDbUser;
    QLineEdit* edDbPass;  // masked
    QPushButton* btnSave;
    QPushButton* btnExit;

  private:
    fb::Transaction read_;
    fb::Transaction& write_;
    bool isNew_;
    QHash<int, QString> accountNumbers_;
};

class TfrmSetProvisionF : public QDialog {
    Q_OBJECT
  public:
    TfrmSetProvisionF(fb::Database& db, TProvisionSettings& config, QWidget* parent = nullptr);

    // "Добре"; true when written (the window then closes with OK).
    bool Save();

    QCheckBox* chkHasProvision;
    QComboBox* cb1309;
    QComboBox* cb491;
    QComboBox* cb671;
    QComboBox* cb672;
    QPushButton* btnOk;
    QPushButton* btnExit;

  private:
    fb::Transaction read_;
    fb::Transaction write_;
    TProvisionSettings& config_;
};

}  // namespace admin
