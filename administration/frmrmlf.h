#pragma once
// "Отдалечени офиси за предприятието" and "Отдалечен офис". What they decide and write is in
// remoteoffices.h.

#include <QDialog>

#include "administration/remoteoffices.h"
#include "platform/fb/transaction.h"

class QAction;
class QLineEdit;
class QPushButton;
namespace grid {
class GridView;
}

namespace admin {

// The list of offices, modal; write: the program's writing transaction.
void ShowRemoteOfficesWindow(fb::Database& db, fb::Transaction& write);
// The editor of an office; an empty id is a new office. True after a save.
bool ShowRemoteOfficeEditorWindow(fb::Database& db, fb::Transaction& write, const QString& id);

class TFrmRmlF : public QDialog {
    Q_OBJECT
  public:
    TFrmRmlF(fb::Database& db, fb::Transaction& write, QWidget* parent = nullptr);
    void Refresh();

    grid::GridView* grid;
    QAction* actNew;
    QAction* actEdit;
    QAction* actDelete;
    QAction* actExit;

  private:
    QString currentId() const;  // empty when the list is empty
    fb::Database& db_;
    fb::Transaction read_;
    fb::Transaction& write_;
};

class TfrmAddRmlf : public QDialog {
    Q_OBJECT
  public:
    TfrmAddRmlf(fb::Database& db, fb::Transaction& write, const QString& id, QWidget* parent = nullptr);

    QLineEdit* edId;
    QLineEdit* edName;
    QPushButton* btnOk;
    QPushButton* btnExit;

  private:
    fb::Transaction read_;
    fb::Transaction& write_;
    bool isNew_;
};

}  // namespace admin
