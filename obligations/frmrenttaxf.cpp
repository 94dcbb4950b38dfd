/*
 * Shows a contract's additional obligations and a printable summary of them. TfrmRentTaxF lists
 * the obligations through renttax::ReadObligations in its own transaction tr_. Moving the current
 * row fills both partida views, the twelve monthly dues with the kind's due dates, and the yearly
 * fee. The toolbar and context actions open other windows (edit, storno, opening balances,
 * payments) for the current id, then call Reload, which reads everything again and tries to keep
 * the same row current. TfrmTaxbyDogRentF reads the same obligation rows once into a grid whose
 * money columns can show footer sums.
 */
#include "obligations/frmrenttaxf.h"

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/viewers/waitwindows.h"
#include "foundation/widgets/registerwidgets.h"
#include "obligations/frmaddfirstsaldobytaxf.h"
#include "obligations/frmaddtax.h"
#include "obligations/frmtaxstornof.h"
#include "obligations/frmtpayf.h"
#include "obligations/renttaxes.h"
#include "platform/fb/query.h"
#include "platform/grid/gridview.h"
#include "platform/ui/uiservice.h"

namespace {

using C = RegisterCommand;

// Display format shared by the money columns of the partida views and the obligations grid.
const QString kAmount = QStringLiteral("##0.00");

// A read-only line edit made wide enough for the given sample text, which stands for the longest
// expected value.
QLineEdit* ReadOnly(QWidget* parent, const QString& longest) {
    auto* e = new QLineEdit(parent);
    SetReadOnlyLook(e);
    WideEnoughFor(e, longest);
    return e;
}

// One partida view: its header and its rows.
QGroupBox* PartidaBox(QWidget* parent, const QString& title, grid::GridView*& view, QLabel*& ans,
                      QLabel*& par, QLabel*& name) {
    // The header labels and the grid are handed back through the reference parameters, so the
    // caller's members are set when the box returns.
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    auto* head = new QHBoxLayout;
    ans = new QLabel(box);
    par = new QLabel(box);
    name = new QLabel(box);
    head->addWidget(new QLabel(QStringLiteral("С-ка:"), box));
    head->addWidget(ans);
    head->addWidget(new QLabel(QStringLiteral("Партида:"), box));
    head->addWidget(par);
    head->addWidget(new QLabel(QStringLiteral("Име:"), box));
    head->addWidget(name, 1);
    layout->addLayout(head);
    view = new grid::GridView(box);
    view->setColumns({{QStringLiteral("RINTERNALACC"), QStringLiteral("Партида")},
                      {QStringLiteral("RNDEBIT"), QStringLiteral("Дължими"), kAmount},
                      {QStringLiteral("RNKREDIT"), QStringLiteral("Платени"), kAmount},
                      {QStringLiteral("RNSALDO"), QStringLiteral("Остатък"), kAmount},
                      {QStringLiteral("RDTS"), QStringLiteral("Нач.салдо ДТ"), kAmount},
                      {QStringLiteral("RKTS"), QStringLiteral("Нач.салдо КТ"), kAmount}});
    view->setMinimumHeight(70);
    layout->addWidget(view);
    return box;
}

// Fills a partida view; false (and empty) for no partida.
bool LoadPartida(grid::GridView* view, const QVariant& partida, QLabel* ans, QLabel* par, QLabel* name) {
    // The header labels are cleared in every case, so a missing partida or an empty result leaves
    // them blank.
    ans->clear();
    par->clear();
    name->clear();
    // A null partida id empties the grid and returns false; RowChanged keeps that result for
    // PaymentsClick.
    if (partida.isNull()) {
        view->rows().clear();
        return false;
    }
    // Each load runs in its own short transaction, separate from the window's tr_.
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    fb::Query q(tr, QStringLiteral("Select * from Part_Acc_Personal(:nId);"));
    q.bind(QStringLiteral("nId"), partida.toInt()).exec();
    view->rows().load(q);
    tr.commit();
    const grid::RowModel& m = view->rows();
    // The header comes from the first row only; an id that yields no rows still returns true, with
    // blank labels.
    if (m.rowCount() > 0) {
        ans->setText(m.value(0, QStringLiteral("RANS")).toString().trimmed());
        par->setText(m.value(0, QStringLiteral("RPAR")).toString().trimmed());
        name->setText(m.value(0, QStringLiteral("RPARTNAME")).toString().trimmed());
    }
    return true;
}

}  // namespace

void ShowRentTaxes(int contractId) {
    TfrmRentTaxF f(contractId);
    // Reload must run before the dialog opens, because the constructor builds only the widgets.
    f.Reload();
    ui::execDialog(f);
}

void ShowRentTaxSummary(int contractId) {
    TfrmTaxbyDogRentF f(contractId);
    ui::execDialog(f);
}

// ---------------------------------------------------------------- the obligations of a contract

TfrmRentTaxF::TfrmRentTaxF(int contractId, QWidget* parent)
    : QDialog(parent), contractId_(contractId), tr_(Datam->db, fb::Isolation::ReadCommittedNoWait) {
    // tr_ is only constructed here; Reload starts and commits it each time it reads.
    setWindowTitle(QStringLiteral("Допълнителни финансови задължения по договор"));
    const RegisterToolBar tools = MakeRegisterToolBar(
        this,
        {C::Exit,
         {C::New, QStringLiteral("Добави"), QStringLiteral("Нов вид финансово задължение по договор")},
         {C::Edit, QStringLiteral("Редакция"),
          QStringLiteral("Редакция на финансово задължение към договор")},
         {C::Delete, QStringLiteral("Премахни"), QStringLiteral("Премахни финансово задължение по договор")},
         {C::Print, QStringLiteral("Печат"), QStringLiteral("Печат на финансови задължения")}});
    actNew = tools.actNew;
    actEdit = tools.actEdit;
    actDelete = tools.actDelete;
    actPrint = tools.actPrint;
    actExit = tools.actExit;

    auto* head = new QHBoxLayout;
    SetPanelMargins(head);
    edNDog = ReadOnly(this, QStringLiteral("000000000000000"));
    edDateOk = ReadOnly(this, QStringLiteral("00.00.0000"));
    edDateDo = ReadOnly(this, QStringLiteral("00.00.0000"));
    head->addWidget(new QLabel(QStringLiteral("Дог. N:"), this));
    head->addWidget(edNDog);
    head->addWidget(new QLabel(QStringLiteral("От дата:"), this));
    head->addWidget(edDateOk);
    head->addWidget(new QLabel(QStringLiteral("До дата:"), this));
    head->addWidget(edDateDo);
    head->addStretch(1);
    auto* note = new QLabel(QStringLiteral("Използвайте десен клик с мишката в полета за вид финансово "
                                           "задължение и счетоводни данни за задължението за допълнителна "
                                           "функционалност"),
                            this);
    note->setWordWrap(true);
    QFont bold = note->font();
    bold.setBold(true);
    note->setFont(bold);
    note->setContentsMargins(kPanelMargin, 0, kPanelMargin, 0);

    gridTaxes = new grid::GridView(this);
    const QIcon valid = style()->standardIcon(QStyle::SP_DialogApplyButton);
    const QIcon invalid = style()->standardIcon(QStyle::SP_DialogCancelButton);
    // The validity column shows the apply icon only when RISVALID is exactly 1 and the cancel icon
    // for null or any other value; iconText makes the same choice as text.
    grid::GridColumn validColumn{QStringLiteral("RISVALID"), QString(), {}, 24};
    validColumn.icon = [valid, invalid](const QVariant& v) {
        return !v.isNull() && v.toInt() == 1 ? valid : invalid;
    };
    validColumn.iconText = [](const QVariant& v) {
        return !v.isNull() && v.toInt() == 1 ? QStringLiteral("Да") : QStringLiteral("Не");
    };
    gridTaxes->setColumns({validColumn,
                           {QStringLiteral("RVIDNAME"), QStringLiteral("Вид финансово задължение"), {}, 260},
                           {QStringLiteral("RCUSTNAME"), QStringLiteral("Задължено лице"), {}, 200},
                           {QStringLiteral("RR_SD"), QStringLiteral("Остатък"), kAmount},
                           {QStringLiteral("RL_SD"), QStringLiteral("Остатък лихви"), kAmount}});
    // RID is the key column that currentId and the findKey call in Reload read.
    SetupRegisterGrid(gridTaxes, QStringLiteral("RID"));
    // Reached through the grid's right click, as the note above tells the user.
    actOpening =
        new QAction(QStringLiteral("Начално салдо, Въвеждане на финансови задължения чрез документи"), this);
    gridTaxes->addAction(actOpening);

    QGroupBox* boxR =
        PartidaBox(this, QStringLiteral("Партида на задължението"), gridPartR, lbAnsR, lbParR, lbNameR);
    QGroupBox* boxL =
        PartidaBox(this, QStringLiteral("Партида за лихви"), gridPartL, lbAnsL, lbParL, lbNameL);
    // Attached only to the receivable partida's grid, since PaymentsClick works from that partida.
    actPayments = new QAction(QStringLiteral("Информация за дължими и платени суми "), this);
    gridPartR->addAction(actPayments);

    // The dues of the twelve months against the kind's due dates.
    auto* dues = new QGroupBox(this);
    auto* dl = new QGridLayout(dues);
    // The heading's two levels over the month and its due.
    dl->addWidget(new QLabel(QStringLiteral("Месец"), dues), 0, 0);
    dl->addWidget(new QLabel(QStringLiteral("Задължениe"), dues), 0, 1);
    dl->addWidget(new QLabel(QStringLiteral("Падеж на"), dues), 0, 2);
    // Each month row has an editable due named d1 to d12 and a read-only due date that cannot take
    // focus; every change to a due sums the total again.
    for (int m = 0; m < 12; ++m) {
        dl->addWidget(new QLabel(QString::number(m + 1), dues), m + 1, 0);
        auto* box = new QDoubleSpinBox(dues);
        box->setObjectName(QStringLiteral("d%1").arg(m + 1));
        // Negative dues are allowed.
        box->setRange(-999999999, 999999999);
        box->setDecimals(2);
        box->setGroupSeparatorShown(false);
        box->setMinimumWidth(110);
        edD[size_t(m)] = box;
        dl->addWidget(box, m + 1, 1);
        edDate[size_t(m)] = ReadOnly(dues, QStringLiteral("00.00.0000"));
        edDate[size_t(m)]->setFocusPolicy(Qt::NoFocus);
        dl->addWidget(edDate[size_t(m)], m + 1, 2);
        connect(box, &QDoubleSpinBox::valueChanged, this, &TfrmRentTaxF::ShowTotal);
    }
    edYear = ReadOnly(dues, QStringLiteral("0000 г."));
    edTotal = ReadOnly(dues, QStringLiteral("999999999.99"));
    edYearSuma = ReadOnly(dues, QStringLiteral("999999999.99"));
    for (QLineEdit* e : {edYear, edTotal, edYearSuma}) e->setFocusPolicy(Qt::NoFocus);
    dl->addWidget(new QLabel(QStringLiteral("Год."), dues), 13, 0);
    dl->addWidget(edYear, 13, 1);
    dl->addWidget(new QLabel(QStringLiteral("Общо:"), dues), 14, 0);
    dl->addWidget(edTotal, 14, 1);
    dl->addWidget(new QLabel(QStringLiteral("Год. такса"), dues), 15, 0);
    dl->addWidget(edYearSuma, 15, 1);
    btnSave = new QPushButton(QStringLiteral("Запис"), dues);
    btnStorno = new QPushButton(QStringLiteral("Сторнирай задължение"), dues);
    for (QPushButton* b : {btnSave, btnStorno}) b->setAutoDefault(true);
    dl->addWidget(btnSave, 16, 0, 1, 3);
    dl->addWidget(btnStorno, 17, 0, 1, 3);
    dl->setRowStretch(18, 1);

    auto* left = new QVBoxLayout;
    left->addWidget(gridTaxes, 2);
    left->addWidget(boxR, 1);
    left->addWidget(boxL, 1);
    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(kPanelMargin, 0, kPanelMargin, kPanelMargin);
    middle->addLayout(left, 1);
    middle->addWidget(dues);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tools.bar);
    layout->addLayout(head);
    layout->addWidget(note);
    layout->addLayout(middle, 1);
    resize(1100, 680);

    // Every change of the current row refills the partida views, dues, dates and yearly fee.
    connect(gridTaxes, &grid::GridView::currentRowChanged, this, &TfrmRentTaxF::RowChanged);
    // A new obligation opens with id 0 for the contract's tenant; since the new id is not known
    // here, Reload keeps the row that was current before.
    connect(actNew, &QAction::triggered, this, [this] {
        ShowRentTaxEdit(contractId_, 1, 0, tenantId_);
        Reload(currentId());
    });
    connect(actEdit, &QAction::triggered, this, &TfrmRentTaxF::EditClick);
    connect(actDelete, &QAction::triggered, this, &TfrmRentTaxF::RemoveClick);
    connect(actPrint, &QAction::triggered, this, [this] { ShowRentTaxSummary(contractId_); });
    connect(actOpening, &QAction::triggered, this, &TfrmRentTaxF::OpeningClick);
    connect(actPayments, &QAction::triggered, this, &TfrmRentTaxF::PaymentsClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmRentTaxF::SaveClick);
    connect(btnStorno, &QPushButton::clicked, this, &TfrmRentTaxF::StornoClick);
}

// Returns 0 when no row is current or its RID is null, and every action treats 0 as nothing to act
// on.
int TfrmRentTaxF::currentId() const {
    const int row = gridTaxes->currentRow();
    const QVariant id = row < 0 ? QVariant() : gridTaxes->rows().value(row, QStringLiteral("RID"));
    return id.isNull() ? 0 : id.toInt();
}

void TfrmRentTaxF::Reload(int keepId) {
    // tr_ may still be open from an earlier read, so it is committed and started fresh before the
    // rows are read.
    tr_.commitIfActive();
    tr_.start();
    renttax::ReadObligations(tr_, contractId_, gridTaxes->rows());
    const renttax::Contract c = renttax::ReadContract(tr_, contractId_);
    tr_.commit();
    // The tenant read here is the person that actNew and EditClick pass to the edit window.
    tenantId_ = c.custId;
    edNDog->setText(c.nDog.trimmed());
    edDateOk->setText(c.dateOk.isValid() ? c.dateOk.toString(QStringLiteral("dd.MM.yyyy")) : QString());
    edDateDo->setText(c.dateDo.isValid() ? c.dateDo.toString(QStringLiteral("dd.MM.yyyy")) : QString());
    edYear->setText(QStringLiteral("%1 г.").arg(WorkYear));
    // An id of 0, as RemoveClick passes, or an id that is no longer listed leaves the current row
    // as the load left it.
    if (keepId != 0) {
        const int row = gridTaxes->rows().findKey(keepId);
        if (row >= 0)
            gridTaxes->setCurrentRow(row);
    }
    // Called by hand because the row index may stay the same while the data behind it changed, and
    // the panels must follow the new data.
    RowChanged(gridTaxes->currentRow());
    gridTaxes->setFocus();
}

void TfrmRentTaxF::RowChanged(int row) {
    const grid::RowModel& m = gridTaxes->rows();
    auto value = [&](const QString& field) { return row < 0 ? QVariant() : m.value(row, field); };
    // Remembers whether a receivable partida exists; PaymentsClick refuses to run without one.
    receivableOpen_ = LoadPartida(gridPartR, value(QStringLiteral("RPARTIDR")), lbAnsR, lbParR, lbNameR);
    LoadPartida(gridPartL, value(QStringLiteral("RPARTIDL")), lbAnsL, lbParL, lbNameL);
    for (int i = 0; i < 12; ++i) {
        // Signals are blocked so setting the twelve values does not sum the total twelve times;
        // ShowTotal runs once at the end. With no current row every value reads as 0.
        QSignalBlocker block(edD[size_t(i)]);
        edD[size_t(i)]->setValue(Round2(value(QStringLiteral("RD%1").arg(i + 1)).toDouble()));
    }
    renttax::DueDates dates;
    // Due dates are read only for a current row, by its kind, in a short transaction of their own.
    if (row >= 0) {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        dates = renttax::ReadDueDates(tr, value(QStringLiteral("RVIDTAX")).toInt());
        tr.commit();
    }
    for (int i = 0; i < 12; ++i)
        edDate[size_t(i)]->setText(
            dates[size_t(i)].isValid() ? dates[size_t(i)].toString(QStringLiteral("dd.MM.yyyy")) : QString());
    const QVariant yearSuma = value(QStringLiteral("RYEARSUMA"));
    // A null RYEARSUMA shows a blank field rather than 0.
    edYearSuma->setText(yearSuma.isNull() ? QString() : FormatSum(yearSuma.toDouble()));
    ShowTotal();
}

// Sums the twelve boxes as shown, then rounds to cents; for example 10.10 plus 20.20 shows 30.30.
void TfrmRentTaxF::ShowTotal() {
    double sum = 0;
    for (QDoubleSpinBox* b : edD) sum += b->value();
    edTotal->setText(FormatSum(Round2(sum)));
}

void TfrmRentTaxF::EditClick() {
    const int id = currentId();
    if (id == 0)
        return;
    ShowRentTaxEdit(contractId_, 1, id, tenantId_);
    Reload(id);
}

// Saves the twelve dues as they are in the boxes; the rows are read again only when the save
// reports success.
void TfrmRentTaxF::SaveClick() {
    const int id = currentId();
    if (id == 0)
        return;
    renttax::Months dues{};
    for (int m = 0; m < 12; ++m) dues[size_t(m)] = edD[size_t(m)]->value();
    if (renttax::SaveDuesInteractive(id, dues))
        Reload(id);
}

void TfrmRentTaxF::RemoveClick() {
    const int id = currentId();
    if (id == 0)
        return;
    if (renttax::RemoveObligationInteractive(id))
        Reload();
}

void TfrmRentTaxF::StornoClick() {
    const int id = currentId();
    if (id == 0)
        return;
    // The wait animation spans both the storno window and the reload after it.
    ShowWaitAnimation();
    ShowRentTaxStorno(id);
    Reload(id);
    HideWaitAnimation();
}

void TfrmRentTaxF::OpeningClick() {
    const int id = currentId();
    if (id == 0)
        return;
    ShowTaxOpeningBalances(id);
    Reload(id);
}

void TfrmRentTaxF::PaymentsClick() {
    const int id = currentId();
    // Payments are offered only for a current obligation whose receivable partida exists and has
    // at least one row with a non-null balance in its first row.
    if (id == 0 || !receivableOpen_ || gridPartR->rows().rowCount() == 0 ||
        gridPartR->rows().value(0, QStringLiteral("RNSALDO")).isNull())
        return;
    QDate from, to;
    int condition = 0;
    // The user picks a period and which condition to show; cancelling stops here.
    if (!PickDueOrPaidPeriod(from, to, condition))
        return;
    ShowWaitAnimation();
    ShowTaxPayments(id, condition, from, to);
    HideWaitAnimation();
}

void TfrmRentTaxF::done(int result) {
    // Any read that tr_ still holds is committed before the window closes.
    tr_.commitIfActive();
    QDialog::done(result);
}

// ---------------------------------------------------------------- the summary

TfrmTaxbyDogRentF::TfrmTaxbyDogRentF(int contractId, QWidget* parent)
    : QDialog(parent), contractId_(contractId) {
    // The obligations are read once, here; nothing refreshes them while the window is open.
    setWindowTitle(QStringLiteral("Допълнителни финансови задължения по договор"));
    const QString money = QStringLiteral("##0.00 лв.");
    grid = new grid::GridView(this);
    // Builds a money column whose footer shows its sum.
    auto sum = [&money](const char* field, const char* title) {
        grid::GridColumn c{QString::fromLatin1(field), QString::fromUtf8(title), money};
        c.footerSum = true;
        return c;
    };
    grid->setColumns(
        {{QStringLiteral("RVIDNAME"), QStringLiteral("Допълнително финансово задължение"), {}, 260},
         sum("RR_DT", "Дължими"),
         sum("RR_KT", "Платени"),
         sum("RR_SD", "Остатък"),
         sum("RL_DT", "Дължими лихви"),
         sum("RL_KT", "Платени лихви"),
         sum("RL_SD", "Остатък лихви"),
         sum("RRL_SD", "Общ остатък")});
    SetupRegisterGrid(grid, QStringLiteral("RID"));
    memoFilter = new QPlainTextEdit(this);
    memoFilter->setMaximumHeight(48);
    // The filter text starts empty and is used only as the printout's second line.
    memoFilter->setPlainText(QString());
    auto* status = new QHBoxLayout;
    SetPanelMargins(status);
    btnTotals = new QPushButton(QStringLiteral("Суми"), this);
    btnTotals->setCheckable(true);
    btnPrint = new QPushButton(QStringLiteral("Печат"), this);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    for (QPushButton* b : {btnTotals, btnPrint, btnExit}) b->setAutoDefault(true);
    status->addWidget(btnTotals);
    status->addWidget(btnPrint);
    status->addStretch(1);
    status->addWidget(btnExit);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(memoFilter);
    layout->addWidget(grid, 1);
    layout->addLayout(status);
    resize(1100, 480);

    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    renttax::ReadObligations(tr, contractId_, grid->rows());
    tr.commit();
    // The footer starts hidden to match the unchecked "Суми" button, which then shows and hides
    // it.
    grid->setFooterVisible(false);
    connect(btnTotals, &QPushButton::toggled, grid, &grid::GridView::setFooterVisible);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmTaxbyDogRentF::PrintClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    grid->setFocus();
}

void TfrmTaxbyDogRentF::PrintClick() {
    // Prints the grid fitted to the page width, with the filter text under the title.
    grid::PrintOptions o;
    o.title = QStringLiteral("Допълнителни финансови задължения по договор");
    o.secondLine = QStringLiteral("Филтър: ") + memoFilter->toPlainText().trimmed();
    o.fitToPageWidth = true;
    o.margins = QMarginsF(2, 2, 2, 2);
    grid->print(o);
}
