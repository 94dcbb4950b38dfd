#pragma once
// The register of kinds of partidas "Партиди по счетоводни сметки" and its dialog "Нов".
// The rules are TKindPartRules (partidarules.h).

#include <QDialog>

#include "platform/fb/transaction.h"

class QAction;
class QLineEdit;
class QPushButton;
namespace grid {
class GridView;
}

// Creates the register, shows it modally and frees it.
void ShowKindPartRegister();
// The dialog of a new kind (id 0) or of an existing one; true when saved.
bool ShowKindPartItem(int id);

class TfrmKindPartF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmKindPartF(QWidget* parent = nullptr);
    ~TfrmKindPartF() override;

    // Commits the register's own read transaction and reads the list again.
    void Refresh();

    grid::GridView* DBGridEh1;
    QAction* actExit;
    QAction* actNew;
    QAction* actEdit;
    QAction* actDelete;
    QAction* actPrint;

  protected:
    void done(int result) override;

  private:
    void NewClick();
    void EditClick();
    void DeleteClick();
    QVariant currentField(const QString& field) const;

    fb::Transaction trKind;
};

class TfrmAddKindPartF : public QDialog {
    Q_OBJECT
  public:
    // Id 0: a new kind.
    explicit TfrmAddKindPartF(int id, QWidget* parent = nullptr);

    QLineEdit* edNum;
    QLineEdit* edName;
    QPushButton* btnOk;
    QPushButton* btnExit;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void OkClick();

    int id_;
};
