/*
 * Builds the program's main window: a menu bar of six menus, a toolbar and a four-panel status
 * bar. Every menu item and submenu action is registered in items_ under its access code, which is
 * also its object name. Gated entries start disabled, and ApplyMenuAccess, run from FormShow after
 * login, enables them by matching names against the employee's menu-access text. FormShow runs
 * once, on the first showEvent, so login happens only when the window is first shown. Item
 * handlers call either a modules entry point, looked up when the item is triggered, or a Run…
 * routine that makes its own checks first.
 */
#include "foundation/shell/frmmainf.h"

#include <QAction>
#include <QDate>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include "foundation/base/application.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/shell/frmsplash.h"
#include "foundation/shell/mainmenu.h"
#include "foundation/shell/modules.h"
#include "foundation/shell/passworddlg.h"
#include "platform/sys/clock.h"
#include "platform/sys/system.h"

TfrmMainf::TfrmMainf(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMainf"));
    setWindowTitle(QStringLiteral("Финансово - счетоводна информационна система"));
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    // The first three panels get minimum widths and no stretch. The last has width 0, gets stretch
    // 1 and takes the rest of the bar. FormShow writes the user name into panel 0 and the date
    // into panel 1.
    const int widths[4] = {160, 160, 220, 0};
    for (int i = 0; i < 4; ++i) {
        StatusPanels[i] = new QLabel(bar);
        StatusPanels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        if (widths[i])
            StatusPanels[i]->setMinimumWidth(widths[i]);
        bar->addWidget(StatusPanels[i], widths[i] ? 0 : 1);
    }
    // The menu must exist before the toolbar, whose buttons find items a, c, w and i in items_.
    // FormCreate runs last because it sizes the window from the finished bars.
    buildMenu();
    buildToolBar();
    FormCreate();
}

TfrmMainf::~TfrmMainf() {
    // The main database closes with the main window.
    if (Datam && Datam->db.isConnected())
        Datam->CloseDatabase();
}

void TfrmMainf::FormCreate() {
    // A narrow strip at the top-left corner, as large as the menu, toolbar and status bar need.
    move(0, 0);
    resize(760, sizeHint().height());
}

QMenu* TfrmMainf::topMenu(const QString& name, const QString& caption) {
    // The menu and its menu action get the same name, because ApplyMenuAccess walks the menu bar's
    // actions and checks the action's name.
    QMenu* menu = MainMenu1->addMenu(caption);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    return menu;
}

QAction* TfrmMainf::addItem(QMenu* menu, const char* code, const QString& caption, Gate gate,
                            std::function<void()> handler) {
    // The access code becomes the object name and the key in items_. Open entries are enabled now,
    // while Gated ones stay disabled until ApplyMenuAccess grants their code.
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(code));
    action->setEnabled(gate == Open);
    // A null handler leaves an item that does nothing when chosen, as with "N9".
    if (handler)
        connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    // A repeated code replaces the earlier entry in items_, because QHash::insert overwrites,
    // while both actions stay in the menu.
    items_.insert(action->objectName(), action);
    return action;
}

// The gate goes on the action that opens the submenu. Every submenu item in buildMenu is added
// Open, so access to them is decided by this action alone.
QMenu* TfrmMainf::addSubmenu(QMenu* menu, const char* code, const QString& caption, Gate gate) {
    QMenu* sub = menu->addMenu(caption);
    sub->setObjectName(QString::fromLatin1(code));
    sub->menuAction()->setObjectName(sub->objectName());
    sub->menuAction()->setEnabled(gate == Open);
    items_.insert(sub->objectName(), sub->menuAction());
    return sub;
}

QAction* TfrmMainf::menuItem(const QString& componentName) const {
    return items_.value(componentName);
}

// The entry points are looked up when the item is chosen, so routines assigned after the
// window was built are the ones called.
#define MODULE(routine) [] { modules::routine(); }

// Each code is the name that ApplyMenuAccess passes to MenuAccessGrants, so renaming a code
// changes which access text grants the item. The toolbar relies on codes a, c, w and i.
void TfrmMainf::buildMenu() {
    QMenu* m = topMenu(QStringLiteral("mnOperations"), QStringLiteral("Операции"));
    // Gated top-level items stay disabled until the logged-in employee's access text grants their
    // code.
    addItem(m, "a", QStringLiteral("Фактуриране на такси и услуги"), Gated, MODULE(ShowFeeInvoicingEntry));
    addItem(m, "N9", QStringLiteral("Касови ордери"), Gated, nullptr);
    addItem(m, "b", QStringLiteral("Счетоводни операции"), Gated, MODULE(ShowManualEntry));
    addItem(m, "c", QStringLiteral("Плащания по договорни отношения  и тротоарни права"), Gated,
            MODULE(ShowRentPaymentSearch));
    // The submenu's opening action is Gated while its items are Open, so one grant on "d" opens
    // all three reversal items.
    QMenu* sub = addSubmenu(m, "d", QStringLiteral("Сторниране на плащания по договорни отношения"), Gated);
    addItem(sub, "N39", QStringLiteral("Сторниране на Фактура"), Open, MODULE(ShowRentDocReversal));
    addItem(sub, "N41", QStringLiteral("Сторниране на ПКО"), Open, MODULE(ShowRentPkoReversal));
    addItem(sub, "N68", QStringLiteral("Заверяване на фактура от месечни приключвания"), Open,
            RunRentInvProSearchItem);
    addItem(m, "e", QStringLiteral("Плащания на финансово задължени лица"), Gated,
            MODULE(ShowTaxFreePayment));
    addItem(m, "y1", QStringLiteral("Плащания на годишни такси по издадени документи [лицензии]"), Gated,
            RunLicPaymentItem);
    sub = addSubmenu(m, "y2", QStringLiteral("Сторниране на  платени годишни такси по издадени документи"),
                     Gated);
    addItem(sub, "N29", QStringLiteral("Сторниране на фактура"), Open, RunLicInvoiceStornoItem);
    addItem(sub, "N33", QStringLiteral("Сторниране на ПКО"), Open, MODULE(ShowLicPkoAnnulment));
    addItem(m, "y3", QStringLiteral("Трансфер на данни от ПП\"Тирвала\""), Gated, RunLicTransferItem);
    addItem(m, "y4", QStringLiteral("Глоби и санкции [НП, глоби с фиш и др.]"), Gated, RunPenaltyItem);
    sub = addSubmenu(m, "y5", QStringLiteral("Сторниране на платени глоби [НП, глоби с фиш и др.]"), Gated);
    addItem(sub, "N54", QStringLiteral("Сторниране на издадена фактура"), Open,
            MODULE(ShowPenaltyInvoiceStorno));
    addItem(sub, "N55", QStringLiteral("Сторниране на ПКО"), Open, MODULE(ShowPenaltyPkoAnnulment));
    addItem(m, "f", QStringLiteral("Дневно приключване"), Gated, MODULE(ShowDayEnd));
    addItem(m, "y6", QStringLiteral("Месечно приключване"), Gated, MODULE(ShowMonthEnd));
    addItem(m, "g", QStringLiteral("Годишно приключване"), Gated, RunYearEndItem);
    m->addSeparator();
    // This item is Open, so the window can be closed even when no access was granted. F4 triggers
    // it as well.
    addItem(m, "N19", QStringLiteral("Изход"), Open, [this] {
        close();
    })->setShortcut(QKeySequence(Qt::Key_F4));

    m = topMenu(QStringLiteral("mnRegisters"), QStringLiteral("Регистри"));
    addItem(m, "h", QStringLiteral("Регистър за наемни отношения и приравнени към тях"), Gated,
            MODULE(ShowRentModule));
    addItem(m, "l", QStringLiteral("Регистър - задължени лица"), Gated, MODULE(ShowTaxFreeRegister));

    m = topMenu(QStringLiteral("mnReports"), QStringLiteral("Справки"));
    addItem(m, "m", QStringLiteral("Преглед на документи"), Gated, MODULE(ShowDocumentRegisterFilter));
    addItem(m, "n", QStringLiteral("Състояние на  сметки"), Gated, MODULE(ShowAccountsState));
    addItem(m, "o", QStringLiteral("Хронологичен опис на операции"), Gated, MODULE(ShowOperationListPeriod));
    addItem(m, "p", QStringLiteral("Дневник на сметка"), Gated, MODULE(ShowAccountJournalPeriod));
    addItem(m, "q", QStringLiteral("Главна книга"), Gated, MODULE(ShowGeneralLedgerPeriod));
    sub = addSubmenu(m, "r", QStringLiteral("Оборотна ведомост"), Gated);
    addItem(sub, "N25", QStringLiteral("Синтетична"), Open, MODULE(ShowSyntheticTurnoverPeriod));
    addItem(sub, "N26", QStringLiteral("Аналитична"), Open, MODULE(ShowAnalyticTurnoverPeriod));
    addItem(sub, "N58", QStringLiteral("Хронологична"), Open, MODULE(ShowChronologicalTurnoverSheet));
    addItem(m, "s", QStringLiteral("Информация за лице от регистрите"), Gated, MODULE(ShowPersonDocuments));
    sub = addSubmenu(m, "t", QStringLiteral("Регистър на издадени документи"), Gated);
    addItem(sub, "N69", QStringLiteral("Регистър на издадени документи"), Open, MODULE(ShowInvoiceRegister));
    addItem(sub, "N71", QStringLiteral("Създаване на фактури по наемни отношения"), Open,
            RunRentInvoiceCreationItem);
    addItem(sub, "N72", QStringLiteral("Печат на фактури по наемни отношения"), Open, RunInvProRegisterItem);
    addItem(m, "u", QStringLiteral("Дневник на продажбите"), Gated, MODULE(ShowSalesJournal));
    sub = addSubmenu(m, "v", QStringLiteral("Други справки"), Gated);
    addItem(sub, "N14", QStringLiteral("Разпределение на БИН"), Open, MODULE(ShowBinDistribution));
    addItem(sub, "N11", QStringLiteral("Справки - ДОС"), Open, MODULE(ShowTextPrinterReports));
    addItem(sub, "N24", QStringLiteral("Приходни операции - детайлно"), Open, MODULE(ShowRevenueOperations));
    addItem(sub, "N36", QStringLiteral("Операции за служител"), Open, MODULE(ShowEmployeeOperations));
    addItem(sub, "N60", QStringLiteral("Операции за контировка"), Open, MODULE(ShowOperationsByTemplate));
    addItem(sub, "N53", QStringLiteral("Печат на дубликат на ПКО"), Open, MODULE(ShowPkoDuplicate));

    m = topMenu(QStringLiteral("mnAccounting"), QStringLiteral("Счетоводни"));
    addItem(m, "w", QStringLiteral("Сметки - дефиниране"), Gated, MODULE(ShowChartOfAccounts));
    addItem(m, "x", QStringLiteral("Контировки за сметки"), Gated, MODULE(ShowDefContRegister));
    addItem(m, "y7", QStringLiteral("Разпределение на сметки към БИН"), Gated, MODULE(ShowAccountsByBin));

    m = topMenu(QStringLiteral("mnSystem"), QStringLiteral("Системни"));
    addItem(m, "i", QStringLiteral("Администратор"), Gated, RunAdministratorItem);
    // This item is Open, so every user reaches the personal options whatever the access text says.
    addItem(m, "N38", QStringLiteral("Персонални настройки"), Open, MODULE(ShowPersonalOptions));
    sub = addSubmenu(m, "y", QStringLiteral("Номенклатури, Настройки..."), Gated);
    addItem(sub, "N47", QStringLiteral("Счетоводни партиди"), Open, MODULE(ShowKindPartRegister));
    addItem(sub, "N48", QStringLiteral("Регистър - БИН"), Open, MODULE(PickBin));
    addItem(sub, "N51", QStringLiteral("Видове стопански субекти"), Open, MODULE(ShowEntityKinds));
    addItem(sub, "N50", QStringLiteral("Регистър на лицата "), Open, MODULE(ShowPersonsRegister));
    addItem(sub, "N8", QStringLiteral("Валутни курсове за дата [за договори във валута]"), Open,
            MODULE(ShowCurrencyRates));
    addItem(sub, "N16", QStringLiteral("Настройка - \"Такса смет\""), Open, MODULE(ShowTrashSettings));
    addItem(sub, "N23", QStringLiteral("Настройка - Годишни такси по издадени документи [Лицензии]"), Open,
            RunLicSettingsItem);
    addItem(sub, "N63", QStringLiteral("Общи изисквания за регистър - наеми"), Open,
            MODULE(ShowGeneralSettings));
    addItem(sub, "N65", QStringLiteral("Пощенски кодове за населени места"), Open, MODULE(ShowSettlements));
    addItem(sub, "N74", QStringLiteral("Допълнителни настройки при касови и безкасови плащания"), Open,
            MODULE(ShowCashierSettings));
    addItem(sub, "N76", QStringLiteral("Анализ и автоматични корекции на вътрешни операции "), Open,
            MODULE(ShowFixDtKtRent));
    addItem(m, "z", QStringLiteral("Таблица с лихвени проценти"), Gated, MODULE(ShowInterestRates));
    sub = addSubmenu(m, "k", QStringLiteral("Калкулатори"), Gated);
    addItem(sub, "N45", QStringLiteral("Обикновен"), Open, RunCalculatorItem);
    addItem(sub, "N46", QStringLiteral("Лихвен"), Open, MODULE(ShowInterestCalc));
    addItem(sub, "N61", QStringLiteral("Лихвен с нарастваща главница"), Open,
            MODULE(ShowGrowingInterestCalc));

    m = topMenu(QStringLiteral("mnHelp"), QStringLiteral("Помощ"));
    // Both texts are empty, so the caption stays "Авторство".
    addItem(m, "N2", QStringLiteral("Авторство"), Open, [] { ShowAbout(QString(), QString()); });
}

#undef MODULE

// icon is a QStyle::StandardPixmap value passed as an int. A separator goes before every button
// except the first.
QAction* TfrmMainf::addButton(const char* name, const QString& hint, int icon,
                              std::function<void()> handler) {
    if (!ToolBar1->actions().isEmpty())
        ToolBar1->addSeparator();
    QAction* action =
        ToolBar1->addAction(style()->standardIcon(static_cast<QStyle::StandardPixmap>(icon)), hint);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint);
    // handler is invoked as given, so every caller passes a non-empty function.
    connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    return action;
}

void TfrmMainf::buildToolBar() {
    // The buttons do what their items do; all but the exit button start disabled like their items.
    auto same = [this](const char* code) {
        // The item is looked up when the button is pressed, not when the button is built. This
        // relies on buildMenu having registered the code.
        return [this, code] { items_.value(QString::fromLatin1(code))->trigger(); };
    };
    ToolButton1 = addButton("ToolButton1", QString(), QStyle::SP_DialogCloseButton, [this] { close(); });
    ToolButton1->setToolTip(QString());
    ToolButton3 =
        addButton("ToolButton3", QStringLiteral("Приходни операции"), QStyle::SP_FileIcon, same("a"));
    ToolButton6 = addButton("ToolButton6", QStringLiteral("Плащения по договорни отношения"),
                            QStyle::SP_DialogApplyButton, same("c"));
    ToolButton9 = addButton("ToolButton9", QStringLiteral("Дефиниране на сметки"),
                            QStyle::SP_FileDialogDetailedView, same("w"));
    ToolButton10 =
        addButton("ToolButton10", QStringLiteral("Администратор - конфигуриране и сервиз на системата"),
                  QStyle::SP_ComputerIcon, same("i"));
    for (QAction* b : {ToolButton3, ToolButton6, ToolButton9, ToolButton10}) b->setEnabled(false);
}

void TfrmMainf::ApplyMenuAccess() {
    // The top-level menus and the items directly under them; only ever enabling.
    for (QAction* top : MainMenu1->actions()) {
        // Items inside submenus are not checked here. They follow their submenu's opening action,
        // which this loop checks as an item of its top menu.
        if (MenuAccessGrants(top->objectName(), CurUserMenuAccess))
            top->setEnabled(true);
        if (!top->menu())
            continue;
        for (QAction* item : top->menu()->actions())
            if (MenuAccessGrants(item->objectName(), CurUserMenuAccess))
                item->setEnabled(true);
    }
    // The buttons copy their items' enabled state, so these lines must come after the grant loop
    // above.
    ToolButton3->setEnabled(items_.value(QStringLiteral("a"))->isEnabled());
    ToolButton6->setEnabled(items_.value(QStringLiteral("c"))->isEnabled());
    ToolButton9->setEnabled(items_.value(QStringLiteral("w"))->isEnabled());
    ToolButton10->setEnabled(items_.value(QStringLiteral("i"))->isEnabled());
}

void TfrmMainf::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // showEvent can arrive again whenever the window is shown again, and the flag keeps FormShow
    // to the first time.
    if (!shown_) {
        shown_ = true;
        // FormShow runs after the base handler, so the window is already on screen when the login
        // dialog opens.
        FormShow();
    }
}

void TfrmMainf::FormShow() {
    // The user is cleared first, so a cancelled or skipped login leaves no earlier user's name or
    // access behind.
    ClearCurrentUser();
    // A cancelled login ends the program once the message loop takes the request; a program
    // already asked to end (a termination signal) asks nobody to log in.
    if (AppTerminated() || !ShowLogin())
        AppTerminate();
    // These steps are reached even after AppTerminate, because that only asks the loop to end.
    // They then work with whatever user state ClearCurrentUser left.
    ApplyMenuAccess();
    StatusPanels[0]->setText(CurUserShortName);
    // The date is shown as a two-digit day, a two-digit month and a four-digit year, separated by
    // dots.
    StatusPanels[1]->setText(QStringLiteral("Дата: ") + sys::today().toString(QStringLiteral("dd.MM.yyyy")));
    // Without a connected database, a default-constructed TEmplRights replaces any rights held
    // before.
    if (Datam && Datam->db.isConnected())
        LoadEmplRights(CurUserId);
    else
        EmplRights = TEmplRights();
    // Only the path is set here. runRemotePenalty checks that the file exists and reads it each
    // time the penalty item runs.
    RemotePenaltyIniPath = sys::programFile(QStringLiteral("RemotePenalty.ini"));
}
