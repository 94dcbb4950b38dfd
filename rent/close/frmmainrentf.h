#pragma once
// The rent module's own menu window: a strip of menu bar, tool bar and status bar through
// which the registers of contracts, objects, tenants and kinds, the monthly closes and
// invoices, the rent reports and the kinds of contract obligations are opened. Every item
// carries its component name as object name; the window itself writes nothing.

#include <QDialog>
#include <QHash>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QStatusBar;
class QToolBar;

// Shows the menu window modally.
void ShowRentModule();

class TfrmMainRentF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmMainRentF(QWidget* parent = nullptr);

    // The menu item of a component name ("N16" ...); null when none.
    QAction* menuItem(const QString& componentName) const;

    QMenuBar* MainMenu1;
    QToolBar* ToolBar1;
    QStatusBar* StatusBar1;
    QAction* ToolButton1;  // "Изход"
    QAction* ToolButton2;
    QAction* ToolButton3;
    QAction* ToolButton5;
    QAction* ToolButton6;

  private:
    QMenu* topMenu(const char* name, const QString& caption);
    QAction* addItem(QMenu* menu, const char* code, const QString& caption, std::function<void()> handler);
    QAction* addButton(const char* name, const QString& hint, int icon, QAction* item);

    QHash<QString, QAction*> items_;
};
