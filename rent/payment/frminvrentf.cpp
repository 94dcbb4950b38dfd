/*
 * The cashier's window for a payment under one rent contract. ShowContract reads the contract, its
 * partida balances, the tenant and the document kind, then resets the entry. The cashier adds
 * rows: payment rows through askRow, and trash-fee rows. PostClick passes the tenant data, the
 * fields, the rows and the token to PostRentPayment. After a post the number is shown, the rows
 * are cleared and the balances are reread. The view buttons open other windows; the unpaid-invoice
 * and interest windows can change the contract, so it is reread afterwards and the window closes
 * if it is gone. Closing asks before rows are lost and commits every transaction it used.
 */
#include "rent/payment/frminvrentf.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "cashdesk/deskdocument.h"
#include "cashdesk/postingaccounts.h"
#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "foundation/shell/modules.h"
#include "foundation/viewers/textviewer.h"
#include "foundation/widgets/keepplace.h"
#include "foundation/widgets/registerwidgets.h"
#include "persons/frmrefregisters.h"
#include "platform/fb/query.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"
#include "rent/contract/deed/dogrentsheet.h"
#include "rent/payment/rentpaymentwindow.h"
#include "rent/payment/rentrowdialogs.h"
#include "rent/register/rentbase.h"

namespace {

// Shown when the contract view returns no row or a null RID. ShowContract then returns false, and
// the window is never opened.
const QString kContractUnreadable = QStringLiteral("Грешка при извличане на данни за договора");

// A balance as the contract panel shows it: grouped, credit as "KT", debit as "-... DT".
QString SaldoText(double saldo) {
    // The amount is rounded first, and the sign picks the side: below zero is DT, zero and above
    // are KT. Spaces go every three digits left of the '.'. Traced for a digit string
    // "1234567.89": '.' is at 7, so spaces go in at 4 and then 1, giving "1 234 567.89", and a
    // negative balance reads "-1 234 567.89 лв DT". A string without '.' gets a start index below
    // zero and is left ungrouped.
    const double x = Round2(saldo);
    QString digits = FormatSum(std::abs(x));
    for (int i = digits.indexOf(QLatin1Char('.')) - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(' '));
    return x < 0 ? QStringLiteral("-%1 лв DT").arg(digits) : QStringLiteral("%1 лв KT").arg(digits);
}

QString Text(const fb::Value& v) {
    // A null gives an empty text, so missing fields show blank rather than a default value.
    return v.isNull() ? QString() : v.toString().trimmed();
}

QString DateText(const fb::Value& v) {
    return v.isNull() ? QString() : v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
}

}  // namespace

void ShowRentPayment(int contractId) {
    TfrmInvRentF f(contractId);
    // If the contract can't be read, the error has already been shown and the window is not
    // opened.
    if (f.ShowContract())
        ui::execDialog(f);
}

TfrmInvRentF::TfrmInvRentF(int contractId, QWidget* parent)
    : QDialog(parent),
      askRow(&AskRentInvoiceRow),
      askTrash([] {
          double amount = 0;
          AskTrashAmount(amount);
          return amount;
      }),
      contractId_(contractId),
      trA_(Datam->db, fb::Isolation::Snapshot),
      trCust_(Datam->db, fb::Isolation::Snapshot) {
    setWindowTitle(QStringLiteral("Плащане по договор за наем"));
    resize(980, 720);
    auto* top = new QVBoxLayout(this);
    // Close-set, so that the window fits a 1366x768 screen with its frame.
    top->setContentsMargins(6, 6, 6, 6);
    top->setSpacing(3);

    // Title, number and dates.
    title_ = desk::MakeInvoiceTitle(this, QStringLiteral("Дата на данъчно събитие  (Платено на)"));
    EdtInvNum = title_.edNumber;
    edtInvDAte = title_.edDate;
    edtPolDAte = title_.edReceived;
    top->addLayout(title_.row);

    // Tenant, the person of the contract, and the contract.
    auto* parties = new QHBoxLayout;
    tenant = new desk::TRecipientPanel({.title = QStringLiteral("Наемател"),
                                        .search = false,
                                        .identifiers = true,
                                        .wrapAddress = true,
                                        .molName = "edtMol"},
                                       this);
    lbName = tenant->lbName;
    lbVidIni = tenant->lbVidIni;
    lbNasme = tenant->lbNasme;
    lbAddr = tenant->lbAddr;
    lbEgn = tenant->lbEgn;
    lbBulstat = tenant->lbBulstat;
    lbVatn = tenant->lbVatn;
    edtMol = tenant->edMol;
    parties->addWidget(tenant, 1);

    auto* gbContract = new QGroupBox(QStringLiteral("Данни за договор за наем"), this);
    auto* cg = new QGridLayout(gbContract);
    lbNDog = new QLabel(gbContract);
    lbDateOk = new QLabel(gbContract);
    lbDateDo = new QLabel(gbContract);
    lbVidName = new QLabel(gbContract);
    lbRent = new QLabel(gbContract);
    lbStaticTrash = new QLabel(gbContract);
    lbRej = new QLabel(gbContract);
    lbDds = new QLabel(gbContract);
    lbOlix = new QLabel(gbContract);
    lbRentPart = new QLabel(gbContract);
    lbRentSaldo = new QLabel(gbContract);
    lbLixPart = new QLabel(gbContract);
    lbLixSaldo = new QLabel(gbContract);
    lblOnrPlace = new QLabel(gbContract);
    cg->addWidget(new QLabel(QStringLiteral("Договор N:"), gbContract), 0, 0);
    cg->addWidget(lbNDog, 0, 1);
    cg->addWidget(lbVidName, 0, 2, 1, 2);
    cg->addWidget(new QLabel(QStringLiteral("от"), gbContract), 1, 0);
    cg->addWidget(lbDateOk, 1, 1);
    cg->addWidget(new QLabel(QStringLiteral("до"), gbContract), 1, 2);
    cg->addWidget(lbDateDo, 1, 3);
    cg->addWidget(new QLabel(QStringLiteral("Наемна цена:"), gbContract), 2, 0);
    cg->addWidget(lbRent, 2, 1);
    cg->addWidget(new QLabel(QStringLiteral("Такса смет:"), gbContract), 2, 2);
    cg->addWidget(lbStaticTrash, 2, 3);
    cg->addWidget(lbRej, 3, 0, 1, 2);
    cg->addWidget(lbDds, 3, 2, 1, 2);
    cg->addWidget(lbOlix, 4, 0, 1, 4);
    cg->addWidget(lbRentPart, 5, 0, 1, 2);
    cg->addWidget(new QLabel(QStringLiteral("Салдо:"), gbContract), 5, 2);
    cg->addWidget(lbRentSaldo, 5, 3);
    cg->addWidget(lbLixPart, 6, 0, 1, 2);
    cg->addWidget(new QLabel(QStringLiteral("Салдо:"), gbContract), 6, 2);
    cg->addWidget(lbLixSaldo, 6, 3);
    cg->addWidget(new QLabel(QStringLiteral("Място на сделката"), gbContract), 7, 0, 1, 2);
    cg->addWidget(lblOnrPlace, 7, 2, 1, 2);
    parties->addWidget(gbContract, 1);
    top->addLayout(parties);

    // The strip above the rows: the kind of document, the warning and the row button.
    auto* strip = new QHBoxLayout;
    lbKindName = new QLabel(this);
    lbKindName->setStyleSheet(QStringLiteral("background: yellow; font-weight: bold;"));
    lblChk = new QLabel(this);
    lblChk->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    // The warning keeps its place while hidden, so its blinking doesn't move the kind name or the
    // row button.
    KeepPlaceWhenHidden(lblChk);
    lblChk->setVisible(false);
    tmBlink = new QTimer(this);
    tmBlink->setInterval(300);
    btnAddRow = new QPushButton(QStringLiteral("Плащане на: [ред към фактурата]"), this);
    btnAddRow->setAutoDefault(false);
    strip->addWidget(lbKindName, 1);
    strip->addWidget(lblChk);
    strip->addWidget(btnAddRow);
    top->addLayout(strip);

    rowsGrid_ = std::make_unique<desk::TRowsGrid>(
        this, desk::RowsGridOptions{.addText = QStringLiteral("Плащане на: [ред към фактурата]"),
                                    .amountTwoDecimals = true,
                                    .priceAsSum = true});
    // The add and remove actions come from the rows grid itself, while the two trash-fee actions
    // are added to the grid here.
    grid = rowsGrid_->grid;
    N1 = rowsGrid_->actAddRow;
    N2 = rowsGrid_->actRemoveRow;
    N4 = new QAction(QStringLiteral("Добави \"Такса смет\" към сумата"), this);
    N5 = new QAction(QStringLiteral("Добави изчислена \"Такса смет\""), this);
    for (QAction* a : {N4, N5}) grid->addAction(a);
    top->addWidget(grid, 1);

    // Receiver, notes, bank, payment and totals.
    footer_ = desk::MakePaymentFooter(this, false);
    edtPol = footer_.receiver.edReceiver;
    edtLK = footer_.receiver.edIdCard;
    edtUdoNum = footer_.receiver.edCertificate;
    edtNotes = footer_.notes.edNotes;
    edtApplyOsn = footer_.notes.edApplyOsn;
    btnApplyOsn = footer_.notes.btnApplyOsn;
    bank = footer_.bank;
    edtBank = bank->edBank;
    edtBIC = bank->edBic;
    edtIBAN = bank->edIban;
    edtPayCode = bank->edPayCode;
    btnBank = bank->btnBank;
    payment = footer_.payment;
    cbCashe = payment->chkCash;
    cbNoCashe = payment->chkBank;
    nAmount_Items = footer_.totals.edSum;
    nAmount_dds_base = footer_.totals.edBase;
    nAmount_DDS_rate = footer_.totals.edRate;
    nAmount_DDS = footer_.totals.edVat;
    nAmount_Total = footer_.totals.edTotal;
    top->addLayout(footer_.row);

    // The contract's views, then the document's buttons.
    auto* views = new QHBoxLayout;
    btnFinPlan = new QPushButton(QStringLiteral("Финансов план"), this);
    btnPayments = new QPushButton(QStringLiteral("Плащания"), this);
    btnContract = new QPushButton(QStringLiteral("Договор"), this);
    btnNotes = new QPushButton(QStringLiteral("Бележки"), this);
    btnUnpaid = new QPushButton(QStringLiteral("Неплатени ф-ри"), this);
    btnObject = new QPushButton(QStringLiteral("Обект"), this);
    btnLix = new QPushButton(QStringLiteral("Лихви..."), this);
    for (QPushButton* b : {btnFinPlan, btnPayments, btnContract, btnNotes, btnUnpaid, btnObject, btnLix}) {
        b->setAutoDefault(false);
        views->addWidget(b);
    }
    views->addStretch();
    top->addLayout(views);
    const desk::TActionRow actions = desk::MakeActionRow(this, {});
    btnPost = actions.btnPost;
    btnCancel = actions.btnCancel;
    btnExit = actions.btnExit;
    top->addLayout(actions.row);

    // The receiver follows the MOL each time the MOL is edited, trimmed. It can still be changed
    // by hand afterwards.
    connect(edtMol, &QLineEdit::editingFinished, this, [this] { edtPol->setText(edtMol->text().trimmed()); });
    connect(tmBlink, &QTimer::timeout, this, &TfrmInvRentF::Blink);
    connect(btnAddRow, &QPushButton::clicked, this, &TfrmInvRentF::AddRowClick);
    connect(N1, &QAction::triggered, this, &TfrmInvRentF::AddRowClick);
    connect(N2, &QAction::triggered, this, &TfrmInvRentF::RemoveRowClick);
    connect(N4, &QAction::triggered, this, &TfrmInvRentF::AddTrashOfRowClick);
    connect(N5, &QAction::triggered, this, &TfrmInvRentF::AddTrashAmountClick);
    connect(btnPost, &QPushButton::clicked, this, &TfrmInvRentF::PostClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmInvRentF::CancelClick);
    connect(btnFinPlan, &QPushButton::clicked, this, [this] { modules::ShowRentFinPlanInfo(contractId_); });
    connect(btnPayments, &QPushButton::clicked, this,
            [this] { modules::AskRentOperationsPeriod(contractId_, custId_); });
    connect(btnContract, &QPushButton::clicked, this, &TfrmInvRentF::ContractSheetClick);
    connect(btnNotes, &QPushButton::clicked, this, &TfrmInvRentF::NotesClick);
    connect(btnUnpaid, &QPushButton::clicked, this, &TfrmInvRentF::UnpaidInvoicesClick);
    connect(btnObject, &QPushButton::clicked, this, &TfrmInvRentF::ObjectClick);
    connect(btnLix, &QPushButton::clicked, this, &TfrmInvRentF::LixClick);
    InstallEnterAsTab(this);
    // Before any contract is read, this shows an empty grid with zero totals.
    ShowRows();
}

TfrmInvRentF::~TfrmInvRentF() = default;

// ---------------------------------------------------------------- reading

bool TfrmInvRentF::ReadContract() {
    // Cleared first, so a failed read leaves LixClick doing nothing until a read succeeds.
    contractRead_ = false;
    // Restarting the snapshot makes the read see the contract as committed now, not as at an
    // earlier read.
    trA_.commitIfActive();
    trA_.start();
    fb::Query q(trA_, QStringLiteral("Select * from ViewDogrent_By_Id(:nId)"));
    q.bind(QStringLiteral("nId"), contractId_).exec();
    // No row, or a row with a null RID, counts as an unreadable contract.
    if (!q.next() || q.value(QStringLiteral("RID")).isNull()) {
        q.close();
        trA_.commit();
        ShowError(kContractUnreadable);
        return false;
    }
    lbNDog->setText(Text(q.value(QStringLiteral("RN_DOG"))));
    lbDateOk->setText(DateText(q.value(QStringLiteral("RDATE_OK"))));
    lbDateDo->setText(DateText(q.value(QStringLiteral("RDATE_DO"))));
    lbVidName->setText(Text(q.value(QStringLiteral("RVIDNAME"))));
    lbRent->setText(FormatSum(q.value(QStringLiteral("RRENT")).toDouble()));
    lbStaticTrash->setText(FormatSum(q.value(QStringLiteral("RSTATICTRASH")).toDouble()));
    lbRej->setText(q.value(QStringLiteral("RISREJ")).toInt() == 1 ? QStringLiteral("Режийни -ДА")
                                                                  : QStringLiteral("Режийни -НЕ"));
    lbDds->setText(q.value(QStringLiteral("RISDDS")).toInt() == 1 ? QStringLiteral("ДДС по договора-ДА")
                                                                  : QStringLiteral("ДДС по договора-НЕ"));
    lbOlix->setText(q.value(QStringLiteral("RISOLIX")).toInt() == 1
                        ? QStringLiteral("Начисляване на лихви-ДА")
                        : QStringLiteral("Начисляване на лихви-НЕ"));
    const fb::Value cust = q.value(QStringLiteral("RCUST_ID"));
    // A null customer becomes 0. AddRowClick and the trash actions then refuse with kChooseTenant.
    custId_ = cust.isNull() ? 0 : cust.toInt();
    objId_ = q.value(QStringLiteral("ROBJ_ID")).toInt();
    // The contract's rent partida is the key ReadLix uses to find the interest.
    rentPartida_ = q.value(QStringLiteral("RPARTIDR")).toInt();
    q.close();
    trA_.commit();
    contractRead_ = true;
    return true;
}

void TfrmInvRentF::ReadBalances() {
    // The shared read transaction is restarted here and left open. ShowContract,
    // UnpaidInvoicesClick, LixClick and done commit it later through commitIfActive.
    fb::Transaction& tr = Datam->trRead;
    tr.commitIfActive();
    tr.start();
    fb::Query q(tr, QStringLiteral("Select * from ViewDogRentAcc(:nId)"));
    q.bind(QStringLiteral("nId"), contractId_).exec();
    // If the contract has no account row, both partidas show empty and both balances show as zero,
    // KT.
    const bool found = q.next();
    lbRentPart->setText(found ? Text(q.value(QStringLiteral("RPR_INTERNALACC"))) : QString());
    lbLixPart->setText(found ? Text(q.value(QStringLiteral("RPL_INTERNALACC"))) : QString());
    lbRentSaldo->setText(SaldoText(found ? q.value(QStringLiteral("RR_SD")).toDouble() : 0));
    lbLixSaldo->setText(SaldoText(found ? q.value(QStringLiteral("RL_SD")).toDouble() : 0));
    q.close();
}

void TfrmInvRentF::ReadTenant() {
    trCust_.commitIfActive();
    trCust_.start();
    int rows = 0;
    bool found = false;
    // A missing person becomes an empty TDeskPerson, so the tenant panel and tenant_ come out
    // blank rather than failing.
    desk::TDeskPerson p = desk::ReadDeskPerson(trCust_, QStringLiteral("Select * from Cust_By_Id(:pCust_id)"),
                                               QStringLiteral("pCust_id"), custId_, &rows, &found)
                              .value_or(desk::TDeskPerson{});
    trCust_.commit();
    // Fields are trimmed once here, so both the panel and the posted input get them without
    // padding.
    for (QString* t : {&p.name, &p.vidIni, &p.nasme, &p.addr, &p.egn, &p.bulstat, &p.vatn, &p.mol})
        *t = t->trimmed();
    // tenant_ is rebuilt from scratch, so no field of an earlier read survives into a post.
    tenant_ = TRentPaymentInput{};
    tenant_.contractId = contractId_;
    tenant_.custId = custId_;
    tenant_.name = p.name;
    tenant_.vidNameIni = p.vidIni;
    tenant_.nasmeName = p.nasme;
    tenant_.addr = p.addr;
    tenant_.egn = p.egn;
    tenant_.bulstat = p.bulstat;
    tenant_.vatn = p.vatn;
    tenant_.mol = p.mol;
    tenant->Show(p);
}

void TfrmInvRentF::ReadLix() {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    fb::Query q(tr, QStringLiteral("Select Lixva,LastOlix from Ldogrent where part_id=:Part_id"));
    q.bind(QStringLiteral("Part_id"), rentPartida_).exec();
    // With no interest row, or a null value, the button reads "Лихва" without an amount.
    const fb::Value lix = q.next() ? q.value(QStringLiteral("LIXVA")) : fb::Value();
    q.close();
    tr.commit();
    btnLix->setText(lix.isNull() ? QStringLiteral("Лихва")
                                 : QStringLiteral("Лихва [%1]").arg(FormatSum(lix.toDouble())));
}

void TfrmInvRentF::CheckUnpaid() {
    lblChk->clear();
    lblChk->setVisible(false);
    tmBlink->stop();
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    // Counts the contract's valid, unpaid invoices whose document kind has isfreetax and vidtax
    // both 0. Any count above zero starts the warning blink.
    fb::Query q(tr, QStringLiteral("select count(*) from InvPro i, viddoc v where i.dogrent_id = :Dogrent_id "
                                   "and (isfreetax = 0) and (vidtax = 0) and v.id = i.viddocid and "
                                   "i.ispaid = 0 and isvalid = 1"));
    q.bind(QStringLiteral("Dogrent_id"), contractId_).exec();
    const int unpaid = q.next() ? q.value(0).toInt() : 0;
    q.close();
    tr.commit();
    if (unpaid > 0)
        tmBlink->start();
}

void TfrmInvRentF::Blink() {
    lblChk->setText(QStringLiteral("Има неплатени фактури"));
    // Each 300 ms tick flips visibility. The text is set again because the label is cleared before
    // each check.
    lblChk->setVisible(lblChk->isHidden());
}

bool TfrmInvRentF::ShowContract() {
    // Committing the shared read first means the balances below start from a fresh transaction.
    Datam->trRead.commitIfActive();
    if (!ReadContract())
        return false;
    ReadBalances();
    ReadTenant();
    // Reset runs before the kind is read. It clears the entry and also rechecks the unpaid
    // invoices.
    Reset();
    {
        fb::Transaction& tr = Datam->Transaction;
        // The kind is read in the shared Transaction, which is started if needed and committed
        // right after.
        tr.ensureStarted();
        fb::Query q(tr, QStringLiteral("Select * from Viddoc where id=:pId"));
        q.bind(QStringLiteral("pId"), kRentInvoiceViddoc).exec();
        // If kRentInvoiceViddoc has no row, the name and code keep their earlier values, which are
        // empty on the first read.
        if (q.next()) {
            viddocName_ = Text(q.value(QStringLiteral("NAME")));
            danCode_ = Text(q.value(QStringLiteral("DANCODE")));
        }
        q.close();
        tr.commit();
    }
    lbKindName->setText(viddocName_);
    // Reset cleared the MOL just before, so both fields now start from the tenant's MOL.
    edtMol->setText(tenant_.mol);
    edtPol->setText(tenant_.mol);
    ReadLix();
    return true;
}

void TfrmInvRentF::Reset() {
    footer_.Clear();
    edtMol->clear();
    lblOnrPlace->setText(InstitutionConfig.REkatteName);
    // The month posted with the document is today's, fixed at each reset.
    month_ = sys::today().month();
    rows_.Clear();
    // A fresh entry has no token. ConfirmCancelRows and ConfirmCloseWithRows see its value, and
    // PostClick takes it.
    token_.reset();
    ShowRows();
    EdtInvNum->clear();
    edtInvDAte->setText(desk::TodayText());
    edtPolDAte->setText(desk::TodayText());
    CheckUnpaid();
}

// ---------------------------------------------------------------- rows

void TfrmInvRentF::ShowRows() {
    rowsGrid_->Show(rows_.rows());
    // The totals are worked out from the rows at the institution's configured VAT rate on every
    // redraw.
    footer_.totals.Show(rows_.Totals(InstitutionConfig.RDDSRATE));
}

void TfrmInvRentF::AddRowClick() {
    if (custId_ <= 0) {
        ShowWarning(renttexts::kChooseTenant);
        return;
    }
    int vatFlag = 0;
    // A row is added only when askRow exists and returns false. Its data is then taken from Ttemp
    // with the partida found for it. vatFlag is passed but not used afterwards.
    if (!askRow || askRow(contractId_, vatFlag))
        return;
    rows_.AddFromTemp(Ttemp, PartidaOfTemp(Ttemp));
    ShowRows();
}

void TfrmInvRentF::RemoveRowClick() {
    // The grid is given the row count, and a negative answer means there is no row to remove.
    const int row = rowsGrid_->currentRow(rows_.rows().size());
    if (row < 0)
        return;
    rows_.Remove(size_t(row));
    ShowRows();
}

bool TfrmInvRentF::TrashAllowed() {
    // Both trash actions need the automatic trash fee to be configured and a tenant to be present,
    // checked in that order.
    if (InstitutionConfig.RHasTrashAuto == 0) {
        ShowWarning(renttexts::kNoTrashAuto);
        return false;
    }
    if (custId_ <= 0) {
        ShowWarning(renttexts::kChooseTenant);
        return false;
    }
    return true;
}

void TfrmInvRentF::AddTrashOfRowClick() {
    if (!TrashAllowed())
        return;
    const int row = rowsGrid_->currentRow(rows_.rows().size());
    // With no current row, the fee is worked out from a value of 0. The grid is redrawn only when
    // AddTrashFee reports a row added.
    const double value = row >= 0 ? rows_.rows()[size_t(row)].value : 0;
    if (rows_.AddTrashFee(TrashFeeOfValue(value)))
        ShowRows();
}

void TfrmInvRentF::AddTrashAmountClick() {
    // Without an askTrash function, nothing is asked and nothing is added.
    if (!TrashAllowed() || !askTrash)
        return;
    if (rows_.AddTrashFee(askTrash()))
        ShowRows();
}

void TfrmInvRentF::CancelClick() {
    // The question depends on the row counter and the token. A refusal keeps everything, and a
    // confirmation clears the whole entry.
    if (!desk::ConfirmCancelRows(rows_.counter(), token_.value()))
        return;
    Reset();
}

// ---------------------------------------------------------------- posting

void TfrmInvRentF::PostClick() {
    // The input starts from the tenant read from the database, and the window's fields then fill
    // in the rest. The token is taken out of token_ for this post.
    TRentPaymentInput in = tenant_;
    in.custId = custId_;
    desk::ReadPaymentFields(in, title_, edtMol, footer_);
    in.viddocId = kRentInvoiceViddoc;
    in.danCode = danCode_;
    in.viddocName = viddocName_;
    in.month = month_;
    in.token = token_.take();
    const std::optional<TRentPosted> posted = PostRentPayment(in, rows_);
    // If the post fails, the rows and fields stay as they were so the cashier can try again.
    if (!posted)
        return;
    token_.reset();
    // After a post the fields keep their values, the new number is shown, the rows are emptied and
    // the balances are reread to include the payment.
    EdtInvNum->setText(posted->number);
    rows_.Clear();
    ShowRows();
    ReadBalances();
}

// ---------------------------------------------------------------- the contract's views

void TfrmInvRentF::ContractSheetClick() {
    QStringList lines;
    DogRentSheetLines(contractId_, lines);
    ShowTextViewerEx(lines, QStringLiteral("Счетоводни данни за договор"), true, true);
}

void TfrmInvRentF::NotesClick() {
    fb::Transaction& tr = Datam->trRead;
    tr.ensureStarted();
    fb::Query q(tr, QStringLiteral("Select * from DogNotes where dogrent_id=:Dogrent_Id"));
    q.bind(QStringLiteral("Dogrent_Id"), contractId_).exec();
    // A contract without notes shows nothing.
    if (!q.next())
        return;
    QStringList lines = q.value(QStringLiteral("NOTES")).toString().split(QLatin1Char('\n'));
    q.close();
    // The notes are split on '\n' with trailing '\r' removed, so text stored with CR LF endings
    // shows cleanly.
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    ShowTextViewer(lines, QStringLiteral("Бележки по договора"), false, false);
}

void TfrmInvRentF::ObjectClick() {
    QStringList lines;
    ObjSheetLines(objId_, lines);
    ShowTextViewerEx(lines, QStringLiteral("Данни за нает обект"), true, false);
}

void TfrmInvRentF::UnpaidInvoicesClick() {
    // Without the monthly-invoice setting, only a warning is shown and no window is opened.
    if (InstitutionConfig.rIsDdsInMend == 0) {
        ShowWarning(
            QStringLiteral("Не сте настроили модел на работа с издаване на месечни фактури след "
                           "приключвания на наемни отношения"));
        return;
    }
    modules::ShowRentInvProCertification(contractId_);
    // The certification window may have posted, so the shared read is committed and the contract,
    // balances and unpaid warning are read again.
    Datam->trRead.commitIfActive();
    if (!ReadContract()) {
        rows_.Clear();  // a contract that is gone takes its rows with it
        reject();
        return;
    }
    ReadBalances();
    CheckUnpaid();
}

void TfrmInvRentF::LixClick() {
    // Interest is only opened for a contract that was read successfully.
    if (!contractRead_)
        return;
    // If the interest window reports no change, nothing is reread.
    if (!modules::ShowLixPersonal(contractId_))
        return;
    Datam->trRead.commitIfActive();
    if (!ReadContract()) {
        rows_.Clear();  // a contract that is gone takes its rows with it
        reject();
        return;
    }
    ReadBalances();
    // ReadTenant refills the tenant panel. The MOL typed by the cashier is saved first and put
    // back after.
    const QString mol = edtMol->text();
    ReadTenant();
    edtMol->setText(mol);  // the fields stay as the cashier left them
    // Refreshes the interest amount shown on the button.
    ReadLix();
}

void TfrmInvRentF::done(int result) {
    // Closing is refused if the cashier keeps the unposted rows, and the window stays open.
    if (!desk::ConfirmCloseWithRows(rows_.counter(), token_.value()))
        return;
    rows_.Clear();
    tmBlink->stop();
    // Every transaction the window used is committed only if active, so closing never leaves one
    // open.
    trA_.commitIfActive();
    trCust_.commitIfActive();
    Datam->trRead.commitIfActive();
    QDialog::done(result);
}
