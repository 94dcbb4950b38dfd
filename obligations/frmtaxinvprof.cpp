#include "obligations/frmtaxinvprof.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFont>
#include <QFormLayout>
#include <QGridLayout>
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
#include "platform/ui/uiservice.h"
#include "rent/invoice/frminvprnpkof.h"
#include "rent/invoice/frminvprodtf.h"
#include "rent/invoice/invprortf.h"
#include "rent/payment/frmcalcnef.h"

namespace {

const QString kDateFormat = QStringLiteral("dd.MM.yyyy");
const QStringList kFields = {QStringLiteral("SEL"),          QStringLiteral("ISPAID"),
                             QStringLiteral("INVNUM"),       QStringLiteral("INVDATE"),
                             QStringLiteral("ISVALID"),      QStringLiteral("OSN"),
                             QStringLiteral("AMAUNT_ITEMS"), QStringLiteral("ID")};

QString Money(double x) {
    return QString::number(x, 'f', 2);
}

QString Lv(double x) {
    return QString::number(x, 'f', 2) + QStringLiteral(" лв.");
}

}  // namespace

void ShowTaxInvProCertification(int custId) {
    if (InstitutionConfig.rIsDdsInMend == 0) {
        ShowWarning(taxinvpro::kNoModel);
        return;
    }
    if (custId <= 0) {
        ShowWarning(taxinvpro::kChoosePerson);
        return;
    }
    TfrmTaxInvProF f(custId);
    ui::execDialog(f);
}

TfrmTaxInvProF::TfrmTaxInvProF(int custId, QWidget* parent)
    : QDialog(parent), custId_(custId), month_(QDate::currentDate().month()) {
    setWindowTitle(QStringLiteral("Заверка на издадени фактури  за задължения"));
    auto* top = new QVBoxLayout(this);
    QFont bold = font();
    bold.setBold(true);

    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(new QLabel(QStringLiteral("Финансово отношение"), this));
    dblA = new QComboBox(this);
    dblA->setMinimumContentsLength(40);
    kindRow->addWidget(dblA, 1);
    top->addLayout(kindRow);

    auto* head = new QHBoxLayout;
    auto* person = new QGroupBox(QStringLiteral("Данни за финансово задължено лице"), this);
    auto* pg = new QGridLayout(person);
    lbCust = new QLabel(person);
    lbEgn = new QLabel(person);
    lbBulstat = new QLabel(person);
    lbVid = new QLabel(person);
    for (QLabel* l : {lbCust, lbEgn, lbBulstat, lbVid}) l->setFont(bold);
    pg->addWidget(new QLabel(QStringLiteral("Задължено лице"), person), 0, 0);
    pg->addWidget(lbCust, 0, 1, 1, 3);
    pg->addWidget(new QLabel(QStringLiteral("Дан.N:"), person), 1, 0);
    pg->addWidget(lbEgn, 1, 1);
    pg->addWidget(new QLabel(QStringLiteral("Булстат"), person), 1, 2);
    pg->addWidget(lbBulstat, 1, 3);
    pg->addWidget(new QLabel(QStringLiteral("Финансово отношение"), person), 2, 0);
    pg->addWidget(lbVid, 2, 1, 1, 3);
    pg->setColumnStretch(1, 1);
    person->setEnabled(false);
    head->addWidget(person, 3);
    auto* balances = new QGroupBox(this);
    auto* bg = new QGridLayout(balances);
    lbRDt = new QLabel(balances);
    lbRKt = new QLabel(balances);
    lbRSd = new QLabel(balances);
    lbLDt = new QLabel(balances);
    lbLKt = new QLabel(balances);
    lbLSd = new QLabel(balances);
    const std::pair<const char*, QLabel*> lines[] = {{"Дължими", lbRDt},       {"Платени", lbRKt},
                                                     {"Остатък", lbRSd},       {"Дължими лихви", lbLDt},
                                                     {"Платени лихви", lbLKt}, {"Остатък лихви", lbLSd}};
    for (int i = 0; i < 6; ++i) {
        lines[i].second->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lines[i].second->setFont(bold);
        bg->addWidget(new QLabel(QString::fromUtf8(lines[i].first), balances), i % 3, (i / 3) * 2);
        bg->addWidget(lines[i].second, i % 3, (i / 3) * 2 + 1);
    }
    head->addWidget(balances, 2);
    top->addLayout(head);

    BuildCertificationBody(this, top);
    SetPanelMargins(top);

    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TfrmTaxInvProF::LoadCertificationList);
    connect(cb1, &QCheckBox::toggled, this, [this](bool on) {
        d1->setEnabled(on);
        d2->setEnabled(on);
        LoadCertificationList();
    });
    connect(d1, &QDateEdit::dateChanged, this, &TfrmTaxInvProF::LoadCertificationList);
    connect(d2, &QDateEdit::dateChanged, this, &TfrmTaxInvProF::LoadCertificationList);
    connect(DBGridEh1, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == 0)
            ToggleRow(index.row());
    });
    connect(DBGridEh1, &grid::GridView::currentRowChanged, this, &TfrmTaxInvProF::CurrentChanged);
    connect(SpeedButton1, &QPushButton::clicked, this, &TfrmTaxInvProF::SumTickedInvoices);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmTaxInvProF::CertifyClick);
    connect(N1, &QAction::triggered, this, &TfrmTaxInvProF::N1Click);
    connect(N4, &QAction::triggered, this, &TfrmTaxInvProF::N4Click);
    connect(N2, &QAction::triggered, this, &TfrmTaxInvProF::N2Click);
    connect(N6, &QAction::triggered, this, &TfrmTaxInvProF::PrintClick);
    connect(N8, &QAction::triggered, this, &TfrmTaxInvProF::PenaltyClick);

    {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        for (const auto& [code, name] : taxinvpro::LoadKinds(tr)) dblA->addItem(name, code);
        tr.commit();
    }
    edDate->setDate(Datam->ServerDate());
    d1->setEnabled(false);
    d2->setEnabled(false);
    cbCashe->setChecked(true);
    KindChanged();
    connect(dblA, &QComboBox::currentIndexChanged, this, &TfrmTaxInvProF::KindChanged);
    resize(960, 600);
}

int TfrmTaxInvProF::kind() const {
    return dblA->currentIndex() < 0 ? 0 : dblA->currentData().toInt();
}

void TfrmTaxInvProF::KindChanged() {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    obligation_ = kind() > 0 ? taxinvpro::ReadObligation(tr, custId_, kind()) : std::nullopt;
    tr.commit();
    lbCust->setText(obligation_ ? obligation_->custName.trimmed() : QString());
    lbEgn->setText(obligation_ ? obligation_->custEgn : QString());
    lbBulstat->setText(obligation_ ? obligation_->custBulstat : QString());
    lbVid->setText(obligation_ ? obligation_->vidName : QString());
    LoadCertificationList();
}

void TfrmTaxInvProF::LoadCertificationList() {
    invpro::TFilter f;
    f.state = static_cast<invpro::TState>(ComboBox1->currentIndex() < 0 ? 0 : ComboBox1->currentIndex());
    f.period = cb1->isChecked();
    f.from = d1->date();
    f.to = d2->date();
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    rows_ = invpro::LoadObligationInvoiceList(tr, custId_, kind(), f);
    tr.commit();
    // Every refill clears the ticks: a new choice is a new certification.
    token_.reset();
    ShowRows();
    if (!rows_.empty())
        DBGridEh1->setCurrentRow(int(rows_.size()) - 1);
    SumTickedInvoices();
    CurrentChanged(DBGridEh1->currentRow());
}

void TfrmTaxInvProF::ShowRows() {
    std::vector<QVariantList> data;
    for (const auto& r : rows_)
        data.push_back({r.sel, r.isPaid, r.invNum, r.invDate, r.isValid, r.osn, r.items, r.id});
    const int current = DBGridEh1->currentRow();
    DBGridEh1->rows().setRows(kFields, std::move(data));
    if (current >= 0 && current < int(rows_.size()))
        DBGridEh1->setCurrentRow(current);
}

void TfrmTaxInvProF::CurrentChanged(int row) {
    const bool has = row >= 0 && row < int(rows_.size());
    lbVidDoc->setText(has ? rows_[size_t(row)].viddocName : QString());
    taxinvpro::TBalances b;
    if (has) {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        b = taxinvpro::ReadBalances(tr, rows_[size_t(row)].dogrentId);
        tr.commit();
    }
    lbRDt->setText(Lv(b.rDt));
    lbRKt->setText(Lv(b.rKt));
    lbRSd->setText(Lv(b.rSd));
    lbLDt->setText(Lv(b.lDt));
    lbLKt->setText(Lv(b.lKt));
    lbLSd->setText(Lv(b.lSd));
}

void TfrmTaxInvProF::ToggleRow(int row) {
    if (row < 0 || row >= int(rows_.size()))
        return;
    invpro::ToggleTick(rows_[size_t(row)]);
    token_.reset();
    ShowRows();
}

bool TfrmTaxInvProF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DBGridEh1 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        ToggleRow(DBGridEh1->currentRow());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmTaxInvProF::SumTickedInvoices() {
    const invpro::TTotals t = invpro::SumTickedInvoices(rows_);
    edSum->setText(Money(t.items));
    edDds->setText(Money(t.dds));
    edTotal->setText(Money(t.total));
}

void TfrmTaxInvProF::CertifyClick() {
    if (!obligation_) {
        ShowWarning(taxinvpro::kChooseKind);
        return;
    }
    const QDate serverDate = Datam->ServerDate();
    const int current = DBGridEh1->currentRow();
    if (current < 0 || current >= int(rows_.size()))
        return;
    // Every ticked invoice, not the current row alone, must still be valid.
    QString refusal = rows_[size_t(current)].isValid != 1 ? invpro::kAnnulled : invpro::TickedRefusal(rows_);
    if (!refusal.isEmpty()) {
        ShowWarning(refusal);
        return;
    }
    SumTickedInvoices();
    const invpro::TTotals totals = invpro::SumTickedInvoices(rows_);
    if (totals.items < 0.01)
        return;
    if (!ConfirmYesNo(QStringLiteral("Потвърдете осчетоводяването")))
        return;
    if (!cbCashe->isChecked() && !cbNoCashe->isChecked()) {
        ShowWarning(invpro::kChoosePayment);
        return;
    }
    const int paymentKind = cbCashe->isChecked() ? 0 : 1;
    const bool taxable = invpro::Taxable(totals);
    if (AskInvProAccounts(paymentKind, taxable ? 1 : 0, 2,
                          invpro::CertificationBasis(rows_[size_t(current)])) != 0)
        return;
    refusal = invpro::AccountsRefusal(TDT, taxable);
    if (!refusal.isEmpty()) {
        ShowWarning(refusal);
        return;
    }
    invpro::TCertification c;
    c.paymentKind = paymentKind;
    c.documentDate = edDate->date();
    c.serverDate = serverDate;
    c.month = month_;
    c.accounts = TDT;
    for (const auto& r : rows_)
        if (r.sel)
            c.ticked.push_back(r);
    c.token = token_.take();
    const int kindCode = kind();

    std::optional<ledger::PostedDocument> posted;
    QString warning, error;
    ShowRecording();
    try {
        ledger::Poster poster(Datam->trWrite, ledger::PostingContext::Current());
        fb::RunWriteTransaction(Datam->trWrite, [&](int) {
            posted = taxinvpro::PostTaxCertification(poster, c, custId_, kindCode);
        });
    } catch (const RuleError& e) {
        posted.reset();
        warning = e.message();
    } catch (const fb::Error& e) {
        posted.reset();
        error = invpro::kFailed + e.message();
        if (e.isConnectionLost()) {
            // The answer did not come back: the certification may have been written all the same.
            std::optional<ledger::StoredDocument> stored;
            switch (ledger::ResolveLostPosting(c.token, &stored)) {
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
    }
    HideRecording();
    if (!warning.isEmpty() || !error.isEmpty()) {
        if (!warning.isEmpty())
            ShowWarning(warning);
        else
            ShowError(error);
        // What another desk did is shown (not while the server is gone).
        if (error != ledger::kOutcomeUnknownText)
            LoadCertificationList();
        return;
    }
    token_.reset();
    LoadCertificationList();
    const QString n = QString::number(posted->refNum);
    ShowWarning(invpro::kPosted.arg(n + QStringLiteral("/") + QDate::currentDate().toString(kDateFormat),
                                    QString::number(month_), n));
    // The institution and the person for the cash order.
    invpro::FillInstitutionRecord();
    ClearCust();
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    {
        fb::Query q(tr, QStringLiteral("Select * from Cust_By_Id(:pCust_id)"));
        q.bind(QStringLiteral("pCust_id"), custId_).exec();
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
    TCust.Receiver[0] = TCust.RMOL;
    TCust.Receiver[1] = c.documentDate.toString(kDateFormat);
    TCust.Receiver[2] = TCust.RMOL;
    ShowInvPrnPko(posted->orderId, taxable ? 1 : 0, paymentKind, QString(), 0);
}

std::optional<invprorev::TInvoiceRecord> TfrmTaxInvProF::CurrentInvoice() {
    const int row = DBGridEh1->currentRow();
    if (row < 0 || row >= int(rows_.size()))
        return std::nullopt;
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    std::optional<invprorev::TInvoiceRecord> inv = invprorev::ReadInvoice(tr, rows_[size_t(row)].id);
    tr.commit();
    if (!inv) {
        // Removed at another desk since the list was read.
        ShowWarning(invpro::kAnnulled);
        LoadCertificationList();
    }
    return inv;
}

void TfrmTaxInvProF::N1Click() {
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
        fb::RunWriteTransaction(Datam->trWrite,
                                [&](int) { invprorev::RemoveInvoice(Datam->trWrite, inv->id()); });
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        LoadCertificationList();
        return;
    } catch (const fb::Error& e) {
        ShowError(e.message());
        return;
    }
    const int id = inv->id();
    std::erase_if(rows_, [id](const invpro::TInvProRow& r) { return r.id == id; });
    ShowRows();
    CurrentChanged(DBGridEh1->currentRow());
}

void TfrmTaxInvProF::PrintClick() {
    const int row = DBGridEh1->currentRow();
    if (row < 0 || row >= int(rows_.size()))
        return;
    invpro::PrintInvProRtf(Datam->db, rows_[size_t(row)]);
}

void TfrmTaxInvProF::PenaltyClick() {
    const int row = DBGridEh1->currentRow();
    if (row < 0 || row >= int(rows_.size()))
        return;
    ShowPenaltyCalc(rows_[size_t(row)].invDate, rows_[size_t(row)].items);
}

void TfrmTaxInvProF::N4Click() {
    const std::optional<invprorev::TInvoiceRecord> inv = CurrentInvoice();
    if (!inv)
        return;
    const invprorev::TAnnulChoice choice =
        invprorev::ChooseAnnulment(*inv, EmplRights, WorkYear, QDate::currentDate());
    switch (choice.treatment) {
        case invprorev::TTreatment::Refused:
            ShowWarning(choice.refusal);
            return;
        case invprorev::TTreatment::AnnulRow:
        case invprorev::TTreatment::ReverseAccrual:
            PostInvoiceReversal(invprorev::TInvoicePosting::Kind::ReverseAccrual, *inv);
            break;
        case invprorev::TTreatment::CreditRow:
        case invprorev::TTreatment::CreditAccrual:
            PostInvoiceReversal(invprorev::TInvoicePosting::Kind::CreditAccrual, *inv);
            break;
    }
}

void TfrmTaxInvProF::N2Click() {
    const std::optional<invprorev::TInvoiceRecord> inv = CurrentInvoice();
    if (!inv)
        return;
    if (inv->Int(QStringLiteral("ISPAID")) < 1) {
        ShowWarning(invprorev::kNotPaid);
        return;
    }
    PostInvoiceReversal(invprorev::TInvoicePosting::Kind::Storno, *inv);
}

void TfrmTaxInvProF::PostInvoiceReversal(invprorev::TInvoicePosting::Kind kind,
                                         const invprorev::TInvoiceRecord& invoice) {
    // The window shows the invoice taken back: its payment kind and its amounts.
    const bool cash = invoice.Int(QStringLiteral("KINDPAYMENT")) == 0;
    cbCashe->setChecked(cash);
    cbNoCashe->setChecked(!cash);
    edSum->setText(Money(Round2(invoice.Num(QStringLiteral("AMAUNT_ITEMS")))));
    edDds->setText(Money(Round2(invoice.Num(QStringLiteral("AMAUNT_DDS")))));
    edTotal->setText(Money(Round2(invoice.Num(QStringLiteral("AMAUNT_TOTAL")))));

    invprorev::TInvoicePosting posting(kind, invoice, taxinvpro::ObligationOwner());
    posting.today = QDate::currentDate();
    posting.documentDate = edDate->date();
    posting.month = month_;
    try {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        posting.Prepare(tr);
        tr.commit();
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return;
    }
    if (!ConfirmYesNo(posting.ConfirmText()))
        return;
    const QString refusal = posting.Refusal();
    if (!refusal.isEmpty()) {
        ShowWarning(refusal);
        return;
    }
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
        error = posting.FailureText() + e.message();
        if (e.isConnectionLost()) {
            std::optional<ledger::StoredDocument> stored;
            switch (ledger::ResolveLostPosting(posting.header.token, &stored)) {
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
    }
    HideRecording();
    if (posted)
        reversalToken_.reset();
    LoadCertificationList();
    if (!warning.isEmpty())
        ShowWarning(warning);
    else if (!error.isEmpty())
        ShowError(error);
    else
        ShowWarning(posting.SuccessText(*posted));
}
