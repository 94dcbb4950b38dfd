/*
 * The register window of rent contracts builds its menus, tool bar, grid, side panel and status
 * bar, then fills the grid through dogreg::LoadList using the current filter and sort order. Every
 * contract command goes through Run, which asks dogreg::Check for a gate and runs Perform inside
 * guarded. When the action completes and dogreg::RefreshesAfter allows it, Run reloads the list
 * and puts the cursor back near its old row. A change of current row calls ShowRow, which fills
 * the side panel, the currency panel, the rights blink and the status text from that row. filter_,
 * order_ and marks_ are shared state: FilterClick replaces filter_, SortByTitle rewrites marks_
 * and order_, and Refresh reads both.
 */
#include "rent/contract/relations/frmdogregf.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/shell/modules.h"
#include "foundation/viewers/textviewer.h"
#include "foundation/widgets/keepplace.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"
#include "rent/contract/deed/dogrentform.h"
#include "rent/contract/deed/dogrentsheet.h"
#include "rent/contract/deed/dogrentside.h"
#include "rent/contract/deed/frmfinplanf.h"
#include "rent/contract/relations/dogrentregactions.h"
#include "rent/contract/relations/dogrentregprint.h"
#include "rent/register/frmvidna.h"
#include "rent/register/rentbase.h"

namespace {

using dogreg::Action;
using C = RegisterCommand;

// The display format for every date column, for the side panel's dates and for ContractCaption, so
// all of them show the same day the same way.
const QString kDate = QStringLiteral("dd.MM.yyyy");

// The two pictures of a flag column: a tick for 1, nothing for 0; written out as 1/0.
std::function<QIcon(const QVariant&)> flagIcon(QStyle::StandardPixmap on) {
    return [on](const QVariant& v) {
        return v.toInt() == 1 ? QApplication::style()->standardIcon(on) : QIcon();
    };
}

// The count is used only as the footer text of the contract-number column, so UpdateTotals
// rebuilds the whole set to change that one value; after a load of 37 rows that footer reads "37",
// beside the status column's footer caption.
std::vector<grid::GridColumn> registerColumns(int count) {
    const auto none = [](const QVariant&) { return QString(); };
    const auto flagText = [](const QVariant& v) { return QString::number(v.toInt()); };
    std::vector<grid::GridColumn> c;
    // The first three columns here (status, provisions, contract number) are the ones frozen by
    // setFixedColumns(3) in the constructor, so reordering this list changes what stays in view
    // while scrolling sideways.
    grid::GridColumn status{QStringLiteral("RISEND"), QStringLiteral("Статус"), {}, 50};
    status.text = none;
    status.icon = flagIcon(QStyle::SP_DialogCancelButton);
    status.iconText = flagText;
    status.footerText = QStringLiteral("Брой:");
    c.push_back(status);
    grid::GridColumn prov{QStringLiteral("RHASPROVISION"), QStringLiteral("Провизии"), {}, 60};
    prov.text = none;
    prov.icon = flagIcon(QStyle::SP_DialogApplyButton);
    prov.iconText = flagText;
    c.push_back(prov);
    grid::GridColumn number{QStringLiteral("RN_DOG"), QStringLiteral("Договор N:"), {}, 100};
    number.footerText = QString::number(count);
    c.push_back(number);
    c.push_back({QStringLiteral("RDATE_OK"), QStringLiteral("От дата"), kDate, 80});
    c.push_back({QStringLiteral("RDATE_DO"), QStringLiteral("До дата"), kDate, 80});
    c.push_back({QStringLiteral("RRENT"), QStringLiteral("Мес.наем [лв.]"), QStringLiteral("##0.00"), 90});
    c.push_back({QStringLiteral("RCUSTNAME"), QStringLiteral("Наемател"), {}, 240});
    c.push_back({QStringLiteral("RCUSTEGN"), QStringLiteral("Егн [Дан.N:]"), {}, 100});
    c.push_back({QStringLiteral("RCUSTBULSTAT"), QStringLiteral("Булстат"), {}, 100});
    c.push_back({QStringLiteral("ROBJ_N"), QStringLiteral("Обект N:"), {}, 80});
    c.push_back({QStringLiteral("RNUMRAZP"), QStringLiteral("Бр.Разп."), {}, 60});
    return c;
}

// Read-only value text that can still be selected and copied with the mouse; the minimum width
// keeps an empty value from collapsing the panel.
QLabel* valueLabel(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setMinimumWidth(120);
    return l;
}

// Flat status bar buttons; their click handlers are connected at the end of the constructor.
QToolButton* statusButton(QWidget* parent, const QString& text, const QString& hint) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

// A refusal is the user's warning; a failure of the database the error box.
template <class F>
void guarded(F f) {
    // Neither handler rethrows, so the caller always continues; Run relies on this, since a throw
    // inside Perform leaves its completed flag false and so skips the reload.
    try {
        f();
    } catch (const RuleError& e) {
        ShowWarning(e.message());
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    }
}

}  // namespace

// The dialog lives on the stack, parented to the active window, and ui::execDialog runs it
// modally, so the register is destroyed as soon as this function returns.
void ShowDogRentRegister() {
    TfrmDogRegF f(QApplication::activeWindow());
    ui::execDialog(f);
}

TfrmDogRegF::TfrmDogRegF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Регистър - наемни отношения"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(1240, 680);

    // Each menu action gets the member's name as its object name as well as its visible text.
    const auto item = [this](QMenu* menu, const char* name, const char* text) {
        QAction* a = menu->addAction(QString::fromUtf8(text));
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    menuBar = new QMenuBar(this);
    QMenu* mRegister = menuBar->addMenu(QStringLiteral("Регистър"));
    N2 = item(mRegister, "N2", "Редакция на договор");
    N3 = item(mRegister, "N3", "Анекс на договор");
    N4 = item(mRegister, "N4", "Застраховка по договор");
    N24 = item(mRegister, "N24", "Финансов план за договор");
    mRegister->addSeparator();
    N6 = item(mRegister, "N6", "Изход");
    QMenu* mFilters = menuBar->addMenu(QStringLiteral("Филтри"));
    N8 = item(mFilters, "N8", "Търси договор");
    N9 = item(mFilters, "N9", "Разширено търсене на договор");
    mFilters->addSeparator();
    N11 = item(mFilters, "N11", "Филтър на регистъра");
    QMenu* mSystem = menuBar->addMenu(QStringLiteral("Системни"));
    N14 = item(mSystem, "N14", "Режийни разходи за договор-[Ръчно отчитане]");
    mSystem->addSeparator();
    N15 = item(mSystem, "N15", "Промяна на наемна цена в масов режим");
    N17 = item(mSystem, "N17", "Промяна на финансови планове в масов режим");
    N29 = item(mSystem, "N29", "Промяна на финансови планове за договори във валута");
    mSystem->addSeparator();
    N19 = item(mSystem, "N19", "Прекратяване на договор");
    N20 = item(mSystem, "N20", "Премахване на договор от регистъра");
    mSystem->addSeparator();
    N31 = item(mSystem, "N31", "Преизчисляване на финансови планове в масов режим");
    QMenu* mAccounts = menuBar->addMenu(QStringLiteral("Счетоводни"));
    N22 = item(mAccounts, "N22", "Счетоводни данни за договор");
    N23 = item(mAccounts, "N23", "Счетоводни операции по договор");
    N27 = item(mAccounts, "N27", "Такса смет, режийни разходи и други задължения към договор");

    // The tool bar: short captions, the items' texts as hints.
    const RegisterToolBar tools = MakeRegisterToolBar(this, {C::Exit});
    QToolBar* bar = tools.bar;
    // A tool bar button is a separate action that forwards its trigger to the menu action, so each
    // command has one handler whichever way it is started; without a hint, the tooltip is the menu
    // item's full text.
    const auto tool = [bar](QAction* target, const char* caption, const QString& hint = QString()) {
        QAction* a = bar->addAction(QString::fromUtf8(caption));
        a->setToolTip(hint.isEmpty() ? target->text() : hint);
        QObject::connect(a, &QAction::triggered, target, &QAction::trigger);
        return a;
    };
    tool(N2, "Ред.");
    tool(N3, "Анекс");
    tool(N24, "Фин.план");
    bar->addSeparator();
    tool(N8, "Търси", QStringLiteral("Търси договор от регистъра"));
    tool(N9, "Търси...", QStringLiteral("Разширено търсене"));
    tool(N11, "Филтър");
    bar->addSeparator();
    tool(N19, "Прекрати", QStringLiteral("Прекрати договор"));
    tool(N20, "Премахни", QStringLiteral("Премахни договор"));
    bar->addSeparator();
    tool(N22, "Сч.данни");
    tool(N23, "Сч.операции");
    tool(N27, "Такси", QStringLiteral("Такса смет и други"));

    // The grid's pop-up items (the provisions also on the tool bar).
    const auto popup = [this](const char* name, const char* text) {
        auto* a = new QAction(QString::fromUtf8(text), this);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    // These actions are not in any menu of the menu bar; they are parented to the dialog so they
    // are deleted with it, and are reachable through the grid's pop-up menu (and N42 also through
    // the tool bar).
    N34 = popup("N34", "Служебно изтриване");
    N36 = popup("N36", "Преномериране на сметка по договор");
    N38 = popup("N38", "Подписани обратни разписки по договора");
    N39 = popup("N39", "Възстановяване на прекратен договор");
    N40 = popup("N40", "Покажи история на възстановяванията на договор");
    N42 = popup("N42", "Провизии за трудносъбираеми и несъбираеми вземания от местни лица");
    N44 = popup("N44", "Финансов анализ на договор ");
    tool(N42, "Провизии");
    // These four commands exist only on the tool bar and are bound directly further down.
    actNotes = bar->addAction(QStringLiteral("Бележки"));
    actNotes->setToolTip(QStringLiteral("Бележки за документа"));
    actPrintRegister = bar->addAction(QStringLiteral("Печат"));
    actPrintRegister->setToolTip(QStringLiteral("Печат на регистъра"));
    actDocEntry = bar->addAction(QStringLiteral("Задължение"));
    actDocEntry->setToolTip(QStringLiteral("Въвеждане на задължение по  наемното отношение"));
    actDutyInvoice = bar->addAction(QStringLiteral("Фактура"));
    actDutyInvoice->setToolTip(QStringLiteral("Издаване на фактура за начислено задължение"));

    // Shows filter_.caption; Refresh sets its text and hides it when the caption is empty. Plain
    // text format keeps any markup in the caption from being interpreted.
    lblCaption = new QLabel(this);
    lblCaption->setTextFormat(Qt::PlainText);
    lblCaption->setWordWrap(true);
    lblCaption->setStyleSheet(
        QStringLiteral("QLabel { background: #ffffe0; color: #800000; padding: 2px; }"));
    lblCaption->hide();

    grid = new grid::GridView(this);
    // Starts with a count of 0; UpdateTotals replaces the columns after every load.
    grid->setColumns(registerColumns(0));
    // RID is the row key; ExtendedFindClick finds the picked contract through findKey on it.
    grid->rows().setKeyField(QStringLiteral("RID"));
    grid->setDichromatic(HasDichromatic);
    grid->setMultiSelect(true);
    grid->setFixedColumns(3);
    // The footer with the count stays hidden until btnTotals is checked.
    grid->setFooterVisible(false);
    grid->setPrintOptions(DogRentGridPrintOptions(InstitutionHeader, QString()));
    grid->setPopupCommands(grid::Copy | grid::SelectAll | grid::SaveAs | grid::Print);
    {
        // A separator action placed before the contract actions, dividing them from whatever
        // precedes them in the grid's pop-up menu.
        auto* sep = new QAction(this);
        sep->setSeparator(true);
        grid->addAction(sep);
    }
    for (QAction* a : {N34, N36, N38, N39, N40, N42, N44}) grid->addAction(a);
    grid->horizontalHeader()->setSectionsClickable(true);
    // Evaluated per row when the grid paints. chkExpired is created further down, which works
    // because this lambda only runs at paint time. With the box unchecked every row gets an
    // invalid colour, i.e. the normal background; otherwise dogreg::RowMark judges the row against
    // today's date: blocked rows are red, expired ones use the tooltip base colour.
    grid->rows().setRowBackground([this](int row) {
        if (!chkExpired->isChecked())
            return QColor();
        switch (dogreg::RowMark(grid->rows(), row, sys::today())) {
            case dogreg::Mark::Blocked:
                return QColor(Qt::red);
            case dogreg::Mark::Expired:
                return QApplication::palette().color(QPalette::ToolTipBase);
            case dogreg::Mark::None:
                break;
        }
        return QColor();
    });

    // Beside the grid: the current contract's kind, dates and currency.
    auto* side = new QWidget(this);
    auto* sideLayout = new QVBoxLayout(side);
    SetPanelMargins(sideLayout);
    auto* form = new QFormLayout;
    // Each title above its value: the panel stays narrow beside the grid.
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    lblKind = valueLabel(side);
    lblKind->setWordWrap(true);
    lblFirstDate = valueLabel(side);
    lblLastDate = valueLabel(side);
    lblLastUser = valueLabel(side);
    form->addRow(QStringLiteral("Вид договор:"), lblKind);
    form->addRow(QStringLiteral("Въведен на:"), lblFirstDate);
    form->addRow(QStringLiteral("Последна редакция на:"), lblLastDate);
    form->addRow(QStringLiteral("От:"), lblLastUser);
    sideLayout->addLayout(form);
    // Hidden until ShowRow finds a current row whose RVAL differs from "BGL".
    pnlCurrency = new QWidget(side);
    auto* currency = new QFormLayout(pnlCurrency);
    currency->setContentsMargins(0, 0, 0, 0);
    lblVal = valueLabel(pnlCurrency);
    lblValRent = valueLabel(pnlCurrency);
    currency->addRow(QStringLiteral("Валута"), lblVal);
    currency->addRow(QStringLiteral("Вал.мес.наем"), lblValRent);
    pnlCurrency->hide();
    sideLayout->addWidget(pnlCurrency);
    // Registered with KeepPlaceWhenHidden because the blink timer hides and shows it every 500 ms.
    imgRights = new QLabel(side);
    imgRights->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    KeepPlaceWhenHidden(imgRights);
    imgRights->hide();
    sideLayout->addWidget(imgRights);
    sideLayout->addStretch(1);
    chkExpired = new QCheckBox(QStringLiteral("Маркирай договори с изтекъл срок"), side);
    // Checked on opening, so expired and blocked contracts are coloured at once; toggling it only
    // repaints the viewport and does not reload the list.
    chkExpired->setChecked(true);
    sideLayout->addWidget(chkExpired);
    side->setFixedWidth(280);

    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    middle->addWidget(grid, 1);
    middle->addWidget(side);

    // The status bar: the state of the contract and the buttons of its side data.
    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    lblStatus = new QLabel(status);
    lblStatus->setMinimumWidth(220);
    status->addWidget(lblStatus);
    btnObject = statusButton(status, QStringLiteral("Обект"), QStringLiteral("Данни за нает обект"));
    btnTenant = statusButton(status, QStringLiteral("Наемател"), QStringLiteral("Повече данни за наемателя"));
    // Checkable: its toggled state is passed straight to setFooterVisible.
    btnTotals = statusButton(status, QStringLiteral("Брой"), QStringLiteral("Данни за нает обект"));
    btnTotals->setCheckable(true);
    btnBlock = statusButton(status, QStringLiteral("Блокиране"),
                            QStringLiteral("Блокиране/Разблокиране на договор"));
    btnLetters = statusButton(status, QStringLiteral("Писма"), QStringLiteral("Изпратени писма по договора"));
    btnCalc = statusButton(status, QStringLiteral("Калкулатори"), QStringLiteral("Калкулатори"));
    for (QToolButton* b : {btnObject, btnTenant, btnTotals, btnBlock, btnLetters, btnCalc})
        status->addPermanentWidget(b);

    // One menu serves both the status bar's calculator button, which pops it up at the cursor, and
    // the window's own context menu.
    calcMenu = DogRentCalculators(this);
    // The window's own pop-up menu (outside the grid) is the calculators' menu.
    auto* calculators = new QAction(QStringLiteral("Калкулатори"), this);
    calculators->setMenu(calcMenu);
    // With ActionsContextMenu, a right click outside the grid lists the window's actions, here
    // only the calculators entry and its submenu.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    addAction(calculators);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Placing the menu bar through the layout puts it above the tool bar and the rest of the
    // window.
    layout->setMenuBar(menuBar);
    layout->addWidget(bar);
    layout->addWidget(lblCaption);
    layout->addLayout(middle, 1);
    layout->addWidget(status);

    // Only ShowRow starts or stops it while the window is open; done stops it before closing.
    blinkTimer = new QTimer(this);
    blinkTimer->setInterval(500);
    connect(blinkTimer, &QTimer::timeout, this, [this] { imgRights->setVisible(!imgRights->isVisible()); });

    connect(grid, &grid::GridView::currentRowChanged, this, [this](int row) { ShowRow(row); });
    // A plain click sorts by that column alone; holding Ctrl while clicking adds it as another
    // sort key.
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        SortByTitle(column, QApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
    });
    connect(chkExpired, &QCheckBox::toggled, this, [this] { grid->viewport()->update(); });

    // Each action carries its dogreg::Action by value in the lambda, so every command reaches Run
    // and passes its gate.
    const auto bind = [this](QAction* a, Action action) {
        connect(a, &QAction::triggered, this, [this, action] { Run(action); });
    };
    bind(N2, Action::Edit);
    bind(N3, Action::Annex);
    bind(N4, Action::Insurance);
    bind(N24, Action::FinPlan);
    // Exit rejects the dialog, which ends in done.
    connect(N6, &QAction::triggered, this, &QDialog::reject);
    connect(N8, &QAction::triggered, this, &TfrmDogRegF::FindClick);
    connect(N9, &QAction::triggered, this, &TfrmDogRegF::ExtendedFindClick);
    connect(N11, &QAction::triggered, this, &TfrmDogRegF::FilterClick);
    bind(N14, Action::RejCosts);
    bind(N15, Action::PriceUpdate);
    bind(N17, Action::FinPlanUpdate);
    bind(N29, Action::CurrencyPlans);
    bind(N19, Action::Terminate);
    bind(N20, Action::Remove);
    bind(N31, Action::PlansRecalc);
    bind(N22, Action::AccountingData);
    bind(N23, Action::AccountingOps);
    bind(N27, Action::Taxes);
    bind(N34, Action::ServiceDelete);
    bind(N36, Action::Renumber);
    bind(N38, Action::Receipts);
    bind(N39, Action::Restore);
    bind(N40, Action::RestoreHistory);
    bind(N42, Action::Provisions);
    bind(N44, Action::Analysis);
    bind(actNotes, Action::Notes);
    // Printing bypasses Run and its gate; it prints the rows currently loaded, together with the
    // filter's caption.
    connect(actPrintRegister, &QAction::triggered, this,
            [this] { modules::ShowDogRentRegisterPrint(grid->rows(), filter_.caption); });
    bind(actDocEntry, Action::DocEntry);
    bind(actDutyInvoice, Action::DutyInvoice);
    connect(btnObject, &QToolButton::clicked, this, [this] { Run(Action::ObjectData); });
    connect(btnTenant, &QToolButton::clicked, this, [this] { Run(Action::TenantData); });
    connect(btnTotals, &QToolButton::toggled, this, [this](bool on) { grid->setFooterVisible(on); });
    connect(btnBlock, &QToolButton::clicked, this, [this] { Run(Action::Block); });
    connect(btnLetters, &QToolButton::clicked, this, [this] { Run(Action::Letters); });
    connect(btnCalc, &QToolButton::clicked, this, [this] { calcMenu->popup(QCursor::pos()); });

    // Every opening starts without a filter and without marked titles.
    Refresh();
}

TfrmDogRegF::~TfrmDogRegF() = default;

// The timer is stopped first so it cannot touch imgRights after closing; the shared read
// transaction is committed, however the dialog closes, since accept and reject both end here.
void TfrmDogRegF::done(int result) {
    blinkTimer->stop();
    Datam->trRead.commitIfActive();
    QDialog::done(result);
}

// With no current row this returns a null QVariant, so toInt gives 0 and CurrentId returns 0.
QVariant TfrmDogRegF::Field(const char* name) const {
    const int row = grid->currentRow();
    return row < 0 ? QVariant() : grid->rows().value(row, QString::fromLatin1(name));
}

int TfrmDogRegF::CurrentId() const {
    return Field("RID").toInt();
}

// A contract number " 125 " becomes "125/" followed by the start date in dd.MM.yyyy; without a
// current row the date converts to an empty string and the caption is just "/".
QString TfrmDogRegF::ContractCaption() const {
    return Field("RN_DOG").toString().trimmed() + QStringLiteral("/") +
           Field("RDATE_OK").toDate().toString(kDate);
}

// After the load the columns are rebuilt for the new count, and ShowRow runs for the row that is
// current afterwards; on an empty list that is -1, which clears the side panel.
void TfrmDogRegF::LoadRows(const QString& order) {
    dogreg::LoadList(Datam->trRead, grid->rows(), filter_, order);
    UpdateTotals();
    ShowRow(grid->currentRow());
}

// Rebuilds the full column set through the rows model only to refresh the count in the
// contract-number footer.
void TfrmDogRegF::UpdateTotals() {
    grid->rows().setColumns(registerColumns(grid->rows().rowCount()));
}

// The commit comes before the load, so rows changed by an action show up. An empty order_ means no
// marked titles, so DefaultOrder is used. The print options are rebuilt with the caption so that a
// printed grid carries the current filter.
void TfrmDogRegF::Refresh() {
    Datam->trRead.commitIfActive();
    LoadRows(order_.isEmpty() ? dogreg::DefaultOrder() : order_);
    lblCaption->setText(filter_.caption);
    lblCaption->setVisible(!filter_.caption.isEmpty());
    grid->setPrintOptions(DogRentGridPrintOptions(InstitutionHeader, filter_.caption));
    grid->setFocus();
}

// An index outside the columns is ignored. LoadRows receives order_ even when marks_ has become
// empty, whereas Refresh substitutes DefaultOrder for an empty order_. The header's indicator
// shows only the last mark: clicking RRENT and then Ctrl-clicking RCUSTNAME leaves both in marks_,
// but the arrow sits on RCUSTNAME.
void TfrmDogRegF::SortByTitle(int column, bool adding) {
    if (column < 0 || column >= int(grid->rows().columns().size()))
        return;
    const QString field = grid->rows().column(column).field;
    dogreg::ToggleSortMark(marks_, field, adding);
    order_ = dogreg::OrderText(marks_);
    // Only the order changes: the list is read again without the refresh's commit.
    LoadRows(order_);
    QHeaderView* header = grid->horizontalHeader();
    header->setSortIndicatorShown(!marks_.empty());
    if (!marks_.empty())
        header->setSortIndicator(grid->rows().columnOf(marks_.back().field),
                                 marks_.back().descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// Row -1 clears every label, hides the currency panel and stops the blink. The rent in the foreign
// currency is printed with two decimals, so 150.5 becomes "150.50", and a null value becomes empty
// text.
void TfrmDogRegF::ShowRow(int row) {
    const auto text = [&](const char* f) {
        return row < 0 ? QString() : grid->rows().value(row, QString::fromLatin1(f)).toString().trimmed();
    };
    const auto date = [&](const char* f) {
        return row < 0 ? QString() : grid->rows().value(row, QString::fromLatin1(f)).toDate().toString(kDate);
    };
    lblKind->setText(text("RVIDNAME"));
    lblFirstDate->setText(date("RFIRSTDATE"));
    lblLastDate->setText(date("RLASTDATE"));
    lblLastUser->setText(text("RLASTUSERNAME"));
    const QString val = text("RVAL");
    lblVal->setText(val);
    const QVariant valRent = row < 0 ? QVariant() : grid->rows().value(row, QStringLiteral("RVALRENT"));
    lblValRent->setText(valRent.isNull() ? QString() : QString::number(valRent.toDouble(), 'f', 2));
    // Any difference from "BGL" shows the panel, including an empty RVAL, which shows it with
    // empty values.
    pnlCurrency->setVisible(row >= 0 && val != QStringLiteral("BGL"));
    const bool restricted =
        row >= 0 && grid->rows().value(row, QStringLiteral("RHASUSERRIGHTS")).toInt() == 1;
    // The timer is started only if it is not already running, so moving between restricted rows
    // does not reset the blink. When the row has no restriction, the image is hidden explicitly
    // because the timer may have stopped while it was showing.
    if (restricted) {
        if (!blinkTimer->isActive())
            blinkTimer->start();
    } else {
        blinkTimer->stop();
        imgRights->hide();
    }
    // The end date is shown only when RISEND is 1 and RDATE_ZAK gives a date; otherwise the status
    // text is cleared.
    const bool ended = row >= 0 && grid->rows().value(row, QStringLiteral("RISEND")).toInt() == 1;
    const QString endDate = date("RDATE_ZAK");
    lblStatus->setText(ended && !endDate.isEmpty() ? QStringLiteral("Прекратен на: ") + endDate : QString());
}

// An empty text means the search was dropped. The first search starts from row 0 and each later
// one from the row after the current one. The lambdas capture search by reference, so they are
// valid only during FindInContractRows.
void TfrmDogRegF::FindClick() {
    int criterion = 0;
    QString text;
    askSearch(criterion, text);
    if (text.isEmpty())
        return;
    const dogreg::Search search = dogreg::MakeSearch(criterion, text);
    FindInContractRows(this, grid,
                       {[&] { return dogreg::Locate(grid->rows(), search, 0); },
                        [&](int current) { return dogreg::Locate(grid->rows(), search, current + 1); },
                        search.notFound, search.nextText});
}

// id stays 0 when nothing is picked, and GoToPickedContract is told so through its id > 0
// argument; otherwise it locates the row by its RID key.
void TfrmDogRegF::ExtendedFindClick() {
    int id = 0;
    pickContract(id);
    GoToPickedContract(grid, id > 0, [&] { return grid->rows().findKey(id); });
}

// Refresh runs after the filter dialog whatever its answer, so the list is read again even when
// filter_ is unchanged.
void TfrmDogRegF::FilterClick() {
    askFilter(filter_);
    Refresh();
}

// The row position is saved before the action because Refresh replaces the rows. Afterwards the
// cursor is clamped to the new count: position 12 in a list that now has 10 rows lands on row 9.
// An empty list leaves no current row.
void TfrmDogRegF::Run(Action action) {
    const int position = grid->currentRow();
    const dogreg::Row row = dogreg::RowOf(grid->rows(), position);
    // The renumbering asks its access password before anything else and ends silently on
    // any other answer.
    if (action == Action::Renumber && row.present && AskSimplePassword() != QStringLiteral("quorv"))
        return;
    // The gate is judged from the row snapshot, the current employee and InstitutionConfig. Only a
    // Refused outcome shows a message; any other outcome that does not run returns silently.
    const dogreg::Gate gate = dogreg::Check(action, row, dogreg::CurrentEmployee(), InstitutionConfig);
    if (gate.outcome == dogreg::Gate::Refused)
        ShowWarning(gate.message);
    if (!gate.runs())
        return;
    bool completed = false;
    guarded([&] { completed = Perform(action, row); });
    if (!completed || !dogreg::RefreshesAfter(action))
        return;
    // The reload is guarded on its own, so a failing read is reported even though the action
    // itself succeeded.
    guarded([&] { Refresh(); });
    const int count = grid->rows().rowCount();
    if (count > 0 && position >= 0)
        grid->setCurrentRow(std::min(position, count - 1));
}

// id comes from the row snapshot, while objectId and custId are read from the grid's current row
// at call time. False is returned only on a removal refusal, a "No" to a confirmation, or a false
// result from the restore module; every other branch returns true, even when its window was
// cancelled, so Run may still reload.
bool TfrmDogRegF::Perform(Action action, const dogreg::Row& row) {
    const int id = row.id;
    const int objectId = Field("ROBJ_ID").toInt();
    const int custId = Field("RCUST_ID").toInt();
    switch (action) {
        case Action::Edit:
            modules::ShowDogRentEdit(id);
            break;
        case Action::Annex:
            modules::ShowDogRentAnnex(id);
            break;
        case Action::Insurance:
            ShowDogRentInsurance(id, objectId, ContractCaption());
            break;
        case Action::FinPlan:
            ShowFinPlan(id);
            break;
        // The overhead costs are prepared for the contract before their window opens.
        case Action::RejCosts:
            PrepareRejCosts(id);
            modules::ShowRejCosts(id);
            break;
        case Action::PriceUpdate:
            modules::ShowRentPriceUpdate();
            break;
        case Action::FinPlanUpdate:
            modules::ShowFinPlanUpdate();
            break;
        case Action::CurrencyPlans:
            modules::ShowCurrencyDogRents();
            break;
        case Action::PlansRecalc:
            modules::ShowFinPlansRecalc();
            break;
        case Action::Terminate:
            modules::ShowDogRentEnd(id, objectId, ContractCaption());
            break;
        // A non-empty text from DogRentRemovalRefusal is the reason the contract cannot be
        // removed; it stops the action before any confirmation.
        case Action::Remove: {
            const QString refusal = DogRentRemovalRefusal(id);
            if (!refusal.isEmpty()) {
                ShowWarning(refusal);
                return false;
            }
            if (!ConfirmYesNo(QStringLiteral("Потвърдете изтриването на договор ") + ContractCaption()))
                return false;
            RemoveDogRent(id);
            ShowInfo(QStringLiteral("Договорът бе премахнат от регистъра"));
            break;
        }
        // Unlike Remove, no refusal check is made here; only the confirmation stands between the
        // user and the delete.
        case Action::ServiceDelete:
            if (!ConfirmYesNo(QStringLiteral("Потвърдете изтриването на договор ") + ContractCaption()))
                return false;
            ServiceDeleteDogRent(id);
            ShowInfo(QStringLiteral("Договорът бе премахнат физически от регистъра"));
            break;
        case Action::AccountingData: {
            QStringList lines;
            DogRentSheetLines(id, lines);
            ShowTextViewerEx(lines, QStringLiteral("Счетоводни данни за договор"), true, true);
            break;
        }
        case Action::AccountingOps:
            modules::AskRentOperationsPeriod(id, custId);
            break;
        case Action::Taxes:
            modules::ShowRentTaxes(id);
            break;
        case Action::Renumber:
            modules::ShowDogRentAccFix(id);
            break;
        // The box is pre-filled with the stored count. Leading and trailing blanks are trimmed, so
        // " 7 " stores 7, while text that is not a number such as "abc" stores 0. Cancelling
        // writes nothing but still counts as completed.
        case Action::Receipts: {
            QInputDialog box(this);
            box.setWindowTitle(QStringLiteral("Бр.Разписки"));
            box.setLabelText(QStringLiteral("Бр. подписани обратни разписки"));
            box.setTextValue(QString::number(Field("RNUMRAZP").toInt()));
            if (ui::execDialog(box) == QDialog::Accepted) {
                bool ok = false;
                const int count = box.textValue().trimmed().toInt(&ok);
                SetDogRentNumRazp(id, ok ? count : 0);
            }
            break;
        }
        // Only here does the module's own result decide whether Run reloads the list.
        case Action::Restore:
            return modules::ShowDogRentRestore(id);
        case Action::RestoreHistory:
            modules::ShowDogRentRestores(id);
            break;
        case Action::Provisions:
            modules::ShowDogRentProvisions(id, custId);
            break;
        case Action::Analysis:
            modules::ShowDogRentFinAnalysis(id);
            break;
        // A final newline is dropped so there is no empty last line, and each line loses a
        // trailing CR. After the viewer closes, every line is written back followed by CRLF, so
        // "a\r\nb\r\n" becomes ["a","b"] and is saved again as "a\r\nb\r\n". The notes are saved
        // every time, changed or not.
        case Action::Notes: {
            QString text = DogRentNotes(id);
            QStringList lines;
            if (!text.isEmpty()) {
                if (text.endsWith(u'\n'))
                    text.chop(1);
                lines = text.split(u'\n');
                for (QString& l : lines)
                    if (l.endsWith(u'\r'))
                        l.chop(1);
            }
            ShowTextViewer(lines, QStringLiteral("Бележки по договора"), false, false);
            QString notes;
            for (const QString& l : lines) notes += l + QStringLiteral("\r\n");
            SaveDogRentNotes(id, notes);
            break;
        }
        case Action::DocEntry:
            modules::ShowRentDocEntry(id, 0, 0);
            break;
        case Action::DutyInvoice:
            modules::ShowInvDuty(id);
            break;
        case Action::ObjectData: {
            QStringList lines;
            ObjSheetLines(objectId, lines);
            ShowTextViewerEx(lines, QStringLiteral("Данни за нает обект"), true, false);
            break;
        }
        case Action::TenantData: {
            QStringList lines;
            CustSheetLines(custId, lines);
            ShowTextViewerEx(lines, QStringLiteral("Данни за наемателя"), true, false);
            break;
        }
        // RISBLOCKED 0 opens the blocking window; any other value opens the unblocking one.
        case Action::Block:
            if (Field("RISBLOCKED").toInt() == 0)
                modules::ShowDogRentBlock(id);
            else
                modules::ShowDogRentUnblock(id);
            break;
        case Action::Letters:
            ShowInfo(QStringLiteral("Брой изпратени писма %1").arg(DogRentMailNum(id)));
            break;
    }
    return true;
}
