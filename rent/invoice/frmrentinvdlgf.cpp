/*
 * Holds two steps of monthly rent invoicing. The first dialog lists the relation kinds from Vidna
 * with check boxes and a month and year. "Добре" validates the choice through
 * rentinv::CheckRentInvoiceKinds and hands back a kinds text and an invoice date. The creation
 * window builds a rentinv::TRentInvoiceCreation from those and loads its contracts when it opens.
 * "Создай фактури" first collects the invoice rows, shows them, and then creates the invoices.
 * Each database step runs in its own short read-committed transaction.
 */
#include "rent/invoice/frmrentinvdlgf.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/viewers/textviewer.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"

// Both outputs are cleared first, so every exit other than acceptance leaves an empty text and a
// null date.
void AskRentInvoiceKindsDialog(QString& kinds, QDate& date) {
    kinds.clear();
    date = QDate();
    TfrmRentInvDlgF f;
    if (ui::execDialog(f) != QDialog::Accepted)
        return;
    kinds = f.kinds();
    date = f.date();
}

void ShowRentInvoiceCreationWindow(const QString& kinds, const QDate& date) {
    TfrmRentInvCreF f(kinds, date);
    ui::execDialog(f);
}

// ---------------------------------------------------------------- the dialog

TfrmRentInvDlgF::TfrmRentInvDlgF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Избор на видове договори за фактуриране"));
    auto* top = new QVBoxLayout(this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    SetReadOnlyLook(Memo1);
    Memo1->setPlainText(QStringLiteral(
        "Можете да маркирате само тези видове договори за наемни отношения , по които смятате да \n"
        "издавате фактури. В последствие по подобен начин можете да избирате останалите договори.\n"
        "Създавайки веднъж фактури за договорно отношение към определен месец нямате възможност да ги \n"
        "създавате отново.Тази процедура се извършва в последния календарен ден на месеца след всички \n"
        "извършени месечни приключвания. Създават се фактури само за неплатени месечни наеми."));
    // The note keeps its five lines: the window is as wide as its longest line.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height is five lines plus 16 pixels of frame. For example, a line spacing of 16 gives 96
    // pixels.
    Memo1->setFixedHeight(Memo1->fontMetrics().lineSpacing() * 5 + 16);
    int widest = 0;
    for (const QString& line : Memo1->toPlainText().split(QLatin1Char('\n')))
        widest = std::max(widest, Memo1->fontMetrics().horizontalAdvance(line));
    // The widest of the five lines plus 24 pixels sets the minimum width, and through the layout
    // the window's width.
    Memo1->setMinimumWidth(widest + 24);
    top->addWidget(Memo1);

    auto* monthBox =
        new QGroupBox(QStringLiteral("Избор на приключен реално месец за наемните отношения"), this);
    auto* monthRow = new QHBoxLayout(monthBox);
    cbMonth = new QComboBox(monthBox);
    // Index 0 is the placeholder, so each index equals its month number from 1 to 12. month()
    // returns 0 while no month is chosen.
    cbMonth->addItems({QStringLiteral("<неизбран месец>"), QStringLiteral("Януари"),
                       QStringLiteral("Февруари"), QStringLiteral("Март"), QStringLiteral("Април"),
                       QStringLiteral("Май"), QStringLiteral("Юни"), QStringLiteral("Юли"),
                       QStringLiteral("Август"), QStringLiteral("Септември"), QStringLiteral("Октомври"),
                       QStringLiteral("Ноември"), QStringLiteral("Декември")});
    seYear = new QSpinBox(monthBox);
    // A WorkYear outside 1990 to 2100 is clamped into this range by the spin box.
    seYear->setRange(1990, 2100);
    monthRow->addWidget(cbMonth, 1);
    monthRow->addWidget(seYear);
    top->addWidget(monthBox);

    lvKinds = new QTableWidget(this);
    lvKinds->setColumnCount(2);
    lvKinds->setHorizontalHeaderLabels(
        {QStringLiteral("N:"), QStringLiteral("Вид наемно или приравнено отношение")});
    lvKinds->horizontalHeader()->setStretchLastSection(true);
    lvKinds->verticalHeader()->hide();
    lvKinds->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvKinds->setEditTriggers(QAbstractItemView::NoEditTriggers);
    top->addWidget(lvKinds, 1);
    cb1 = new QCheckBox(QStringLiteral("Маркирай всички"), this);
    top->addWidget(cb1);

    auto* row = new QHBoxLayout;
    BitBtn3 = new QPushButton(QStringLiteral("Информация"), this);
    BitBtn1 = new QPushButton(QStringLiteral("Добре"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Изход"), this);
    BitBtn1->setDefault(true);
    row->addWidget(BitBtn3);
    row->addStretch(1);
    row->addWidget(BitBtn1);
    row->addWidget(BitBtn2);
    top->addLayout(row);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmRentInvDlgF::OkClick);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn3, &QPushButton::clicked, this, &TfrmRentInvDlgF::InfoClick);
    connect(cb1, &QCheckBox::clicked, this, &TfrmRentInvDlgF::MarkAllClick);

    // The lists read what is committed now.
    Datam->Transaction.commitIfActive();
    // The current month is preselected. Its number from 1 to 12 is the matching combo index.
    cbMonth->setCurrentIndex(sys::today().month());
    seYear->setValue(WorkYear);
    // The server date is read once at open and passed to every later check on "Добре".
    serverDate_ = Datam->ServerDate();
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    {
        fb::Query q(tr, QStringLiteral("Select CODE, NAME from Vidna where code>0 order by CODE"));
        q.exec();
        while (q.next()) {
            const int r = lvKinds->rowCount();
            lvKinds->insertRow(r);
            // A null code is shown as "?". Its stored value is the toInt() of a null variant,
            // which is 0.
            auto* code =
                new QTableWidgetItem(q.value(0).isNull() ? QStringLiteral("?") : q.value(0).toString());
            // Only column 0 is checkable. Ticked() reads its check state and its UserRole code.
            code->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            code->setCheckState(Qt::Unchecked);
            code->setData(Qt::UserRole, q.value(0).toInt());
            lvKinds->setItem(r, 0, code);
            lvKinds->setItem(r, 1, new QTableWidgetItem(q.value(1).toString().trimmed()));
        }
    }
    tr.commit();
    lvKinds->resizeColumnToContents(0);
    resize(sizeHint().width(), 480);
}

int TfrmRentInvDlgF::month() const {
    return cbMonth->currentIndex();
}

// Codes come back in table order, which is ascending CODE. With nothing ticked the vector is empty
// and is still passed to the check.
std::vector<int> TfrmRentInvDlgF::Ticked() const {
    std::vector<int> out;
    for (int r = 0; r < lvKinds->rowCount(); ++r)
        if (lvKinds->item(r, 0)->checkState() == Qt::Checked)
            out.push_back(lvKinds->item(r, 0)->data(Qt::UserRole).toInt());
    return out;
}

// Every row is set to the box's state. Later single ticks do not update the box or its label.
void TfrmRentInvDlgF::MarkAllClick(bool on) {
    for (int r = 0; r < lvKinds->rowCount(); ++r)
        lvKinds->item(r, 0)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    cb1->setText(on ? QStringLiteral("Отмаркирай всички") : QStringLiteral("Маркирай всички"));
}

void TfrmRentInvDlgF::OkClick() {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    // A month of 0 (the placeholder) is passed on as it is. The check decides on every case,
    // including an empty selection.
    const rentinv::TKindsAnswer a =
        rentinv::CheckRentInvoiceKinds(tr, Ticked(), month(), seYear->value(), serverDate_, CurUserId);
    tr.commit();
    switch (a.kind) {
        // On Nothing the dialog stays open with no message from here.
        case rentinv::TKindsAnswer::Kind::Nothing:
            return;
        case rentinv::TKindsAnswer::Kind::Warning:
            ShowWarning(a.text);
            return;
        // The already-invoiced list is shown and the dialog is rejected, so the caller gets an
        // empty text and a null date.
        case rentinv::TKindsAnswer::Kind::Already: {
            QStringList lines = a.text.split(QLatin1Char('\n'));
            ShowTextViewer(lines, rentinv::kAlreadyCaption, true, false);
            reject();
            return;
        }
        case rentinv::TKindsAnswer::Kind::Ok:
            // Only this branch fills kinds_ and date_, which AskRentInvoiceKindsDialog reads after
            // acceptance.
            kinds_ = a.kinds;
            date_ = a.date;
            accept();
            return;
    }
}

void TfrmRentInvDlgF::InfoClick() {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    // The year comes from WorkYear, not from seYear. An empty text opens no viewer.
    const QString text = rentinv::RentInvoiceInfoText(tr, month(), WorkYear);
    tr.commit();
    if (text.isEmpty())
        return;
    QStringList lines = text.split(QLatin1Char('\n'));
    ShowTextViewer(lines, rentinv::kInfoCaption, true, false);
}

// ---------------------------------------------------------------- the creation window

namespace {

// The order of these names must match the order of values built in ShowRows. DOGRENT_ID is the
// grid's key and has no visible column.
const QStringList kFields = {
    QStringLiteral("DOGRENT_ID"), QStringLiteral("N_DOG"),        QStringLiteral("DATE_OK"),
    QStringLiteral("NDEBIT"),     QStringLiteral("NKREDIT"),      QStringLiteral("NSALDO"),
    QStringLiteral("DATE_O"),     QStringLiteral("AMAUNT_ITEMS"), QStringLiteral("OSN")};

}  // namespace

TfrmRentInvCreF::TfrmRentInvCreF(const QString& kinds, const QDate& date, QWidget* parent)
    : QDialog(parent), kinds_(kinds), date_(date) {
    setWindowTitle(QStringLiteral("Създаване на месечни фактури по наемни отношения"));
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolButton3 = ToolBar1->addAction(QStringLiteral("Създай фактури"));
    ToolButton1 = ToolBar1->addAction(QStringLiteral("Изход"));
    top->addWidget(ToolBar1);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    top->addWidget(ProgressBar1);
    DBGridEh1 = new grid::GridView(this);
    DBGridEh1->setColumns(
        {{QStringLiteral("N_DOG"), QStringLiteral("Дог.")},
         {QStringLiteral("DATE_OK"), QStringLiteral("От дата"), QStringLiteral("dd.MM.yyyy")},
         {QStringLiteral("NDEBIT"), QStringLiteral("ДТ"), QStringLiteral("#,##0.00")},
         {QStringLiteral("NKREDIT"), QStringLiteral("КТ"), QStringLiteral("#,##0.00")},
         {QStringLiteral("NSALDO"), QStringLiteral("Салдо"), QStringLiteral("#,##0.00")},
         {QStringLiteral("DATE_O"), QStringLiteral("Мес.прикл."), QStringLiteral("dd.MM.yyyy")},
         {QStringLiteral("AMAUNT_ITEMS"), QStringLiteral("Мес.сума"), QStringLiteral("#,##0.00")},
         {QStringLiteral("OSN"), QStringLiteral("Основание")}});
    DBGridEh1->rows().setKeyField(QStringLiteral("DOGRENT_ID"));
    top->addWidget(DBGridEh1, 1);
    connect(ToolButton3, &QAction::triggered, this, &TfrmRentInvCreF::CreateClick);
    connect(ToolButton1, &QAction::triggered, this, &QDialog::reject);
    resize(900, 520);

    // A RuleError from construction or from loading is only shown. run_ may then stay null or
    // contracts_ empty, and CreateClick checks for both.
    try {
        run_ = std::make_unique<rentinv::TRentInvoiceCreation>(kinds_, date_);
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        contracts_ = run_->LoadContracts(tr);
        tr.commit();
    } catch (const RuleError& e) {
        ShowWarning(e.message());
    }
}

TfrmRentInvCreF::~TfrmRentInvCreF() = default;

// A null run_ yields an empty grid rather than a failure.
void TfrmRentInvCreF::ShowRows() {
    std::vector<QVariantList> data;
    if (run_)
        for (const auto& r : run_->rows())
            data.push_back({r.dogrentId, r.nDog, r.dateOk, r.nDebit, r.nKredit, r.nSaldo, r.dateO,
                            r.amountItems, r.osn});
    DBGridEh1->rows().setRows(kFields, std::move(data));
}

void TfrmRentInvCreF::Step() {
    // The bar runs to 100 and starts again; the window repaints every few contracts.
    ProgressBar1->setValue(ProgressBar1->value() >= 100 ? 0 : ProgressBar1->value() + 1);
    // Every 20th step repaints but excludes user input, so clicks cannot re-enter CreateClick
    // during a run.
    if (++steps_ % 20 == 0)
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmRentInvCreF::CreateClick() {
    // A setting of 0 blocks creation before anything is read.
    if (InstitutionConfig.rIsDdsInMend == 0) {
        ShowWarning(rentinv::kNotEnabled);
        return;
    }
    if (!run_ || contracts_.empty()) {
        ShowWarning(rentinv::kNoContracts);
        return;
    }
    {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        // Collecting runs and commits in its own transaction before Create starts.
        run_->Collect(tr, contracts_, [this] { Step(); });
        tr.commit();
    }
    ProgressBar1->setValue(0);
    ShowRows();
    DBGridEh1->setFocus();
    // With no rows, contracts_ is kept, so the button can be pressed again.
    if (run_->rows().empty()) {
        ShowInfo(rentinv::kNothingToCreate);
        return;
    }
    // The document date comes from the server, while the month passed to Create comes from the
    // local clock.
    const QDate documentDate = Datam->ServerDate();
    bool marked = false;
    try {
        run_->Create(documentDate, sys::today().month(), [this] { Step(); });
        marked = true;
    } catch (const rentinv::TNumberingStopped&) {
    } catch (const rentinv::TCloseIncomplete& e) {
        ShowWarning(e.text);
    } catch (const rentinv::TMarkFailed& e) {
        ShowError(rentinv::kMarkFailed + QStringLiteral("\n") + e.text);
    } catch (const RuleError& e) {
        ShowError(rentinv::kVatFailed + QStringLiteral("\n") + e.message());
    } catch (const fb::Error& e) {
        ShowError(rentinv::kVatFailed + QStringLiteral("\n") + e.message());
    }
    ProgressBar1->setValue(0);
    // The grid is refreshed after Create on every outcome, so it shows the state left by a partial
    // run too.
    ShowRows();
    if (!marked)
        return;  // a further press bills what is left; what was billed is passed over
    // A finished run leaves nothing to press again for.
    contracts_.clear();
    ShowInfo(rentinv::kCreated);
}
