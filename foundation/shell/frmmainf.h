#pragma once
// The main window of the desk program: a narrow strip of menu bar, toolbar and status bar.
// Every menu item carries its component name (the access code of the employee's
// menu-access text) as object name.

#include <QHash>
#include <QMainWindow>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QToolBar;

class TfrmMainf : public QMainWindow {
    Q_OBJECT
  public:
    explicit TfrmMainf(QWidget* parent = nullptr);
    ~TfrmMainf() override;

    QMenuBar* MainMenu1;
    QToolBar* ToolBar1;
    QLabel* StatusPanels[4];
    // The toolbar buttons; all but the exit button follow a menu item.
    QAction* ToolButton1;
    QAction* ToolButton3;
    QAction* ToolButton6;
    QAction* ToolButton9;
    QAction* ToolButton10;

    // The menu item (or the item that opens a submenu) of a component name; null when none.
    QAction* menuItem(const QString& componentName) const;

    // Enables the items granted by the logged-in employee's menu-access text.
    void ApplyMenuAccess();
    // Login, menu access, status bar, rights: runs once, when the window is first shown.
    void FormShow();
    bool firstShowDone() const { return shown_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    enum Gate { Open, Gated };
    void FormCreate();
    void buildMenu();
    void buildToolBar();
    QMenu* topMenu(const QString& name, const QString& caption);
    QAction* addItem(QMenu* menu, const char* code, const QString& caption, Gate gate,
                     std::function<void()> handler);
    QMenu* addSubmenu(QMenu* menu, const char* code, const QString& caption, Gate gate);
    QAction* addButton(const char* name, const QString& hint, int icon, std::function<void()> handler);

    QHash<QString, QAction*> items_;
    bool shown_ = false;
};
