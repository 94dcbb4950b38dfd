#pragma once
// The windows of employees, their menu access and the positions.

#include <QDialog>
#include <vector>

#include "administration/employees.h"
#include "platform/fb/transaction.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
namespace grid {
class GridView;
}

namespace admin {

// "Потребители на системата".
class TfrmEmplF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmEmplF(QWidget* parent = nullptr);
    void Refresh();

    grid::GridView* DBGridEh1;
    QAction* actNew;
    QAction* actEdit;
    QAction* actDelete;
    QAction* actPrint;
    QAction* actExit;
    QToolButton* btnFooter;

  protected:
    void done(int result) override;

  private:
    int currentId() const;  // 0 when no row is current
    fb::Transaction trOwn_;
};

// "Дефиниране на потребител".
class TfrmAddEmplF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmAddEmplF(int id, QWidget* parent = nullptr);

    QLineEdit* edEgn;
    QLineEdit* edName;
    QComboBox* cbPosition;
    QToolButton* btnPositions;
    QLineEdit* edNotes;
    QComboBox* cbCanDelete;
    QComboBox* cbCanModify;
    QComboBox* cbCanRestore;
    QComboBox* cbCanDoDtDoc;
    QLineEdit* edShortName;
    QLineEdit* edPassword;
    QPushButton* btnMenuAccess;
    QPushButton* btnOk;
    QPushButton* btnExit;

    // The access text as the menu-access editor left it.
    const QString& menuAccess() const { return access_; }
    // The employee as the fields show it.
    EmployeeRecord record() const;

  protected:
    void done(int result) override;

  private:
    void fillPositions();
    void save();
    int id_;
    QString access_;
    fb::Transaction trPositions_;
    fb::Transaction trEmpl_;
};

// "Достъп до функции на продукта за потребителя".
class TfrmMenuAccessF : public QDialog {
    Q_OBJECT
  public:
    TfrmMenuAccessF(const QString& access, const QString& caption, QWidget* parent = nullptr);

    QLabel* lbCaption;
    QTreeWidget* lvMenus;
    QPushButton* btnOk;
    QPushButton* btnExit;

    // The access text after "Добре".
    const QString& access() const { return access_; }

  private:
    void confirm();
    std::vector<MenuItemAccess> items_;
    QString access_;
};

// "Длъжности".
class TfrmAccessLvF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmAccessLvF(QWidget* parent = nullptr);
    void Refresh();

    grid::GridView* DBGridEh1;
    QAction* actNew;
    QAction* actEdit;
    QAction* actDelete;
    QAction* actExit;

  private:
    int currentCode() const;  // 0 when no row is current
};

}  // namespace admin
