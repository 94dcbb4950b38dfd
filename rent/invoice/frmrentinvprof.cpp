#include "rent/invoice/frmrentinvprof.h"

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

}  // namespace

void ShowRentInvProCertificationWindow(int contractId) {
    TfrmRentInvProF f(contractId);
    ui::execDialog(f);
}

TfrmRentInvProF::TfrmRentInvProF(int contractId, QWidget* parent)
    : QDialog(parent), contractId_(contractId), month_(QDate::currentDate().month()) {
    setWindowTitle(QStringLiteral("Заверка на месечно издадени фактури"));
    auto* top = new QVBoxLayout(this);

    auto* head = new QGridLayout;
    lbDog = new QLabel(this);
    lbDateOk = new QLabel(this);
    lbTenant = new QLabel(this);
    lbEgn = new QLabel(this);
    lbBulstat = new QLabel(this);
    QFont bold = lbDog->font();
    bold.setBold(true);
    for (QLabel* l : {lbDog, lbDateOk, lbTenant, lbEgn, lbBulstat}) l->setFont(bold);
    head->addWidget(new QLabel(QStringLiteral("Дог.N:"), this), 0, 0);
    head->addWidget(lbDog, 0, 1);
    head->addWidget(new QLabel(QStringLiteral("От дата"), this), 0, 2);
    head->addWidget(lbDateOk, 0, 3);
    head->addWidget(new QLabel(QStringLiteral("Наемател"), this), 1, 0);
    head->addWidget(lbTenant, 1, 1, 1, 3);
    head->addWidget(new QLabel(QStringLiteral("Дан.N:"), this), 2, 0);
    head->addWidget(lbEgn, 2, 1);
    head->addWidget(new QLabel(QStringLiteral("Булстат"), this), 2, 2);
    head->addWidget(lbBulstat, 2, 3);
    head->setColumnStretch(1, 1);
    top->addLayout(head);

    BuildCertificationBody(this, top);
    SetPanelMargins(top);

    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TfrmRentInvProF::LoadCertificationList);
    connect(cb1, &QCheckBox::toggled, this, [this](bool on) {
        d1->setEnabled(on);
        d2->setEnabled(on);
        LoadCertificationList();
    });
    connect(d1, &QDateEdit::dateChanged, this, &TfrmRentInvProF::LoadCertificationList);
    connect(d2, &QDateEdit::dateChanged, this, &TfrmRentInvProF::LoadCertificationList);
    connect(DBGridEh1, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == 0)
            ToggleRow(index.row());
    });
    connect(DBGridEh1, &grid::GridView::currentRowChanged, this, &TfrmRentInvProF::CurrentChanged);
    connect(SpeedButton1, &QPushButton::clicked, this, &TfrmRentInvProF::SumTickedInvoices);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmRentInvProF::CertifyClick);
    connect(N1, &QAction::triggered, this, &TfrmRentInvProF::N1Click);
    connect(N4, &QAction::triggered, this, &TfrmRentInvProF::N4Click);
    connect(N2, &QAction::triggered, this, &TfrmRentInvProF::N2Click);
    connect(N6, &QAction::triggered, this, &TfrmRentInvProF::PrintClick);
    connect(N8, &QAction::triggered, this, &TfrmRentInvProF::PenaltyClick);

    // The contract and its tenant.
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    {
        fb::Query q(tr, QStringLiteral("Select RN_DOG, RDATE_OK from VIEWDOGRENTacc(:Id)"));
        q.bind(QStringLiteral("Id"), contractId_).exec();
        if (q.next()) {
            lbDog->setText(q.value(0).toString().trimmed());
            lbDateOk->setText(q.value(1).toDate().toString(kDateFormat));
        }
    }
    {
        fb::Query q(tr,
                    QStringLiteral("Select RCUSTNAME, RCUSTEGN, RCUSTBULSTAT from VIEWDOGRENT_BY_ID(:id)"));
        q.bind(QStringLiteral("id"), contractId_).exec();
        if (q.next()) {
            lbTenant->setText(q.value(0).toString().trimmed());
            lbEgn->setText(q.value(1).toString().trimmed());
            lbBulstat->setText(q.value(2).toString().trimmed());
        }
    }
    tr.commit();
    edDate->setDate(Datam->ServerDate());
    d1->setEnabled(false);
    d2->setEnabled(false);
    cbCashe->setChecked(true);
    LoadCertificationList();
    resize(900, 560);
}

void TfrmRentInvProF::LoadCertificationList() {
    invpro::TFilter f;
    f.state = static_cast<invpro::TState>(ComboBox1->currentIndex() < 0 ? 0 : ComboBox1->currentIndex());
    f.period = cb1->isChecked();
    f.from = d1->date();
    f.to = d2->date();
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    rows_ = invpro::LoadCertificationList(tr, contractId_, f);
    tr.commit();
    ShowRows();
    if (!rows_.empty())
        DBGridEh1->setCurrentRow(int(rows_.size()) - 1);
    else
        SumTickedInvoices();
    CurrentChanged(DBGridEh1->currentRow());
}

void TfrmRentInvProF::ShowRows() {
    std::vector<QVariantList> data;
    for (const auto& r : rows_)
        data.push_back({r.sel, r.isPaid, r.invNum, r.invDate, r.isValid, r.osn, r.items, r.id});
    const int current = DBGridEh1->currentRow();
    DBGridEh1->rows().setRows(kFields, std::move(data));
    if (current >= 0 && current < int(rows_.size()))
        DBGridEh1->setCurrentRow(current);
}

void TfrmRentInvProF::CurrentChanged(int row) {
    lbVidDoc->setText(row >= 0 && row < int(rows_.size()) ? rows_[size_t(row)].viddocName : QString());
}

void TfrmRentInvProF::ToggleRow(int row) {
    if (row < 0 || row >= int(rows_.size()))
        return;
    invpro::ToggleTick(rows_[size_t(row)]);
    token_.reset();
    ShowRows();
}

bool TfrmRentInvProF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DBGridEh1 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        ToggleRow(DBGridEh1->currentRow());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmRentInvProF::SumTickedInvoices() {
    const invpro::TTotals t = invpro::SumTickedInvoices(rows_);
    edSum->setText(Money(t.items));
    edDds->setText(Money(t.dds));
    edTotal->setText(Money(t.total));
}

void TfrmRentInvProF::CertifyClick() {
    const QDate serverDate = Datam->ServerDate();
    const int current = DBGridEh1->currentRow();
    if (current < 0 || current >= int(rows_.size()) || rows_[size_t(current)].isValid != 1) {
        ShowWarning(invpro::kAnnulled);
        return;
    }
    SumTickedInvoices();
    invpro::TTotals totals = invpro::SumTickedInvoices(rows_);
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
    const QString basis = invpro::CertificationBasis(rows_[size_t(current)]);
    if (AskInvProAccounts(paymentKind, taxable ? 1 : 0, 1, basis) != 0)
        return;
    const QString refusal = invpro::AccountsRefusal(TDT, taxable);
    if (!refusal.isEmpty()) {
        ShowWarning(refusal);
        return;
    }
    invpro::TCertification c;
    c.contractId = contractId_;
    c.paymentKind = paymentKind;
    c.documentDate = edDate->date();
    c.serverDate = serverDate;
    c.month = month_;
    c.accounts = TDT;
    for (const auto& r : rows_)
        if (r.sel)
            c.ticked.push_back(r);
    c.token = token_.take();

    std::optional<ledger::PostedDocument> posted;
    QString warning, error;
    bool taken = false;
    ShowRecording();
    try {
        ledger::Poster poster(Datam->trWrite, ledger::PostingContext::Current());
        fb::RunWriteTransaction(Datam->trWrite, [&](int) { posted = invpro::PostCertification(poster, c); });
    } catch (const RuleError& e) {
        // A refusal (an account, an invoice paid or annulled meanwhile) says why by itself.
        posted.reset();
        warning = e.message();
        taken = warning != invpro::kBadCredit;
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
        // What another desk did is shown: the list is read again (not while the server is gone).
        if ((!error.isEmpty() || taken) && error != ledger::kOutcomeUnknownText)
            LoadCertificationList();
        return;
    }
    token_.reset();
    LoadCertificationList();
    const QString n = QString::number(posted->refNum);
    ShowWarning(invpro::kPosted.arg(n + QStringLiteral("/") + QDate::currentDate().toString(kDateFormat),
                                    QString::number(month_), n));
    // The institution and the tenant for the cash order.
    invpro::FillInstitutionRecord();
    ClearCust();
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    {
        int custId = 0;
        {
            fb::Query t(tr, QStringLiteral("select CUST_ID from DOGRENT where ID = :id"));
            t.bind(QStringLiteral("id"), contractId_).exec();
            custId = t.next() ? t.value(0).toInt() : 0;
        }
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
    TCust.Receiver[0] = TCust.RMOL;
    TCust.Receiver[1] = c.documentDate.toString(kDateFormat);
    TCust.Receiver[2] = TCust.RMOL;
    ShowInvPrnPko(posted->orderId, taxable ? 1 : 0, paymentKind, QString(), 0);
}

void TfrmRentInvProF::PrintClick() {
    if (!rtf::TemplateFiller::templateExists(QStringLiteral("invoiceprn3.rtf"))) {
        ShowWarning(invpro::kNoTemplate);
        return;
    }
    const int row = DBGridEh1->currentRow();
    if (row < 0 || row >= int(rows_.size()))
        return;
    invpro::PrintInvProRtf(Datam->db, rows_[size_t(row)]);
}

void TfrmRentInvProF::PenaltyClick() {
    const int row = DBGridEh1->currentRow();
    if (row < 0 || row >= int(rows_.size())) {
        ShowPenaltyCalc(QDate::currentDate(), 0);
        return;
    }
    ShowPenaltyCalc(rows_[size_t(row)].invDate, rows_[size_t(row)].items);
}
