/*
 * Builds the rent module's menu window and sends each of its items to a module's window. Every
 * menu item is made by addItem, which names it with its component code, connects its handler and
 * records it in items_ for menuItem. The exit item is recorded by hand, while the top menus and
 * the tool buttons are never recorded. Items that change data are wrapped by withModify, which
 * tests the right on each click. The close and report runners first ask for their conditions and
 * open their window only for a non-empty answer.
 */
#include "rent/close/frmmainrentf.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/data/employee.h"
#include "foundation/shell/mainmenu.h"
#include "foundation/shell/modules.h"
#include "platform/ui/uiservice.h"
#include "rent/register/frmvidna.h"

namespace {

// withModify shows whichever refusal text it is given. N15 and N4 use the module and correct texts
// on the same CanModify test as the other items.
const QString kNoModuleRight =
    QStringLiteral("Нямате права за този модул! Моля обърнете се към Администратора на системата");
const QString kNoModifyRight =
    QStringLiteral("Нямате права да модифицирате данни! Моля обърнете се към Администратора на системата");
const QString kNoCorrectRight =
    QStringLiteral("Нямате права да коригирате данни! Моля обърнете се към Администратора на системата");
const QString kAdministratorOnly = QStringLiteral(
    "Право да изпълни тази функция притежава само Администратора на системата! Моля потърсете съдействие.");

// The item runs only with the right to modify; otherwise its refusal.
std::function<void()> withModify(const QString& refusal, std::function<void()> run) {
    // The right is read when the item is clicked, not when the menu is built, so the item follows
    // any change to EmplRights while the window is open. A value of 0 refuses; any other value
    // runs the item.
    return [refusal, run = std::move(run)] {
        if (EmplRights.CanModify == 0) {
            ShowWarning(refusal);
            return;
        }
        run();
    };
}

void runRentClose() {
    QString kinds, caption;
    QDate date;
    bool realClose = false;
    // The dialog empties kinds on cancel, so an empty text means nothing was chosen. The
    // real-close flag is passed to the window, which enables its real run according to it.
    modules::AskRentCloseKinds(kinds, caption, date, realClose);
    if (!kinds.isEmpty())
        modules::ShowRentClose(kinds, caption, date, realClose);
}

void runTaxClose() {
    QString kinds, caption;
    QDate date;
    // Unlike the rent close, the obligations' close passes no real-close flag.
    modules::AskTaxCloseKinds(kinds, caption, date);
    if (!kinds.isEmpty())
        modules::ShowTaxClose(kinds, caption, date);
}

void runRentReport() {
    // An empty selectSql is the answer that opens nothing; the analysis below follows the same
    // rule.
    const modules::TRentReportConditions conditions = modules::AskRentReportConditions();
    if (!conditions.selectSql.isEmpty())
        modules::ShowRentReport(conditions);
}

void runRentAnalysis() {
    const modules::TRentReportConditions conditions = modules::AskRentAnalysisConditions();
    if (!conditions.selectSql.isEmpty())
        modules::ShowRentAnalysis(conditions);
}

}  // namespace

void ShowRentModule() {
    // The window lives on the stack only for the length of the modal run.
    TfrmMainRentF f;
    ui::execDialog(f);
}

TfrmMainRentF::TfrmMainRentF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMainRentF"));
    setWindowTitle(QStringLiteral("Договори за отдадени ДА под наем, Такси, ..."));
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setMinimumWidth(520);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The menu bar becomes the layout's menu bar, above the tool bar and status bar, with no
    // margins or spacing between them.
    layout->setMenuBar(MainMenu1);
    layout->addWidget(ToolBar1);
    layout->addWidget(StatusBar1);

    QMenu* m = topMenu("N1", QStringLiteral("Договори"));
    // n16, n17, n18 and n3 are kept so that the tool buttons can trigger these items.
    QAction* n16 =
        addItem(m, "N16", QStringLiteral("Нов договор за наем"), [] { modules::ShowNewDogRent(); });
    QAction* n17 = addItem(m, "N17", QStringLiteral("Регистър - договори за наем"),
                           [] { modules::ShowDogRentRegister(); });
    QAction* n18 =
        addItem(m, "N18", QStringLiteral("Регистър - Обекти "), [] { modules::ShowMobjRegister(); });
    QAction* n3 = addItem(m, "N3", QStringLiteral("Регистър - лица [Наематели]"),
                          [] { modules::ShowPersonsRegister(); });

    m = topMenu("N2", QStringLiteral("Финансови"));
    addItem(m, "N19", QStringLiteral("Месечно приключване на договори, разрешителни и др."),
            withModify(kNoModifyRight, runRentClose));
    m->addSeparator();
    addItem(m, "N31031", QStringLiteral("Обработка на такса смет(битови отпадъци) към 31.03.(30.04)"),
            withModify(kNoModifyRight, [] {
                // This runs inside the modify check. A user without the right to modify sees that
                // refusal first, and only then is the access level tested; only level 1 runs the
                // recalculation.
                if (CurUserAccessLv != 1) {
                    ShowWarning(kAdministratorOnly);
                    return;
                }
                modules::ShowTrashRecalculation();
            }));
    // No right is tested here, nor for the reports below other than invoice creation.
    addItem(m, "N27", QStringLiteral("Уведомителни писма за дължима такса битови отпадъци"),
            [] { modules::ShowTrashDutyLetters(); });
    addItem(m, "N26", QStringLiteral("Месечно приключване на допълнителни финансови задължения по договори"),
            withModify(kNoModifyRight, runTaxClose));

    m = topMenu("N10", QStringLiteral("Справки"));
    addItem(m, "N11", QStringLiteral("Общи справки"), [] { modules::ShowRentCommonReports(); });
    addItem(m, "N12", QStringLiteral("Финансови"), runRentReport);
    m->addSeparator();
    addItem(m, "N5", QStringLiteral("Азбучник на наематели"), [] { modules::ShowTenantsIndex(); });
    m->addSeparator();
    addItem(m, "N8", QStringLiteral("Други"), [] { modules::ShowRentSums(); });
    m->addSeparator();
    // Creating invoices needs the right to modify and is refused with the correct-data text;
    // printing them is not guarded.
    addItem(m, "N20", QStringLiteral("Създаване на месечни фактури"),
            withModify(kNoCorrectRight, RunRentInvoiceCreationItem));
    addItem(m, "N21", QStringLiteral("Печат на месечни фактури"), RunInvProRegisterItem);
    m->addSeparator();
    addItem(m, "N23", QStringLiteral("Обекти разположени на улица"), [] { modules::ShowStreetObjects(); });
    addItem(m, "N24", QStringLiteral("Обекти по вид дейност"), [] { modules::ShowActivityObjects(); });
    m->addSeparator();
    addItem(m, "N29", QStringLiteral("Анализ на дължими суми"), runRentAnalysis);

    m = topMenu("N14", QStringLiteral("Настройки"));
    addItem(m, "N15", QStringLiteral("Видове договори за наем, Такси и др."),
            withModify(kNoModuleRight, [] { ShowVidNaRegister(); }));
    addItem(m, "N4", QStringLiteral("Видове  режийни и други плащания по договори"),
            withModify(kNoCorrectRight, [] { modules::ShowRentTaxKinds(); }));

    // The exit sits on the menu bar itself and does not go through addItem, so it is named,
    // recorded and connected here; it closes the window by reject.
    QAction* exit = MainMenu1->addAction(QStringLiteral("Изход"));
    exit->setObjectName(QStringLiteral("N13"));
    items_.insert(exit->objectName(), exit);
    connect(exit, &QAction::triggered, this, &QDialog::reject);

    // Each tool button only triggers its menu item, so it runs the same handler, right checks
    // included. ToolButton6 has no hint text.
    ToolButton1 = addButton("ToolButton1", QStringLiteral("Изход от модул \"Договори за наеми\""),
                            QStyle::SP_DialogCloseButton, exit);
    ToolButton2 = addButton("ToolButton2", QStringLiteral("Нов договор за наем"), QStyle::SP_FileIcon, n16);
    ToolButton3 = addButton("ToolButton3", QStringLiteral("Регистър - договори за наем"),
                            QStyle::SP_FileDialogDetailedView, n17);
    ToolButton5 =
        addButton("ToolButton5", QStringLiteral("Регистър - Обекти общинска собственост по договори за наем"),
                  QStyle::SP_DirHomeIcon, n18);
    ToolButton6 = addButton("ToolButton6", QString(), QStyle::SP_FileDialogContentsView, n3);

    // A strip at the top-left corner, as wide as the status bar and as high as its bars.
    move(0, 0);
    resize(StatusBar1->minimumWidth() + 1, MainMenu1->sizeHint().height() + ToolBar1->sizeHint().height() +
                                               StatusBar1->sizeHint().height() + 2);
}

// Only items made by addItem and the exit item are found; top menus and tool buttons give null.
QAction* TfrmMainRentF::menuItem(const QString& componentName) const {
    return items_.value(componentName);
}

QMenu* TfrmMainRentF::topMenu(const char* name, const QString& caption) {
    QMenu* menu = MainMenu1->addMenu(caption);
    menu->setObjectName(QString::fromLatin1(name));
    // The name is set on both the menu and its menu-bar action, so either one can be found by it.
    menu->menuAction()->setObjectName(menu->objectName());
    return menu;
}

QAction* TfrmMainRentF::addItem(QMenu* menu, const char* code, const QString& caption,
                                std::function<void()> handler) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(code));
    // The handler is moved into the slot, and with the window as context it is disconnected when
    // the window is destroyed. A repeated code replaces the earlier item in items_.
    connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    items_.insert(action->objectName(), action);
    return action;
}

QAction* TfrmMainRentF::addButton(const char* name, const QString& hint, int icon, QAction* item) {
    // The icon arrives as an int and is cast back to a QStyle standard pixmap.
    QAction* action = ToolBar1->addAction(
        QApplication::style()->standardIcon(static_cast<QStyle::StandardPixmap>(icon)), hint);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint);
    connect(action, &QAction::triggered, item, &QAction::trigger);
    return action;
}
