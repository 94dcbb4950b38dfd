/*
 * Provides the property-object register and its satellite dialogs: the register list, the form for
 * one object, a search dialog, a filter dialog and a tenant history list. Each is opened modally
 * by a small routine at the top, which hands back the chosen id or filter. The register loads its
 * rows through LoadMobjRows with the current query and sort marks, shows the current row's details
 * under the grid and, when asked, shows that row's tenant through a separate transaction. Deletes
 * and saves go through TMobjRules; the object form reads through its own read-committed
 * transaction and saves through its own snapshot transaction, which it abandons on close. Every
 * dialog commits its own read transaction in done, and the register and the form also commit the
 * shared Datam->trRead.
 */
#include "rent/register/frmmobj.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/viewers/textviewer.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/error.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"
#include "rent/register/frmobjectkinds.h"
#include "rent/register/rentbase.h"

namespace {

using C = RegisterCommand;

QString today() {
    // Today's date in day.month.year form, used in the print headers.
    return sys::today().toString(QStringLiteral("dd.MM.yyyy"));
}

QString rowText(const grid::GridView* g, int row, const char* field) {
    // Row -1 gives an empty string, so the detail labels clear when no row is current. Values are
    // trimmed of padding blanks.
    return row < 0 ? QString() : g->rows().value(row, QString::fromLatin1(field)).toString().trimmed();
}

void fillZones(QComboBox* box) {
    // Cleared first, so the box holds exactly the kMobjZones entries in order. The item index is
    // the zone number that the object form saves as objZone and selects on load.
    box->clear();
    for (const char* z : kMobjZones) box->addItem(QString::fromUtf8(z));
}

QToolButton* plusButton(QWidget* parent, const QString& hint) {
    auto* b = new QToolButton(parent);
    b->setText(QStringLiteral("+"));
    b->setToolTip(hint);
    return b;
}

QWidget* withButton(QWidget* parent, QWidget* field, QToolButton* button) {
    // Puts the field and its "+" button in one widget so that a single form row holds both; the
    // field takes all the stretch.
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(field, 1);
    row->addWidget(button);
    return w;
}

// The areas take digits, the point and blanks only.
void limitToArea(QLineEdit* edit) {
    // Runs on textEdited, which setText does not emit, so replacing the text here does not
    // re-trigger the handler. The text is rewritten only when MobjAreaTyped changed it.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& t) {
        const QString kept = MobjAreaTyped(t);
        if (kept != t)
            edit->setText(kept);
    });
}

// The settlements of the institution's province.
const QString kSettlementsSql = QStringLiteral("Select * from Ek_atte where OLDREGIONCODE=:r order by NAME");
// A district belongs to a settlement when its RAION code starts with the settlement's EKATTE code.
// Callers bind "-" when no settlement is chosen.
const QString kDistrictsSql =
    QStringLiteral("Select * from Ek_raion where RAION starting with :e order by NAME");

// The kind of settlement of the chosen one.
QString settlementKind(fb::Transaction& tr, const QVariant& ekatte) {
    // A null code means no settlement is chosen; the kind is then empty and no query is run.
    if (ekatte.isNull())
        return QString();
    // The transaction may have been committed just before this call, so it is started again if
    // needed.
    tr.ensureStarted();
    fb::Query q(tr, QStringLiteral("Select T_V_M from Ek_atte where EKATTE=:e"));
    q.bind(QStringLiteral("e"), ekatte.toString());
    // The single T_V_M value, trimmed of padding.
    return q.scalar().toString().trimmed();
}

}  // namespace

// ---------------------------------------------------------------- routines

int PickMobj() {
    // Returns 0 when the dialog is cancelled or closed. After an accepted dialog it returns the
    // RID set when a row was activated.
    TfrmMobjF f;
    return ui::execDialog(f) == QDialog::Accepted ? f.chosenId : 0;
}

// objectId selects the starting row. It is overwritten only when a row with a positive id was
// chosen, so cancelling keeps the caller's value.
void PickMobjFrom(int& objectId) {
    TfrmMobjF f(objectId);
    if (ui::execDialog(f) == QDialog::Accepted && f.chosenId > 0)
        objectId = f.chosenId;
}

void ShowMobjEdit(int objectId) {
    // objectId 0 opens the form for a new object.
    TfrmAddObjF f(objectId);
    ui::execDialog(f);
}

int PickMobjSearch() {
    TfrmFindObjF f;
    return ui::execDialog(f) == QDialog::Accepted ? f.chosenId : 0;
}

std::optional<TMobjQuery> AskMobjFilter() {
    TfrmFltObjF f;
    // nullopt on cancel. The register's Filter action turns that into an empty query, which clears
    // the filter.
    if (ui::execDialog(f) != QDialog::Accepted)
        return std::nullopt;
    return f.result;
}

void ShowMobjTenants(int objectId) {
    TfrmMobjhF f(objectId);
    ui::execDialog(f);
}

// ---------------------------------------------------------------- the register

TfrmMobjF::TfrmMobjF(int startId, QWidget* parent)
    : QDialog(parent), trTenant_(Datam->db, fb::Isolation::ReadCommitted) {
    // The rows are read through the shared Datam->trRead. The tenant line under the details uses
    // the dialog's own read-committed transaction.
    setWindowTitle(QStringLiteral("Регистър - Обекти "));
    resize(980, 640);
    const RegisterToolBar tools = MakeRegisterToolBar(
        this, {C::Exit, C::New, C::Edit, {C::Delete, QString(), QStringLiteral("Премахни")}});
    actExit = tools.actExit;
    actNew = tools.actNew;
    actEdit = tools.actEdit;
    actDelete = tools.actDelete;
    actFind = tools.bar->addAction(QStringLiteral("Търси"));
    actSearch = tools.bar->addAction(QStringLiteral("Търси..."));
    actSearch->setToolTip(QStringLiteral("Разширено търсене"));
    actFilter = tools.bar->addAction(QStringLiteral("Филтър"));
    actFilter->setToolTip(QStringLiteral("Филтър на данните от регистъра"));
    actPrint = tools.bar->addAction(QStringLiteral("Печат"));

    lbFilter = new QLabel(this);
    lbFilter->setTextFormat(Qt::PlainText);
    lbFilter->setStyleSheet(QStringLiteral("QLabel { background: #ffffe0; color: #800000; padding: 2px; }"));
    lbFilter->hide();

    DBGridEh1 = new grid::GridView(this);
    // The mark column shows the apply icon for a non-zero RISBUSY and no icon for zero. Its text
    // formatter returns an empty string, so only the icon appears.
    const auto busyIcon = [](const QVariant& v) {
        return v.toInt() != 0 ? QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton) : QIcon();
    };
    DBGridEh1->setColumns({{QStringLiteral("RISBUSY"),
                            QStringLiteral("[]"),
                            {},
                            28,
                            {},
                            {},
                            false,
                            {},
                            [](const QVariant&) { return QString(); },
                            busyIcon},
                           {QStringLiteral("ROBJ_N"), QStringLiteral("Обект N:"), {}, 80},
                           {QStringLiteral("RKINDESTATENAME"), QStringLiteral("Вид обект"), {}, 120},
                           {QStringLiteral("RNAME"), QStringLiteral("Наименование на обекта"), {}, 220},
                           {QStringLiteral("RSTREETALLNAME"), QStringLiteral("Ул./Бул./..."), {}, 150},
                           {QStringLiteral("RADDR"), QStringLiteral("..."), {}, 100},
                           {QStringLiteral("ROBJ_M2"), QStringLiteral("Общ.площ [кв.м.]"), {}, 80},
                           {QStringLiteral("ROBJ_TM2"), QStringLiteral("Търг.площ [кв.м.]"), {}, 80},
                           {QStringLiteral("RCARMODEL"), QStringLiteral("МПС Модел"), {}, 100},
                           {QStringLiteral("RCARNUM"), QStringLiteral("МПС Рег.номер"), {}, 100}});
    // RID is the key that LocateId's findKey and CurrentId rely on.
    DBGridEh1->rows().setKeyField(QStringLiteral("RID"));
    DBGridEh1->setDichromatic(HasDichromatic);
    // The mark, the number and the kind stay in view when the grid scrolls sideways.
    DBGridEh1->setFixedColumns(3);
    DBGridEh1->setMultiSelect(true);
    DBGridEh1->setPrintOptions(
        {InstitutionHeader, QStringLiteral("Регистър - Обекти"), QStringLiteral("Дата: ") + today(), true});
    DBGridEh1->setPopupCommands(grid::Copy | grid::SelectAll | grid::SaveAs | grid::Print);
    actFixHistory = new QAction(QStringLiteral("Автоматична корекция"), this);
    actTenants = new QAction(QStringLiteral("Наематели [История]"), this);
    DBGridEh1->addAction(actFixHistory);
    DBGridEh1->addAction(actTenants);
    // Header clicks go to SortByTitle, which reloads the rows in the requested order instead of
    // sorting the loaded rows.
    DBGridEh1->horizontalHeader()->setSectionsClickable(true);

    // The current object's details.
    auto* detailBox = new QGroupBox(this);
    auto* detailGrid = new QGridLayout(detailBox);
    // Fourteen titles, matched by position to the fields array in ShowDetails. They are laid out
    // four per grid row, each title next to its value: index 5 lands in grid row 1, title in
    // column 2 and value in column 3.
    const char* const detailTitles[] = {"Ул.",
                                        "N:/Бл./...",
                                        "Вид:",
                                        "Вид дейност:",
                                        "Предмет на дейност:",
                                        "Зона:",
                                        "Гр.",
                                        "Схема:",
                                        "Кв.N:",
                                        "Кв.",
                                        "Парцел:",
                                        "Рег.N:",
                                        "Обща площ [кв.м.]",
                                        "Търг.площ [кв.м.]"};
    // The count must match both title and field arrays. details_ ends up with 14 labels, and
    // ShowDetails loops over details_.
    for (int i = 0; i < 14; ++i) {
        auto* value = new QLabel(detailBox);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        detailGrid->addWidget(new QLabel(QString::fromUtf8(detailTitles[i]), detailBox), i / 4, (i % 4) * 2);
        detailGrid->addWidget(value, i / 4, (i % 4) * 2 + 1);
        details_ << value;
    }

    cbBusy = new QComboBox(this);
    // The item index goes to MobjBusyFilter, so the order of these three entries matters.
    cbBusy->addItems(
        {QStringLiteral("Всички обекти"), QStringLiteral("Само свободни "), QStringLiteral("Само заети")});
    cbShowTenant = new QCheckBox(QStringLiteral("Покажи наемател на обекта"), this);
    lbTenant = new QLabel(this);
    btnTenant = new QPushButton(QStringLiteral("Наемател"), this);
    btnTenant->setToolTip(QStringLiteral("Повече данни за наемателя"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Филтър:"), this));
    bottom->addWidget(cbBusy);
    bottom->addWidget(cbShowTenant);
    bottom->addWidget(lbTenant, 1);
    bottom->addWidget(btnTenant);
    SetPanelMargins(bottom);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tools.bar);
    layout->addWidget(lbFilter);
    layout->addWidget(DBGridEh1, 1);
    layout->addWidget(detailBox);
    layout->addLayout(bottom);

    connect(DBGridEh1, &grid::GridView::currentRowChanged, this, [this](int row) { ShowDetails(row); });
    // Activating a row picks it: its RID becomes chosenId and the dialog is accepted. PickMobj and
    // PickMobjFrom read chosenId after that.
    connect(DBGridEh1, &grid::GridView::rowActivated, this, [this](int row) {
        if (row < 0)
            return;
        chosenId = DBGridEh1->rows().value(row, QStringLiteral("RID")).toInt();
        accept();
    });
    connect(DBGridEh1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { SortByTitle(column); });
    // The busy choice replaces query_ entirely, so a filter set through the Filter dialog is
    // dropped, and the other way round.
    connect(cbBusy, &QComboBox::activated, this, [this](int index) { SetFilter(MobjBusyFilter(index)); });
    // After the form closes, whether or not it saved, the list is reloaded and the last row made
    // current.
    connect(actNew, &QAction::triggered, this, [this] {
        ShowMobjEdit(0);
        Refresh();
        if (DBGridEh1->rows().rowCount() > 0)
            DBGridEh1->setCurrentRow(DBGridEh1->rows().rowCount() - 1);
    });
    connect(actEdit, &QAction::triggered, this, [this] {
        const int id = CurrentId();
        if (id <= 0)
            return;
        // Rights are checked before the form opens; without CanModify the form is not shown at
        // all.
        if (EmplRights.CanModify == 0) {
            ShowWarning(QStringLiteral(
                "Нямате права да коригирате данни! Моля обърнете се към Администратора на системата"));
            return;
        }
        ShowMobjEdit(id);
        Refresh();
    });
    connect(actDelete, &QAction::triggered, this, [this] {
        const int id = CurrentId();
        if (id <= 0)
            return;
        // A RuleError from Remove is shown as an error and the list is not reloaded. A false
        // return, such as a declined confirmation, also skips the reload.
        TMobjRules rules(Datam->trWrite);
        try {
            if (!rules.Remove(id, rowText(DBGridEh1, DBGridEh1->currentRow(), "ROBJ_N")))
                return;
        } catch (const RuleError& e) {
            ShowError(e.message());
            return;
        }
        Refresh();
    });
    connect(actFind, &QAction::triggered, this, [this] {
        QString text;
        if (!AskText(QStringLiteral("Търси"), QStringLiteral("Номер обект"), text))
            return;
        // The typed text is compared exactly with ROBJ_N in the rows loaded now, so an object
        // outside the current filter is not found. The first match becomes current.
        const grid::RowModel& rows = DBGridEh1->rows();
        for (int r = 0; r < rows.rowCount(); ++r)
            if (rows.value(r, QStringLiteral("ROBJ_N")).toString() == text) {
                DBGridEh1->setCurrentRow(r);
                return;
            }
        ShowInfo(QStringLiteral("Няма такъв номер обект"));
    });
    connect(actSearch, &QAction::triggered, this, [this] {
        const int id = PickMobjSearch();
        // The object found by the search may lie outside the current filter or list; LocateId then
        // fails and the message is shown.
        if (id > 0 && !LocateId(id))
            ShowInfo(QStringLiteral("Не намирам търсения от Вас обект"));
    });
    connect(actFilter, &QAction::triggered, this, [this] {
        const std::optional<TMobjQuery> q = AskMobjFilter();
        // Cancelling the filter dialog still applies an empty TMobjQuery, which clears any filter,
        // including a busy choice.
        SetFilter(q ? *q : TMobjQuery{});
    });
    connect(actPrint, &QAction::triggered, this, [this] { DBGridEh1->print(); });
    connect(actFixHistory, &QAction::triggered, this, [this] {
        if (!ConfirmDlg(
                QStringLiteral("Потвърдете автоматичното попълване на данни за история на договори свързани "
                               "с обектите?\rПри изпълнение на процедурата изчакайте търпеливо програмата "
                               "да Ви уведоми за нейното приключване.")))
            return;
        // FixHistory runs on the shared write transaction, and the completion message appears only
        // after it returns.
        TMobjRules rules(Datam->trWrite);
        rules.FixHistory();
        ShowInfo(QStringLiteral("Зареждането завърши."));
    });
    connect(actTenants, &QAction::triggered, this, [this] {
        if (const int id = CurrentId(); id > 0)
            ShowMobjTenants(id);
    });
    connect(btnTenant, &QPushButton::clicked, this, [this] {
        // tenantCustId_ is non-zero only while ShowDetails is showing a tenant; otherwise the
        // button does nothing.
        if (tenantCustId_ <= 0)
            return;
        QStringList lines;
        CustSheetLines(tenantCustId_, lines);
        ShowTextViewer(lines, QStringLiteral("Данни за наемател на обекта"), true, false);
    });

    // Initial load. The startId row is then made current if it is among the loaded rows.
    Refresh();
    if (startId > 0)
        LocateId(startId);
}

int TfrmMobjF::CurrentId() const {
    const int row = DBGridEh1->currentRow();
    // 0 when no row is current, which the edit, delete and tenant actions treat as nothing to do.
    return row < 0 ? 0 : DBGridEh1->rows().value(row, QStringLiteral("RID")).toInt();
}

bool TfrmMobjF::LocateId(int id) {
    // findKey looks for the RID among the loaded rows only; -1 means the object is not in the
    // list.
    const int row = DBGridEh1->rows().findKey(id);
    if (row < 0)
        return false;
    DBGridEh1->setCurrentRow(row);
    return true;
}

void TfrmMobjF::SetFilter(const TMobjQuery& query) {
    // The query is stored, so later refreshes and header sorts keep applying it.
    query_ = query;
    Refresh();
}

void TfrmMobjF::Refresh() {
    // Committing the shared read transaction first lets objects saved elsewhere appear.
    Datam->trRead.commitIfActive();
    // Sort marks are dropped and the indicator hidden, so every refresh goes back to the default
    // order of MobjOrderBy with no marks.
    marks_.clear();
    DBGridEh1->horizontalHeader()->setSortIndicatorShown(false);
    LoadMobjRows(Datam->trRead, DBGridEh1->rows(), query_, MobjOrderBy({}));
    lbFilter->setText(query_.caption);
    lbFilter->setVisible(!query_.caption.isEmpty());
    // Loading may change the current row, so the details and tenant line are redrawn for it.
    ShowDetails(DBGridEh1->currentRow());
    DBGridEh1->setFocus();
}

// A plain click on an unmarked title replaces all marks with that field ascending, and a second
// plain click flips it to descending. With Ctrl held, an unmarked title is appended after the
// existing marks, and a marked one flips while the others stay. For example: click RNAME,
// Ctrl-click ROBJ_N, then Ctrl-click ROBJ_N again gives RNAME ascending, then ROBJ_N descending.
void TfrmMobjF::SortByTitle(int column) {
    // Ignores column indexes outside the model's columns.
    if (column < 0 || column >= int(DBGridEh1->rows().columns().size()))
        return;
    const QString field = DBGridEh1->rows().column(column).field;
    const bool adding = QApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
    auto it =
        std::find_if(marks_.begin(), marks_.end(), [&](const TMobjSortMark& m) { return m.field == field; });
    if (it != marks_.end()) {
        it->descending = !it->descending;  // a marked title turns its order
        if (!adding) {
            const TMobjSortMark kept = *it;
            // Without Ctrl, only the flipped mark survives.
            marks_ = {kept};
        }
    } else {
        if (!adding)
            marks_.clear();
        marks_.push_back({field, false});
    }
    // Reloads with the current filter and all the marks, on the shared read transaction as it
    // stands, without the commit that Refresh does.
    LoadMobjRows(Datam->trRead, DBGridEh1->rows(), query_, MobjOrderBy(marks_));
    DBGridEh1->horizontalHeader()->setSortIndicatorShown(true);
    // marks_ is never empty here, since both branches above leave at least one mark, so back() is
    // valid.
    DBGridEh1->horizontalHeader()->setSortIndicator(
        column, marks_.back().descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TfrmMobjF::ShowDetails(int row) {
    // The field names follow the order of detailTitles. Row -1 blanks every label through rowText.
    const char* const fields[] = {
        "RSTREETALLNAME", "RADDR",      "RKINDESTATENAME", "RMAININUSENAME", "RKINDOBJINUSENAME",
        "ROBJZONE",       "RNASMENAME", "RSHEME",          "RKVNUM",         "RKV",
        "RPARCEL",        "RCARNUM",    "ROBJ_M2",         "ROBJ_TM2"};
    for (int i = 0; i < details_.size(); ++i) details_[i]->setText(rowText(DBGridEh1, row, fields[i]));
    lbTenant->clear();
    tenantCustId_ = 0;
    // The tenant is looked up only when a row is current, the check box is ticked and the row is
    // marked busy. The box is read only here, at each row change.
    if (row < 0 || !cbShowTenant->isChecked() ||
        DBGridEh1->rows().value(row, QStringLiteral("RISBUSY")).toInt() == 0)
        return;
    grid::RowModel tenant;
    // Loaded through the register's own tenant transaction into a local model that exists only for
    // this call.
    LoadMobjTenant(trTenant_, tenant, DBGridEh1->rows().value(row, QStringLiteral("RID")).toInt());
    if (tenant.rowCount() == 0)
        return;
    // Only the first tenant row is used, both for the label and for the Tenant button.
    tenantCustId_ = tenant.value(0, QStringLiteral("RCUST_ID")).toInt();
    lbTenant->setText(
        QStringLiteral("Дог.N: %1  От дата %2  %3")
            .arg(tenant.value(0, QStringLiteral("RN_DOG")).toString().trimmed(),
                 tenant.value(0, QStringLiteral("RDATE_OK")).toDate().toString(QStringLiteral("dd.MM.yyyy")),
                 tenant.value(0, QStringLiteral("RCUSTNAME")).toString().trimmed()));
}

void TfrmMobjF::done(int result) {
    // Commits both the dialog's own transaction and the shared read transaction on every close
    // path.
    trTenant_.commitIfActive();
    Datam->trRead.commitIfActive();
    QDialog::done(result);
}

// ---------------------------------------------------------------- the object form

TfrmAddObjF::TfrmAddObjF(int objectId, QWidget* parent)
    : QDialog(parent),
      id_(objectId),
      trRead_(Datam->db, fb::Isolation::ReadCommitted),
      trWrite_(Datam->db, fb::Isolation::Snapshot) {
    // id_ 0 means a new object. trRead_ serves the lookups and the load; trWrite_ is a snapshot
    // transaction used only by Save.
    setWindowTitle(QStringLiteral("Обект"));
    // The shared read transaction is committed here and again in done, so the register's reload
    // after the form closes starts fresh.
    Datam->trRead.commitIfActive();
    auto* form = new QFormLayout;
    edName = AddLimitedEdit(form, QStringLiteral("Наименование на обекта"), this, 80, "edName");
    edName->setMinimumWidth(420);
    cbRegion = new QComboBox(this);
    form->addRow(QStringLiteral("Област"), cbRegion);
    edTvm = new QLineEdit(this);
    SetReadOnlyLook(edTvm);
    edTvm->setMaximumWidth(50);
    cbNasme = new QComboBox(this);
    auto* nasmeRow = new QHBoxLayout;
    nasmeRow->addWidget(edTvm);
    nasmeRow->addWidget(cbNasme, 1);
    form->addRow(QStringLiteral("Населено място"), nasmeRow);
    cbRaion = new QComboBox(this);
    form->addRow(QStringLiteral("Район"), cbRaion);
    cbStreet = new QComboBox(this);
    QToolButton* btnStreet = plusButton(this, QStringLiteral("Нова улица..."));
    form->addRow(QStringLiteral("Бул./Ул...."), withButton(this, cbStreet, btnStreet));
    edAddr = AddLimitedEdit(form, QStringLiteral("N:/блок/вход ..."), this, 80, "edAddr");
    cbKindEstate = new QComboBox(this);
    QToolButton* btnKind = plusButton(this, QStringLiteral("Нов Вид обект"));
    form->addRow(QStringLiteral("Вид на обекта"), withButton(this, cbKindEstate, btnKind));
    cbActivity = new QComboBox(this);
    QToolButton* btnActivity = plusButton(this, QStringLiteral("Нов вид дейност"));
    form->addRow(QStringLiteral("Вид дейност:"), withButton(this, cbActivity, btnActivity));
    cbSubject = new QComboBox(this);
    QToolButton* btnSubject = plusButton(this, QStringLiteral("Нов начин на ползване"));
    form->addRow(QStringLiteral("Начин на ползване"), withButton(this, cbSubject, btnSubject));
    cbZone = new QComboBox(this);
    fillZones(cbZone);
    form->addRow(QStringLiteral("Зона"), cbZone);
    edM2 = AddLimitedEdit(form, QStringLiteral("Обща площ[кв.м]"), this, 9, "edM2");
    edTM2 = AddLimitedEdit(form, QStringLiteral("Търговска площ [кв.м]"), this, 9, "edTM2");
    limitToArea(edM2);
    limitToArea(edTM2);
    edObjN = AddLimitedEdit(form, QStringLiteral("Каталожен номер на обекта"), this, 15, "edObjN");
    cbStatus = new QComboBox(this);
    cbStatus->addItems({QStringLiteral("Свободен"), QStringLiteral("Зает")});
    // Status can be changed only for an existing object; a new one stays at index 0.
    cbStatus->setEnabled(objectId > 0);
    form->addRow(QStringLiteral("Статус на обекта"), cbStatus);
    mmNote = new QPlainTextEdit(this);
    mmNote->setMaximumHeight(70);
    form->addRow(QStringLiteral("Бележки за обекта"), mmNote);
    edSheme = AddLimitedEdit(form, QStringLiteral("Одобрена схема N:"), this, 20, "edSheme");
    edKvNum = AddLimitedEdit(form, QStringLiteral("Кв.N:"), this, 20, "edKvNum");
    edKv = AddLimitedEdit(form, QStringLiteral("Квартал"), this, 50, "edKv");
    edParcel = AddLimitedEdit(form, QStringLiteral("Парцел:"), this, 20, "edParcel");
    edCarNum = AddLimitedEdit(form, QStringLiteral("Рег.N:МПС"), this, 20, "edCarNum");
    edCarModel = AddLimitedEdit(form, QStringLiteral("МПС Модел"), this, 50, "edCarModel");
    // The registration number is forced to Cyrillic upper case as it is typed. The cursor position
    // is restored because setText moves the cursor to the end.
    connect(edCarNum, &QLineEdit::textEdited, this, [this](const QString& t) {
        const QString up = UpperCyr(t);
        if (up == t)
            return;
        const int pos = edCarNum->cursorPosition();
        edCarNum->setText(up);
        edCarNum->setCursorPosition(pos);
    });
    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;
    btnPrint = new QPushButton(QStringLiteral("Печат"), this);
    buttons.row->insertWidget(0, btnPrint);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.row);
    InstallEnterAsTab(this);

    // Each choice refills the lists that depend on it: province, then settlements, then districts;
    // activity, then subjects.
    connect(cbRegion, &QComboBox::activated, this, [this] { FillSettlements(); });
    connect(cbNasme, &QComboBox::activated, this, [this] { FillDistricts(); });
    connect(cbActivity, &QComboBox::activated, this, [this] { FillSubjects(); });
    // After the catalogue dialog closes, the list is refilled with the previous code selected
    // again, so a newly added entry becomes available.
    connect(btnStreet, &QToolButton::clicked, this, [this] {
        ShowStreets();
        FillStreets();
    });
    connect(btnKind, &QToolButton::clicked, this, [this] {
        ShowKindEstate();
        FillKinds();
    });
    connect(btnActivity, &QToolButton::clicked, this, [this] {
        ShowActivityKinds();
        FillActivities();
    });
    connect(btnSubject, &QToolButton::clicked, this, [this] {
        ShowActivities();
        FillSubjects();
    });
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (Save())
            accept();
    });
    connect(btnPrint, &QPushButton::clicked, this, [this] {
        QStringList lines;
        ObjSheetLines(id_, lines);
        ShowTextViewerEx(lines, QStringLiteral("Данни за обект"), true, false);
    });

    // The province list holds the institution's province; its first row is chosen.
    FillComboFromQuery(cbRegion, trRead_, QStringLiteral("Select * from Ek_Obl where OLDREGIONCODE=:r"),
                       {{QStringLiteral("r"), InstitutionConfig.RREgionCode}},
                       QStringLiteral("OLDREGIONCODE"), QStringLiteral("NAME"));
    // The first province is made current, so the settlement fill below has a code to bind.
    if (cbRegion->count() > 0)
        cbRegion->setCurrentIndex(0);
    // The order matters: settlements need the province, FillSettlements also fills the districts,
    // and FillActivities also fills the subjects.
    FillSettlements();
    FillStreets();
    FillKinds();
    FillActivities();

    if (objectId > 0) {
        // When Read finds nothing, every field keeps the empty start value set above.
        if (const std::optional<TMobjData> d = TMobjRules::Read(trRead_, objectId)) {
            modifyLevel_ = d->modifyLevel;
            // A stored zone outside 0 to 10 falls back to the first entry.
            cbZone->setCurrentIndex(d->objZone >= 0 && d->objZone < 11 ? d->objZone : 0);
            edName->setText(d->name);
            edAddr->setText(d->addr);
            edM2->setText(d->objM2);
            edTM2->setText(d->objTM2);
            edObjN->setText(d->objN);
            edSheme->setText(d->sheme);
            edKvNum->setText(d->kvNum);
            edKv->setText(d->kv);
            edParcel->setText(d->parcel);
            edCarNum->setText(d->carNum);
            edCarModel->setText(d->carModel);
            cbStatus->setCurrentIndex(d->isBusy != 0 ? 1 : 0);
            mmNote->setPlainText(d->note);
            // Each parent is selected and its children are refilled before the children's own
            // codes are selected. If the parent code is not in the list, the children keep the
            // lists filled from the defaults.
            if (SelectComboCode(cbRegion, d->codeRegion))
                FillSettlements();
            if (SelectComboCode(cbNasme, d->codeNasme))
                FillDistricts();
            SelectComboCode(cbRaion, d->raion);
            SelectComboCode(cbStreet, d->codeUli);
            SelectComboCode(cbKindEstate, d->kindEstate);
            if (SelectComboCode(cbActivity, d->objVid))
                FillSubjects();
            SelectComboCode(cbSubject, d->kindObjInUse);
        }
    }
    // The load is finished, so the form's read transaction is committed before the user starts
    // editing.
    trRead_.commitIfActive();
    edName->setFocus();
}

void TfrmAddObjF::FillSettlements() {
    // The settlements are those of the province now selected in cbRegion.
    FillComboFromQuery(cbNasme, trRead_, kSettlementsSql,
                       {{QStringLiteral("r"), ComboCode(cbRegion).toString()}}, QStringLiteral("EKATTE"),
                       QStringLiteral("NAME"));
    // A new settlement list means a new current settlement, so the districts follow.
    FillDistricts();
}

void TfrmAddObjF::FillDistricts() {
    // A null code (no settlement) gives an empty kind, and "-" is bound for the district query.
    const QVariant ekatte = ComboCode(cbNasme);
    edTvm->setText(settlementKind(trRead_, ekatte));
    FillComboFromQuery(cbRaion, trRead_, kDistrictsSql,
                       {{QStringLiteral("e"), ekatte.isNull() ? QStringLiteral("-") : ekatte.toString()}},
                       QStringLiteral("RAION"), QStringLiteral("NAME"), true);
}

void TfrmAddObjF::FillStreets() {
    // The current code is kept and selected again after the list is reloaded.
    const QVariant kept = ComboCode(cbStreet);
    FillComboFromQuery(cbStreet, trRead_, QStringLiteral("Select * from Streets order by STREETNAME, ID"), {},
                       QStringLiteral("ID"), QStringLiteral("STREETALLNAME"), true);
    SelectComboCode(cbStreet, kept);
}

void TfrmAddObjF::FillKinds() {
    const QVariant kept = ComboCode(cbKindEstate);
    FillComboFromQuery(cbKindEstate, trRead_,
                       QStringLiteral("Select * from KindEstate where ID>0 order by NAME"), {},
                       QStringLiteral("ID"), QStringLiteral("NAME"), true);
    SelectComboCode(cbKindEstate, kept);
}

void TfrmAddObjF::FillActivities() {
    const QVariant kept = ComboCode(cbActivity);
    FillComboFromQuery(cbActivity, trRead_,
                       QStringLiteral("Select * from MobjMainInUse where ID>0 order by NAME"), {},
                       QStringLiteral("ID"), QStringLiteral("NAME"), true);
    SelectComboCode(cbActivity, kept);
    // Subjects depend on the activity, so they are refilled after the activity selection has been
    // restored.
    FillSubjects();
}

void TfrmAddObjF::FillSubjects() {
    const QVariant kept = ComboCode(cbSubject);
    FillComboFromQuery(cbSubject, trRead_,
                       QStringLiteral("Select * from MobjInUse where MainId=:m order by NAME"),
                       {{QStringLiteral("m"), ComboCodeOr(cbActivity, -1)}}, QStringLiteral("ID"),
                       QStringLiteral("NAME"), true);
    SelectComboCode(cbSubject, kept);
}

// Collects the form into a TMobjData. Text codes with no selection become empty strings, and
// numeric codes with no selection fall back to 0.
TMobjData TfrmAddObjF::Data() const {
    TMobjData d;
    d.name = edName->text();
    d.codeRegion = ComboCode(cbRegion).toString();
    d.codeNasme = ComboCode(cbNasme).toString();
    d.raion = ComboCode(cbRaion).toString();
    d.codeUli = ComboCodeOr(cbStreet, 0);
    d.addr = edAddr->text();
    d.kindEstate = ComboCodeOr(cbKindEstate, 0);
    d.objVid = ComboCodeOr(cbActivity, 0);
    d.kindObjInUse = ComboCodeOr(cbSubject, 0);
    // qMax turns -1 (no zone selected) into zone 0.
    d.objZone = qMax(0, cbZone->currentIndex());
    d.objM2 = edM2->text();
    d.objTM2 = edTM2->text();
    d.objN = edObjN->text();
    d.isBusy = cbStatus->currentIndex() == 1 ? 1 : 0;
    d.note = mmNote->toPlainText();
    d.sheme = edSheme->text();
    d.kvNum = edKvNum->text();
    d.kv = edKv->text();
    d.parcel = edParcel->text();
    d.carNum = edCarNum->text();
    d.carModel = edCarModel->text();
    // The value read with the object, passed back to Save unchanged.
    d.modifyLevel = modifyLevel_;
    return d;
}

bool TfrmAddObjF::Save() {
    TMobjRules rules(trWrite_);
    try {
        // The saving location is taken from InstitutionConfig. A result of 0 or below keeps the
        // form open.
        const int id = rules.Save(id_, Data(), InstitutionConfig.RRemoteLocationId);
        if (id <= 0)
            return false;
        // The returned id replaces id_, so for a new object the form now holds its assigned id.
        id_ = id;
        return true;
    } catch (const fb::Error& e) {
        // The form stays open with what was typed; nothing was written.
        ShowError(QStringLiteral("Грешка при добавяне на нов обект ") + e.message());
        return false;
    }
}

void TfrmAddObjF::done(int result) {
    trRead_.commitIfActive();
    // The write transaction is abandoned on every close, after a successful Save as well as after
    // a cancel.
    trWrite_.abandon();
    Datam->trRead.commitIfActive();
    QDialog::done(result);
}

// ---------------------------------------------------------------- search

TfrmFindObjF::TfrmFindObjF(QWidget* parent)
    : QDialog(parent), trOwn_(Datam->db, fb::Isolation::ReadCommitted) {
    // The dialog's own read-committed transaction serves the settlement list, the settlement kind
    // and the search.
    setWindowTitle(QStringLiteral("Търсене на обект от регистър - обекти"));
    resize(860, 520);
    auto* group = new QGroupBox(QStringLiteral("Критерии"), this);
    auto* form = new QFormLayout(group);
    edTvm = new QLineEdit(group);
    SetReadOnlyLook(edTvm);
    edTvm->setMaximumWidth(50);
    cbNasme = new QComboBox(group);
    cbNasme->setObjectName(QStringLiteral("cbNasme"));
    auto* nasmeRow = new QHBoxLayout;
    nasmeRow->addWidget(edTvm);
    nasmeRow->addWidget(cbNasme, 1);
    form->addRow(QStringLiteral("Местонахождение на обекта Гр./с."), nasmeRow);
    edStreet = AddLimitedEdit(form, QStringLiteral("Ул. или част"), group, 40, "edStreet");
    edName = AddLimitedEdit(form, QStringLiteral("Име или част от име"), group, 80, "edName");
    edObjN = AddLimitedEdit(form, QStringLiteral("Каталожен N:"), group, 15, "edObjN");
    edCarNum = AddLimitedEdit(form, QStringLiteral("МПС рег.N:"), group, 20, "edCarNum");
    btnFind = new QPushButton(QStringLiteral("Търси"), this);
    btnFind->setDefault(true);
    btnClear = new QPushButton(QStringLiteral("Отново"), this);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnFind);
    buttons->addWidget(btnClear);
    buttons->addWidget(btnExit);
    DBGridEh1 = new grid::GridView(this);
    DBGridEh1->setColumns(
        {{QStringLiteral("RNAME"), QStringLiteral("Наименование"), {}, 200},
         {QStringLiteral("RNASMENAME"), QStringLiteral("Местонахождение - Гр./с."), {}, 120},
         {QStringLiteral("RSTREETALLNAME"), QStringLiteral("Ул./Бул./"), {}, 150},
         {QStringLiteral("RADDR"), QStringLiteral("N:/продължние на адрес"), {}, 120},
         {QStringLiteral("RCARNUM"), QStringLiteral("МПС Рег.N:"), {}, 90},
         {QStringLiteral("RCARMODEL"), QStringLiteral("МПС Марка(Модел)"), {}, 120}});
    SetupRegisterGrid(DBGridEh1, QStringLiteral("RID"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    layout->addWidget(DBGridEh1, 1);

    FillComboFromQuery(cbNasme, trOwn_, kSettlementsSql,
                       {{QStringLiteral("r"), InstitutionConfig.RREgionCode}}, QStringLiteral("EKATTE"),
                       QStringLiteral("NAME"), true);
    connect(cbNasme, &QComboBox::activated, this,
            [this] { edTvm->setText(settlementKind(trOwn_, ComboCode(cbNasme))); });
    connect(btnFind, &QPushButton::clicked, this, [this] { Search(); });
    connect(btnClear, &QPushButton::clicked, this, [this] {
        // Index 0 is the reset position of the settlement list.
        cbNasme->setCurrentIndex(0);
        edTvm->clear();
        for (QLineEdit* e : {edStreet, edName, edObjN, edCarNum}) e->clear();
        // Clearing the rows also means activating a row can no longer pick a stale result.
        DBGridEh1->rows().clear();
    });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGridEh1, &grid::GridView::rowActivated, this, [this](int row) {
        if (row < 0)
            return;
        chosenId = DBGridEh1->rows().value(row, QStringLiteral("RID")).toInt();
        accept();
    });
}

void TfrmFindObjF::Search() {
    // BuildMobjSearch gets the five criteria in this order. nullopt means the search is refused,
    // and the grid keeps its previous rows.
    const std::optional<TMobjQuery> q = BuildMobjSearch(
        {edName->text(), ComboCode(cbNasme).toString(), edStreet->text(), edObjN->text(), edCarNum->text()});
    if (!q)
        return;
    // Committed first, so each search sees objects saved since the last one.
    trOwn_.commitIfActive();
    LoadMobjRows(trOwn_, DBGridEh1->rows(), *q, MobjOrderBy({}));
    DBGridEh1->setFocus();
}

void TfrmFindObjF::done(int result) {
    trOwn_.commitIfActive();
    QDialog::done(result);
}

// ---------------------------------------------------------------- filter

TfrmFltObjF::TfrmFltObjF(QWidget* parent) : QDialog(parent), trOwn_(Datam->db, fb::Isolation::ReadCommitted) {
    setWindowTitle(QStringLiteral("Филтър на регистър - Обекти"));
    auto* group = new QGroupBox(QStringLiteral("Условие за филтър"), this);
    auto* form = new QFormLayout(group);
    cbNasme = new QComboBox(group);
    form->addRow(QStringLiteral("Местонахождение на обекта Гр./с."), cbNasme);
    cbRaion = new QComboBox(group);
    form->addRow(QStringLiteral("Район"), cbRaion);
    edStreet = AddLimitedEdit(form, QStringLiteral("Ул. или част"), group, 40, "edStreet");
    edName = AddLimitedEdit(form, QStringLiteral("Име или част от име"), group, 80, "edName");
    cbKindEstate = new QComboBox(group);
    form->addRow(QStringLiteral("Вид обект"), cbKindEstate);
    cbActivity = new QComboBox(group);
    form->addRow(QStringLiteral("Вид дейност:"), cbActivity);
    cbZone = new QComboBox(group);
    fillZones(cbZone);
    cbZone->insertItem(0, QString());  // no zone chosen
    cbZone->setCurrentIndex(0);
    form->addRow(QStringLiteral("Зона:"), cbZone);
    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons.row);
    InstallEnterAsTab(this);

    FillComboFromQuery(cbNasme, trOwn_, kSettlementsSql,
                       {{QStringLiteral("r"), InstitutionConfig.RREgionCode}}, QStringLiteral("EKATTE"),
                       QStringLiteral("NAME"), true);
    // The kind and activity lists mirror the object form's queries, so the filter offers the same
    // codes.
    FillComboFromQuery(cbKindEstate, trOwn_,
                       QStringLiteral("Select * from KindEstate where ID>0 order by NAME"), {},
                       QStringLiteral("ID"), QStringLiteral("NAME"), true);
    FillComboFromQuery(cbActivity, trOwn_,
                       QStringLiteral("Select * from MobjMainInUse where ID>0 order by NAME"), {},
                       QStringLiteral("ID"), QStringLiteral("NAME"), true);
    // The same district fill as in the object form, run once now for the initial settlement and
    // again on every settlement choice.
    auto fillDistricts = [this] {
        const QVariant ekatte = ComboCode(cbNasme);
        FillComboFromQuery(cbRaion, trOwn_, kDistrictsSql,
                           {{QStringLiteral("e"), ekatte.isNull() ? QStringLiteral("-") : ekatte.toString()}},
                           QStringLiteral("RAION"), QStringLiteral("NAME"), true);
    };
    fillDistricts();
    connect(cbNasme, &QComboBox::activated, this, fillDistricts);
    connect(btnOk, &QPushButton::clicked, this, [this] {
        // result is set only on OK; AskMobjFilter reads it after an accepted exec.
        result = BuildMobjFilter(Criteria());
        accept();
    });
}

TMobjFilter TfrmFltObjF::Criteria() const {
    TMobjFilter f;
    f.name = edName->text();
    f.settlement = ComboCode(cbNasme).toString();
    // The shown texts travel with the codes to BuildMobjFilter.
    f.settlementText = cbNasme->currentText();
    f.district = ComboCode(cbRaion).toString();
    f.districtText = cbRaion->currentText();
    f.street = edStreet->text();
    f.kindEstate = ComboCode(cbKindEstate);
    f.kindEstateText = cbKindEstate->currentText();
    f.activityKind = ComboCode(cbActivity);
    f.activityKindText = cbActivity->currentText();
    // Index 0 gives -1 (no zone); index 3 gives zone 2.
    f.zone = cbZone->currentIndex() - 1;  // the empty item first
    return f;
}

void TfrmFltObjF::done(int result) {
    trOwn_.commitIfActive();
    QDialog::done(result);
}

// ---------------------------------------------------------------- tenants history

TfrmMobjhF::TfrmMobjhF(int objectId, QWidget* parent)
    : QDialog(parent), trOwn_(Datam->db, fb::Isolation::ReadCommitted) {
    // A read-only list of one object's tenants, loaded once in the constructor and never reloaded
    // while open.
    setWindowTitle(QStringLiteral("Наематели "));
    resize(820, 400);
    const RegisterToolBar tools = MakeRegisterToolBar(this, {C::Exit, C::Print});
    actExit = tools.actExit;
    actPrint = tools.actPrint;
    DBGridEh1 = new grid::GridView(this);
    DBGridEh1->setColumns(
        {{QStringLiteral("RN_DOG"), QStringLiteral("Дог.N:"), {}, 80},
         {QStringLiteral("RDATE_OK"), QStringLiteral("От дата"), QStringLiteral("dd.MM.yyyy"), 80},
         {QStringLiteral("RDATE_DO"), QStringLiteral("До дата"), QStringLiteral("dd.MM.yyyy"), 80},
         {QStringLiteral("RCUSTEGN"), QStringLiteral("Егн/Дан.N:"), {}, 90},
         {QStringLiteral("RCUSTBULSTAT"), QStringLiteral("Булстат"), {}, 90},
         {QStringLiteral("RCUSTNAME"), QStringLiteral("Име"), {}, 220},
         {QStringLiteral("RVIDNAME"), QStringLiteral("Вид наем"), {}, 160}});
    DBGridEh1->rows().setKeyField(QStringLiteral("RID"));
    DBGridEh1->setDichromatic(HasDichromatic);
    DBGridEh1->setPrintOptions(
        {InstitutionHeader, QStringLiteral("Наематели на обект"), QStringLiteral("Дата: ") + today(), true});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tools.bar);
    layout->addWidget(DBGridEh1);
    connect(actPrint, &QAction::triggered, this, [this] { DBGridEh1->print(); });
    // The rows are loaded through this dialog's own transaction, which done commits.
    LoadMobjTenants(trOwn_, DBGridEh1->rows(), objectId);
}

void TfrmMobjhF::done(int result) {
    trOwn_.commitIfActive();
    QDialog::done(result);
}
