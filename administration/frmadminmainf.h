#pragma once
// The administration program's main window "Администратор": its menu, its toolbar, and
// the access password asked once when it is first shown.

#include <QHash>
#include <QMainWindow>
#include <functional>

class QAction;
class QMenu;
class QToolBar;

namespace admin {

class TfrmMainf : public QMainWindow {
    Q_OBJECT
  public:
    explicit TfrmMainf(QWidget* parent = nullptr);
    ~TfrmMainf() override;

    QToolBar* ToolBar1;
    // The menu item of a component name (N10 ... N22); null when none.
    QAction* menuItem(const QString& componentName) const;

    // The access password; a wrong or cancelled one asks the program to end.
    void FormShow();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QAction* addItem(QMenu* menu, const char* code, const QString& caption, std::function<void()> handler);
    QAction* addButton(const char* name, const QString& hint, int icon, QAction* item);
    QHash<QString, QAction*> items_;
    bool shown_ = false;
};

}  // namespace admin
