/*
 * Builds and drives the shared certification window: filters, the invoice grid with its context
 * commands, payment kind, document date, totals and buttons. Every filter change rereads the list
 * through the derived window's ReadList and resets the certification token. A tick is toggled by
 * clicking the first column or pressing Space. The post button runs PrepareCertification (checks,
 * confirmation, accounts dialog) under the token's press scope, posts in one write transaction,
 * and settles a lost connection by looking up the token. It then rereads the list and opens the
 * cash order for the person CashOrderPerson gives. Reversals go through PostInvoiceReversal with a
 * token of their own, kept for one invoice until its posting is known.
 */
#include "rent/invoice/invprocertbody.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/data/globalrecords.h"
#include "foundation/viewers/frmrecording.h"
#include "foundation/widgets/registerwidgets.h"
#include "ledger/postingrun.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/writeretry.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "rent/invoice/frminvprnpkof.h"
#include "rent/invoice/frminvprodtf.h"
#include "rent/invoice/invprortf.h"

namespace invpro {

namespace {

QDateEdit* DateBox(QWidget* parent) {
    auto* e = new QDateEdit(parent);
    // Dates are taken only when typed whole, shown as dd.MM.yyyy, with a calendar popup.
    TakeDatesTypedWhole(e);
    e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    e->setCalendarPopup(true);
    return e;
}

const QString kDateFormat = QStringLiteral("dd.MM.yyyy");
// The order must match the QVariantList built in ShowRows. The grid shows the first seven fields;
// ID is carried without a column.
const QStringList kFields = {QStringLiteral("SEL"),          QStringLiteral("ISPAID"),
                             QStringLiteral("INVNUM"),       QStringLiteral("INVDATE"),
                             QStringLiteral("ISVALID"),      QStringLiteral("OSN"),
                             QStringLiteral("AMAUNT_ITEMS"), QStringLiteral("ID")};

QString Money(double x) {
    // Two decimals and no thousands separator: 1234.5 becomes "1234.50".
    return QString::number(x, 'f', 2);
}

// The answer did not come back: the document may have been written all the same. Written, it is
// taken as posted; unknown, the failure says so.
void ResolveLost(const QString& token, std::optional<ledger::PostedDocument>& posted, QString& error) {
    std::optional<ledger::StoredDocument> stored;
    // Written: the stored document becomes the result and the error is cleared, so the press
    // counts as a success. Unknown: the error is replaced by the standard unknown-outcome text.
    // NotWritten: the failure text already set is kept.
    switch (ledger::ResolveLostPosting(token, &stored)) {
        case ledger::PostingOutcome::Written:
            posted = stored->doc;
            error.clear();
            break;
        case ledger::PostingOutcome::Unknown:
            error = ledger::kOutcomeUnknownText;
            break;
        case ledger::PostingOutcome::NotWritten:
            break;
    }
}

}  // namespace

void TCertificationBody::BuildCertificationBody(QDialog* w, QVBoxLayout* top) {
    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("Условие"), w));
    ComboBox1 = new QComboBox(w);
    // The item order is the TState order (0 Unpaid, 1 Paid, 2 All); LoadCertificationList casts
    // the index directly.
    ComboBox1->addItems({QStringLiteral("Неплатени фактури"), QStringLiteral("Платени фактури"),
                         QStringLiteral("Неплатени и платени")});
    filters->addWidget(ComboBox1);
    cb1 = new QCheckBox(QStringLiteral("Хронология на издаване"), w);
    filters->addWidget(cb1);
    filters->addWidget(new QLabel(QStringLiteral("Издадени от"), w));
    d1 = DateBox(w);
    d1->setDate(sys::today());
    filters->addWidget(d1);
    filters->addWidget(new QLabel(QStringLiteral("Издадени до"), w));
    d2 = DateBox(w);
    d2->setDate(sys::today());
    filters->addWidget(d2);
    filters->addStretch(1);
    top->addLayout(filters);

    DBGridEh1 = new grid::GridView(w);
    // Seven visible columns, one for each of the first seven entries of kFields.
    std::vector<grid::GridColumn> cols(7);
    cols[0] = {QStringLiteral("SEL"), QStringLiteral("[избор]")};
    cols[0].text = [](const QVariant& v) { return v.toBool() ? QStringLiteral("X") : QString(); };
    cols[0].align = Qt::AlignCenter;
    cols[1] = {QStringLiteral("ISPAID"), QStringLiteral("Платена")};
    cols[1].text = [](const QVariant& v) {
        return v.toInt() == 1 ? QStringLiteral("ДА") : QStringLiteral("НЕ");
    };
    cols[1].color = Qt::red;
    cols[2] = {QStringLiteral("INVNUM"), QStringLiteral("Документ N:")};
    cols[3] = {QStringLiteral("INVDATE"), QStringLiteral("Издадена на"), QStringLiteral("dd.MM.yyyy")};
    cols[4] = {QStringLiteral("ISVALID"), QStringLiteral("[]")};
    cols[4].text = [](const QVariant& v) {
        return v.toInt() == 1 ? QStringLiteral("✓") : QStringLiteral("✗");
    };
    cols[4].align = Qt::AlignCenter;
    cols[5] = {QStringLiteral("OSN"), QStringLiteral("Основание")};
    cols[6] = {QStringLiteral("AMAUNT_ITEMS"), QStringLiteral("Сума за плащане"), QStringLiteral("#,##0.00")};
    DBGridEh1->setColumns(cols);
    DBGridEh1->setContextMenuPolicy(Qt::ActionsContextMenu);
    N1 = new QAction(QStringLiteral("Премахни неплатен документ"), w);
    N4 = new QAction(QStringLiteral("Анулирай неплатен документ"), w);
    N2 = new QAction(QStringLiteral("Сторнирай платен документ"), w);
    N6 = new QAction(QStringLiteral("Печат на документ"), w);
    N8 = new QAction(QStringLiteral("Изчисли неустойка"), w);
    for (QAction* a : {N1, N4, N2, N6, N8}) DBGridEh1->addAction(a);
    // Space on the grid is handled by w's eventFilter; when built through BuildBody, w is the
    // TCertificationWindow itself.
    DBGridEh1->installEventFilter(w);
    top->addWidget(DBGridEh1, 1);

    auto* kind = new QHBoxLayout;
    kind->addWidget(new QLabel(QStringLiteral("Вид документ:"), w));
    lbVidDoc = new QLabel(w);
    QFont bold = lbVidDoc->font();
    bold.setBold(true);
    lbVidDoc->setFont(bold);
    kind->addWidget(lbVidDoc, 1);
    top->addLayout(kind);

    auto* bottom = new QHBoxLayout;
    auto* pay = new QGroupBox(QStringLiteral("Начин на плащане"), w);
    auto* payLayout = new QVBoxLayout(pay);
    cbCashe = new QCheckBox(QStringLiteral("В брой"), pay);
    cbNoCashe = new QCheckBox(QStringLiteral("Платежно нареждане"), pay);
    payLayout->addWidget(cbCashe);
    payLayout->addWidget(cbNoCashe);
    bottom->addWidget(pay);
    auto* dates = new QFormLayout;
    edDate = DateBox(w);
    dates->addRow(QStringLiteral("Дата на документа"), edDate);
    edSum = new QLineEdit(w);
    edDds = new QLineEdit(w);
    edTotal = new QLineEdit(w);
    for (QLineEdit* e : {edSum, edDds, edTotal}) {
        SetReadOnlyLook(e);
        e->setAlignment(Qt::AlignRight);
    }
    dates->addRow(QStringLiteral("Сума"), edSum);
    dates->addRow(QStringLiteral("ДДС"), edDds);
    dates->addRow(QStringLiteral("Общо"), edTotal);
    bottom->addLayout(dates);
    auto* buttons = new QVBoxLayout;
    SpeedButton1 = new QPushButton(QStringLiteral("Сума"), w);
    BitBtn1 = new QPushButton(QStringLiteral("Осчетоводи плащането по маркираните фактури"), w);
    BitBtn2 = new QPushButton(QStringLiteral("Изход"), w);
    buttons->addWidget(SpeedButton1);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    bottom->addLayout(buttons);
    top->addLayout(bottom);

    // The two boxes act as a pair: checking one unchecks the other. Clicking the checked one
    // leaves both unchecked, which PrepareCertification refuses with kChoosePayment.
    QObject::connect(cbCashe, &QCheckBox::clicked, w, [this](bool on) {
        if (on)
            cbNoCashe->setChecked(false);
    });
    QObject::connect(cbNoCashe, &QCheckBox::clicked, w, [this](bool on) {
        if (on)
            cbCashe->setChecked(false);
    });
    QObject::connect(BitBtn2, &QPushButton::clicked, w, &QDialog::reject);
}

TCertificationWindow::TCertificationWindow(TCertificationTraits traits, QWidget* parent)
    : QDialog(parent), month_(sys::today().month()), traits_(traits) {}

void TCertificationWindow::BuildBody(QVBoxLayout* top) {
    BuildCertificationBody(this, top);
    SetPanelMargins(top);

    // Each filter change rereads the list, which also resets the certification token.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TCertificationWindow::LoadCertificationList);
    connect(cb1, &QCheckBox::toggled, this, [this](bool on) {
        d1->setEnabled(on);
        d2->setEnabled(on);
        LoadCertificationList();
    });
    connect(d1, &QDateEdit::dateChanged, this, &TCertificationWindow::LoadCertificationList);
    connect(d2, &QDateEdit::dateChanged, this, &TCertificationWindow::LoadCertificationList);
    connect(DBGridEh1, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == 0)
            ToggleRow(index.row());
    });
    connect(DBGridEh1, &grid::GridView::currentRowChanged, this, &TCertificationWindow::CurrentChanged);
    connect(SpeedButton1, &QPushButton::clicked, this, &TCertificationWindow::SumTickedInvoices);
    connect(BitBtn1, &QPushButton::clicked, this, &TCertificationWindow::CertifyClick);
    connect(N1, &QAction::triggered, this, &TCertificationWindow::N1Click);
    connect(N4, &QAction::triggered, this, [this] { N4Click(); });
    connect(N2, &QAction::triggered, this, &TCertificationWindow::N2Click);
    connect(N6, &QAction::triggered, this, [this] { PrintClick(); });
    connect(N8, &QAction::triggered, this, [this] { PenaltyClick(); });
    // Defaults: document date is the server date, the period boxes stay disabled until the period
    // check is ticked, and cash is chosen.
    edDate->setDate(Datam->ServerDate());
    d1->setEnabled(false);
    d2->setEnabled(false);
    cbCashe->setChecked(true);
}

void TCertificationWindow::LoadCertificationList() {
    TFilter f;
    // A negative index, for an empty combo, is treated as Unpaid.
    f.state = static_cast<TState>(ComboBox1->currentIndex() < 0 ? 0 : ComboBox1->currentIndex());
    f.period = cb1->isChecked();
    f.from = d1->date();
    f.to = d2->date();
    // Read in its own short no-wait transaction, committed straight away, so the list holds no
    // locks.
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    rows_ = ReadList(tr, f);
    tr.commit();
    // Every refill clears the ticks: a new choice is a new certification.
    token_.reset();
    ShowRows();
    if (!rows_.empty())
        DBGridEh1->setCurrentRow(int(rows_.size()) - 1);
    // With totalsKeptOnRead set and rows present, the totals fields keep what they showed;
    // otherwise they are recomputed from the rows just read.
    if (rows_.empty() || !traits_.totalsKeptOnRead)
        SumTickedInvoices();
    CurrentChanged(DBGridEh1->currentRow());
}

void TCertificationWindow::ShowRows() {
    std::vector<QVariantList> data;
    for (const auto& r : rows_)
        data.push_back({r.sel, r.isPaid, r.invNum, r.invDate, r.isValid, r.osn, r.items, r.id});
    // The current row is kept across the refill while it is still in range.
    const int current = DBGridEh1->currentRow();
    DBGridEh1->rows().setRows(kFields, std::move(data));
    if (current >= 0 && current < int(rows_.size()))
        DBGridEh1->setCurrentRow(current);
}

void TCertificationWindow::CurrentChanged(int row) {
    lbVidDoc->setText(row >= 0 && row < int(rows_.size()) ? rows_[size_t(row)].viddocName : QString());
    ShowCurrent(row);
}

void TCertificationWindow::ToggleRow(int row) {
    // An out-of-range row is ignored. Any change of ticks resets the token: a different set of
    // invoices is a different certification.
    if (row < 0 || row >= int(rows_.size()))
        return;
    ToggleTick(rows_[size_t(row)]);
    token_.reset();
    ShowRows();
}

bool TCertificationWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DBGridEh1 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        ToggleRow(DBGridEh1->currentRow());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TCertificationWindow::SumTickedInvoices() {
    const TTotals t = invpro::SumTickedInvoices(rows_);
    edSum->setText(Money(t.items));
    edDds->setText(Money(t.dds));
    edTotal->setText(Money(t.total));
}

bool TCertificationWindow::PrepareCertification(TCertification& c) {
    const int current = DBGridEh1->currentRow();
    // The derived window decides first. Its verdict on the current row matters because
    // CertificationBasis below reads rows_ at that index.
    if (!CertificationAllowed(current))
        return false;
    const QDate serverDate = Datam->ServerDate();
    SumTickedInvoices();
    const TTotals totals = invpro::SumTickedInvoices(rows_);
    // Nothing ticked, or ticked items below 0.01, ends here without a message; the totals have
    // just been refreshed on screen.
    if (totals.items < 0.01)
        return false;
    if (!ConfirmYesNo(QStringLiteral("Потвърдете осчетоводяването")))
        return false;
    if (!cbCashe->isChecked() && !cbNoCashe->isChecked()) {
        ShowWarning(kChoosePayment);
        return false;
    }
    // 0 means cash and 1 means bank transfer, as TCertification documents.
    const int paymentKind = cbCashe->isChecked() ? 0 : 1;
    const bool taxable = Taxable(totals);
    // A nonzero answer ends the certification. The chosen accounts are left in TDT, which is
    // checked and copied next.
    if (AskInvProAccounts(paymentKind, taxable ? 1 : 0, traits_.accountsKind,
                          CertificationBasis(rows_[size_t(current)])) != 0)
        return false;
    const QString refusal = AccountsRefusal(TDT, taxable);
    if (!refusal.isEmpty()) {
        ShowWarning(refusal);
        return false;
    }
    c.paymentKind = paymentKind;
    c.documentDate = edDate->date();
    c.serverDate = serverDate;
    c.month = month_;
    c.accounts = TDT;
    // The ticked rows are copied in list order, as they stand in the window.
    for (const auto& r : rows_)
        if (r.sel)
            c.ticked.push_back(r);
    return true;
}

void TCertificationWindow::CertifyClick() {
    // Every refusal of this press before the posting knows whether an earlier press of the same
    // certification may have written it.
    const ledger::PressScope press(token_.value());
    // c is filled only by a PrepareCertification that returns true; any earlier return leaves
    // nothing to post.
    TCertification c;
    if (!ledger::RunBeforePosting([&] { return PrepareCertification(c); }))
        return;
    // The token is fixed in c before posting. It is reset only after a successful post, so the
    // next certification gets a new identity.
    c.token = token_.take();

    std::optional<ledger::PostedDocument> posted;
    QString warning, error;
    ShowRecording();
    try {
        ledger::Poster poster(Datam->trWrite, ledger::PostingContext::Current());
        fb::RunWriteTransaction(Datam->trWrite, [&](int) { posted = PostCertification(poster, c); });
    } catch (const RuleError& e) {
        // A refusal (an account, an invoice paid or annulled meanwhile) says why by itself.
        posted.reset();
        warning = e.message();
    } catch (const fb::Error& e) {
        posted.reset();
        // A lost connection's own text would say again that nothing was written.
        error = e.isConnectionLost() ? kFailed : kFailed + e.message();
        if (e.isConnectionLost())
            ResolveLost(c.token, posted, error);
    }
    HideRecording();
    if (!warning.isEmpty() || !error.isEmpty()) {
        if (!warning.isEmpty())
            ShowWarning(warning);
        else
            ShowError(error);
        // What another desk did is shown: the list is read again (not while the server is gone).
        if ((!error.isEmpty() || RefusalChangesList(warning)) && error != ledger::kOutcomeUnknownText)
            LoadCertificationList();
        return;
    }
    token_.reset();
    LoadCertificationList();
    // The reference number is shown with today's date as the operation, along with the posting
    // month.
    const QString n = QString::number(posted->refNum);
    ShowWarning(kPosted.arg(n + QStringLiteral("/") + sys::today().toString(kDateFormat),
                            QString::number(month_), n));
    // The institution and the person for the cash order.
    FillInstitutionRecord();
    ClearCust();
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    {
        // The person comes from the derived window, read in a fresh transaction after the
        // posting's commit.
        const int custId = CashOrderPerson(tr);
        fb::Query q(tr, QStringLiteral("Select * from Cust_By_Id(:pCust_id)"));
        q.bind(QStringLiteral("pCust_id"), custId).exec();
        if (q.next()) {
            TCust.Rcust_Id = q.value(QStringLiteral("RCUST_ID")).toInt();
            TCust.RNAME = q.value(QStringLiteral("RNAME")).toString().trimmed() + QStringLiteral("  ") +
                          q.value(QStringLiteral("RVIDNAMEINI")).toString().trimmed();
            TCust.RNASMENAME = q.value(QStringLiteral("RNASMENAME")).toString();
            TCust.RAddr = q.value(QStringLiteral("RADDR")).toString();
            TCust.RMOL = q.value(QStringLiteral("RMOL")).toString();
            TCust.REGN = q.value(QStringLiteral("REGN")).toString();
            TCust.RBULSTAT = q.value(QStringLiteral("RBULSTAT")).toString();
            TCust.RVATN = q.value(QStringLiteral("RVATN")).toString();
        }
    }
    tr.commit();
    // The receiver lines of the cash order are filled from the MOL and the document date.
    TCust.Receiver[0] = TCust.RMOL;
    TCust.Receiver[1] = c.documentDate.toString(kDateFormat);
    TCust.Receiver[2] = TCust.RMOL;
    // The VAT flag is recomputed from the rows actually posted, with the same threshold the
    // posting used.
    ShowInvPrnPko(posted->orderId, Taxable(invpro::SumTickedInvoices(c.ticked)) ? 1 : 0, c.paymentKind,
                  QString(), 0);
}

std::optional<invprorev::TInvoiceRecord> TCertificationWindow::CurrentInvoice() {
    const int row = DBGridEh1->currentRow();
    if (row < 0 || row >= int(rows_.size()))
        return std::nullopt;
    // The invoice is read fresh by id, so commands act on the stored invoice, not on the list row.
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    std::optional<invprorev::TInvoiceRecord> inv = invprorev::ReadInvoice(tr, rows_[size_t(row)].id);
    tr.commit();
    // On nullopt the warning has been shown and the list reread; callers just return.
    if (!inv) {
        // Removed at another desk since the list was read.
        ShowWarning(kGone);
        LoadCertificationList();
    }
    return inv;
}

void TCertificationWindow::done(int result) {
    // Closing is refused while either the certification or the reversal may still have a document
    // that must not be left.
    if (!ledger::MayLeaveDocument(token_.value()) || !ledger::MayLeaveDocument(reversalToken_.value()))
        return;
    QDialog::done(result);
}

void TCertificationWindow::N1Click() {
    const std::optional<invprorev::TInvoiceRecord> inv = CurrentInvoice();
    if (!inv)
        return;
    const QString refusal = invprorev::RemovalRefusal(*inv, EmplRights);
    if (!refusal.isEmpty()) {
        ShowWarning(refusal);
        return;
    }
    if (!ConfirmYesNo(invprorev::kConfirmRemoval))
        return;
    try {
        // One transaction: a failed removal leaves the invoice as it was.
        fb::RunWriteTransaction(Datam->trWrite, [&](int) { invprorev::RemoveInvoice(Datam->trWrite, *inv); });
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        LoadCertificationList();
        return;
    } catch (const fb::Error& e) {
        ShowError(e.message());
        return;
    }
    // The row leaves the list; the totals stay as they were.
    const int id = inv->id();
    std::erase_if(rows_, [id](const TInvProRow& r) { return r.id == id; });
    ShowRows();
    CurrentChanged(DBGridEh1->currentRow());
}

void TCertificationWindow::N2Click() {
    const std::optional<invprorev::TInvoiceRecord> inv = CurrentInvoice();
    if (!inv)
        return;
    // Any ISPAID below 1 counts as not paid and refuses the storno.
    if (inv->Int(QStringLiteral("ISPAID")) < 1) {
        ShowWarning(invprorev::kNotPaid);
        return;
    }
    PostInvoiceReversal(invprorev::TInvoicePosting::Kind::Storno, *inv);
}

void TCertificationWindow::PostInvoiceReversal(invprorev::TInvoicePosting::Kind kind,
                                               const invprorev::TInvoiceRecord& invoice) {
    // The window shows the invoice taken back: its payment kind and its amounts.
    const bool cash = invoice.Int(QStringLiteral("KINDPAYMENT")) == 0;
    cbCashe->setChecked(cash);
    cbNoCashe->setChecked(!cash);
    edSum->setText(Money(Round2(invoice.Num(QStringLiteral("AMAUNT_ITEMS")))));
    edDds->setText(Money(Round2(invoice.Num(QStringLiteral("AMAUNT_DDS")))));
    edTotal->setText(Money(Round2(invoice.Num(QStringLiteral("AMAUNT_TOTAL")))));

    invprorev::TInvoicePosting posting(kind, invoice, InvoiceOwner());
    posting.today = sys::today();
    posting.documentDate = edDate->date();
    posting.month = month_;
    // Every refusal before the posting knows whether an earlier press of the same reversal may
    // have written it.
    const ledger::PressScope press(reversalOf_ == invoice.id() ? reversalToken_.value() : QString());
    const bool goOn = ledger::RunBeforePosting([&] {
        try {
            fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
            tr.start();
            posting.Prepare(tr);
            tr.commit();
        } catch (const RuleError& e) {
            ShowWarning(e.message());
            return false;
        }
        if (!ConfirmYesNo(posting.ConfirmText()))
            return false;
        const QString refusal = posting.Refusal();
        if (!refusal.isEmpty()) {
            ShowWarning(refusal);
            return false;
        }
        return true;
    });
    if (!goOn)
        return;
    // One reversal of this invoice, whatever the connection does at the commit.
    if (reversalOf_ != invoice.id())
        reversalToken_.reset();
    reversalOf_ = invoice.id();
    posting.header.token = reversalToken_.take();
    std::optional<ledger::PostedDocument> posted;
    QString warning, error;
    ShowRecording();
    try {
        ledger::Poster poster(Datam->trWrite, ledger::PostingContext::Current());
        fb::RunWriteTransaction(Datam->trWrite, [&](int) { posted = posting.Post(poster); });
    } catch (const RuleError& e) {
        posted.reset();
        warning = e.message();
    } catch (const fb::Error& e) {
        posted.reset();
        error = e.isConnectionLost() ? posting.FailureText() : posting.FailureText() + e.message();
        if (e.isConnectionLost())
            ResolveLost(posting.header.token, posted, error);
    }
    HideRecording();
    // The token is dropped only when the posting is known to have been written, here or through
    // ResolveLost.
    if (posted)
        reversalToken_.reset();
    // The list is reread after every outcome, which also clears the ticks, before the result is
    // shown.
    LoadCertificationList();
    if (!warning.isEmpty())
        ShowWarning(warning);
    else if (!error.isEmpty())
        ShowError(error);
    else
        ShowWarning(posting.SuccessText(*posted));
}

}  // namespace invpro
