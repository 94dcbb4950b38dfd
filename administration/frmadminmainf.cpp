/*
 * Builds the administration main window: two menus whose items run the program's modules and
 * service routines, and a toolbar whose buttons fire those same menu items. Every menu action is
 * stored under its object name, so menuItem can find it later. The access password is asked only
 * once, on the first show, through FormShow, and a failed check ends the program. When the window
 * is destroyed, it closes the administration database if Datam exists.
 */
#include "administration/frmadminmainf.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

#include "administration/admindatam.h"
#include "administration/adminmodules.h"
#include "administration/adminservice.h"
#include "administration/adminstartup.h"
#include "administration/employees.h"
#include "foundation/base/application.h"

namespace admin {

TfrmMainf::TfrmMainf(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMainf"));
    setWindowTitle(QStringLiteral("Администратор"));
    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);

    namespace m = admin::modules;
    QMenu* base = menuBar()->addMenu(QStringLiteral("Базови настройки"));
    base->menuAction()->setObjectName(QStringLiteral("N1"));
    // n10, n11 and n13 are kept so the toolbar buttons at the end can forward their clicks to
    // them.
    QAction* n10 = addItem(base, "N10", QStringLiteral("Регистрация на предприятие"),
                           [] { m::ShowEnterpriseRegistration(); });
    QAction* n11 = addItem(base, "N11", QStringLiteral("Потребители и права"), [] { ShowUsers(); });
    base->addSeparator();
    QAction* n13 = addItem(base, "N13", QStringLiteral("Изход"), [this] { close(); });
    n13->setShortcut(QKeySequence(Qt::Key_F4));

    QMenu* service = menuBar()->addMenu(QStringLiteral("Сервиз"));
    service->menuAction()->setObjectName(QStringLiteral("N2"));
    // Does nothing when Datam is null, because ReregisterDatabase needs the data module itself.
    addItem(service, "N5", QStringLiteral("Регистрация на база данни"), [] {
        if (Datam)
            ReregisterDatabase(*Datam);
    });
    service->addSeparator();
    addItem(service, "N3", QStringLiteral("Архив на базата"), [] { m::ShowBackup(); });
    addItem(service, "N4", QStringLiteral("Деархивиране на базата"), [] { m::ShowRestore(); });
    service->addSeparator();
    addItem(service, "N15", QStringLiteral("Реструктуриране на базата"), [] { m::ShowScriptRunner(); });
    service->addSeparator();
    addItem(service, "N17", QStringLiteral("Настройка на глоби,санкции..."), [] { m::ShowPenaltyKinds(); });
    service->addSeparator();
    // These two items differ only in the MonthLock kind they release: Rent here, Tax in the next
    // item.
    addItem(service, "N19", QStringLiteral("Отблокиране на месечно приключване на наеми"), [] {
        if (Datam)
            ReleaseMonthLock(*Datam, MonthLock::Rent);
    });
    addItem(service, "N20", QStringLiteral("Отблокиране на месечно приключване на други финансови отношения"),
            [] {
                if (Datam)
                    ReleaseMonthLock(*Datam, MonthLock::Tax);
            });
    service->addSeparator();
    addItem(service, "N22", QStringLiteral("Настройка за провизиране на вземания"),
            [] { m::ShowProvisionSettings(); });

    // The buttons are added after the menus because each one triggers a menu item that must
    // already exist.
    addButton("ToolButton1", QStringLiteral("Регистрация на предприятие"), QStyle::SP_FileDialogInfoView,
              n10);
    addButton("ToolButton2", QStringLiteral("Потребители и права"), QStyle::SP_FileDialogDetailedView, n11);
    addButton("ToolButton3", QStringLiteral("Изход"), QStyle::SP_DialogCloseButton, n13);
    resize(640, 120);
}

TfrmMainf::~TfrmMainf() {
    if (Datam)
        Datam->CloseAdminDatabase();
}

QAction* TfrmMainf::menuItem(const QString& componentName) const {
    return items_.value(componentName);
}

QAction* TfrmMainf::addItem(QMenu* menu, const char* code, const QString& caption,
                            std::function<void()> handler) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(code));
    // The handler is moved into the lambda, and this is the context object, so the connection ends
    // together with the window.
    connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    // The key is the object name, so a repeated code would replace the earlier action in items_.
    items_.insert(action->objectName(), action);
    return action;
}

QAction* TfrmMainf::addButton(const char* name, const QString& hint, int icon, QAction* item) {
    // A separator goes only between buttons, never before the first one.
    if (!ToolBar1->actions().isEmpty())
        ToolBar1->addSeparator();
    QAction* button =
        ToolBar1->addAction(style()->standardIcon(static_cast<QStyle::StandardPixmap>(icon)), hint);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    // The button triggers the menu item rather than the handler, so both paths run the same single
    // connection.
    connect(button, &QAction::triggered, item, &QAction::trigger);
    return button;
}

void TfrmMainf::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // showEvent runs on every show, for example after the window is restored, so shown_ limits the
    // password to the first show.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TfrmMainf::FormShow() {
    // Short-circuit: when the program is already ending, the password is not asked.
    if (AppTerminated() || !AskAccessPassword())
        AppTerminate();
}

}  // namespace admin
