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

#include "cashdesk/postingaccounts.h"
#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "foundation/shell/modules.h"
#include "foundation/viewers/textviewer.h"
#include "foundation/widgets/registerwidgets.h"
#include "persons/frmrefregisters.h"
#include "platform/fb/query.h"
#include "platform/grid/gridview.h"
#include "platform/ui/uiservice.h"
#include "rent/contract/dogrentsheet.h"
#include "rent/payment/rentpaymentwindow.h"
#include "rent/payment/rentrowdialogs.h"
#include "rent/register/rentbase.h"

namespace {

const QString kContractUnreadable = QStringLiteral("Грешка при извличане на данни за договора");

QString Today() {
    return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
}

QLineEdit* AmountBox(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    SetReadOnlyLook(e);
    e->setAlignment(Qt::AlignRight);
    return e;
}

QPushButton* Ellipsis(QWidget* parent) {
    auto* b = new QPushButton(QStringLiteral("..."), parent);
    b->setFixedWidth(28);
    b->setAutoDefault(false);
    return b;
}

// A balance as the contract panel shows it: grouped, credit as "KT", debit as "-... DT".
QString SaldoText(double saldo) {
    const double x = Round2(saldo);
    QString digits = FormatSum(std::abs(x));
    for (int i = digits.indexOf(QLatin1Char('.')) - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(' '));
    return x < 0 ? QStringLiteral("-%1 лв DT").arg(digits) : QStringLiteral("%1 лв KT").arg(digits);
}

QString Text(const fb::Value& v) {
    return v.isNull() ? QString() : v.toString().trimmed();
}

QString DateText(const fb::Value& v) {
    return v.isNull() ? QString() : v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
}

}  // namespace

void ShowRentPayment(int contractId) {
    TfrmInvRentF f(contractId);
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

    // Title, number and dates.
    auto* title = new QHBoxLayout;
    auto* lbTitle = new QLabel(QStringLiteral("ФАКТУРА"), this);
    QFont big = lbTitle->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 4);
    lbTitle->setFont(big);
    EdtInvNum = LimitedEdit(this, 10, "EdtInvNum");
    EdtInvNum->setEnabled(false);
    edtInvDAte = LimitedEdit(this, 10, "edtInvDAte");
    edtInvDAte->setInputMask(QStringLiteral("99.99.9999;_"));
    edtPolDAte = LimitedEdit(this, 10, "edtPolDAte");
    edtPolDAte->setEnabled(false);
    title->addWidget(lbTitle);
    title->addWidget(new QLabel(QStringLiteral("N:"), this));
    title->addWidget(EdtInvNum);
    title->addStretch();
    title->addWidget(new QLabel(QStringLiteral("Дата"), this));
    title->addWidget(edtInvDAte);
    title->addWidget(new QLabel(QStringLiteral("Дата на данъчно събитие  (Платено на)"), this));
    title->addWidget(edtPolDAte);
    top->addLayout(title);

    // Tenant and contract.
    auto* parties = new QHBoxLayout;
    auto* gbTenant = new QGroupBox(QStringLiteral("Наемател"), this);
    auto* tg = new QGridLayout(gbTenant);
    lbName = new QLabel(gbTenant);
    lbVidIni = new QLabel(gbTenant);
    lbNasme = new QLabel(gbTenant);
    lbAddr = new QLabel(gbTenant);
    lbAddr->setWordWrap(true);
    lbEgn = new QLabel(gbTenant);
    lbBulstat = new QLabel(gbTenant);
    lbVatn = new QLabel(gbTenant);
    edtMol = LimitedEdit(gbTenant, 40, "edtMol");
    tg->addWidget(lbName, 0, 0, 1, 3);
    tg->addWidget(lbVidIni, 0, 3);
    tg->addWidget(lbNasme, 1, 0, 1, 4);
    tg->addWidget(lbAddr, 2, 0, 1, 4);
    tg->addWidget(new QLabel(QStringLiteral("ЕГН"), gbTenant), 3, 0);
    tg->addWidget(lbEgn, 3, 1);
    tg->addWidget(new QLabel(QStringLiteral("ЕИК"), gbTenant), 3, 2);
    tg->addWidget(lbBulstat, 3, 3);
    tg->addWidget(new QLabel(QStringLiteral("Идент.N:ДДС"), gbTenant), 4, 0);
    tg->addWidget(lbVatn, 4, 1, 1, 3);
    tg->addWidget(new QLabel(QStringLiteral("МОЛ."), gbTenant), 5, 0);
    tg->addWidget(edtMol, 5, 1, 1, 3);
    parties->addWidget(gbTenant, 1);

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
    lblChk->setVisible(false);
    tmBlink = new QTimer(this);
    tmBlink->setInterval(300);
    btnAddRow = new QPushButton(QStringLiteral("Плащане на: [ред към фактурата]"), this);
    btnAddRow->setAutoDefault(false);
    strip->addWidget(lbKindName, 1);
    strip->addWidget(lblChk);
    strip->addWidget(btnAddRow);
    top->addLayout(strip);

    grid = new grid::GridView(this);
    grid->setColumns({{QStringLiteral("Id"), QStringLiteral("N:")},
                      {QStringLiteral("Name"), QStringLiteral("Наименование на стоката или услугата")},
                      {QStringLiteral("Measure"), QStringLiteral("Мярка")},
                      {QStringLiteral("Amount"), QStringLiteral("Кол-во"), QStringLiteral("##0.00")},
                      {QStringLiteral("Price"), QStringLiteral("Ед.цена")},
                      {QStringLiteral("nValue"), QStringLiteral("Стойност"), QStringLiteral("##0.00")}});
    grid->setMultiSelect(false);
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    N1 = new QAction(QStringLiteral("Плащане на: [ред към фактурата]"), this);
    N1->setShortcut(QKeySequence(Qt::Key_Insert));
    N2 = new QAction(QStringLiteral("Премахни реда от фактурата"), this);
    N4 = new QAction(QStringLiteral("Добави \"Такса смет\" към сумата"), this);
    N5 = new QAction(QStringLiteral("Добави изчислена \"Такса смет\""), this);
    for (QAction* a : {N1, N2, N4, N5}) grid->addAction(a);
    addAction(N1);
    grid->setMinimumHeight(grid->horizontalHeader()->sizeHint().height() +
                           5 * grid->verticalHeader()->defaultSectionSize() + 2 * grid->frameWidth() +
                           grid->horizontalScrollBar()->sizeHint().height());
    top->addWidget(grid, 1);

    // Receiver, notes, bank, payment and totals.
    auto* lower = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* rf = new QFormLayout;
    edtPol = LimitedEdit(this, 40, "edtPol");
    edtLK = LimitedEdit(this, 40, "edtLK");
    edtUdoNum = LimitedEdit(this, 40, "edtUdoNum");
    edtNotes = LimitedEdit(this, 40, "edtNotes");
    edtApplyOsn = LimitedEdit(this, 40, "edtApplyOsn");
    btnApplyOsn = Ellipsis(this);
    auto* osnRow = new QHBoxLayout;
    osnRow->addWidget(edtApplyOsn);
    osnRow->addWidget(btnApplyOsn);
    rf->addRow(QStringLiteral("От:"), edtPol);
    rf->addRow(QStringLiteral("л.к. N:/Дата"), edtLK);
    rf->addRow(QStringLiteral("Пълн.N:/дата"), edtUdoNum);
    rf->addRow(QStringLiteral("Забележка"), edtNotes);
    rf->addRow(QStringLiteral("Основание за прилагане"), osnRow);
    left->addLayout(rf);
    auto* gbBank = new QGroupBox(QStringLiteral("Банка и банкова с-ка"), this);
    auto* bg = new QGridLayout(gbBank);
    edtBank = LimitedEdit(gbBank, 50, "edtBank");
    edtBIC = LimitedEdit(gbBank, 30, "edtBIC");
    edtIBAN = LimitedEdit(gbBank, 30, "edtIBAN");
    edtPayCode = LimitedEdit(gbBank, 10, "edtPayCode");
    btnBank = Ellipsis(gbBank);
    bg->addWidget(edtBank, 0, 0, 1, 4);
    bg->addWidget(btnBank, 0, 4);
    bg->addWidget(new QLabel(QStringLiteral("BIC:"), gbBank), 1, 0);
    bg->addWidget(edtBIC, 1, 1);
    bg->addWidget(new QLabel(QStringLiteral("IBAN:"), gbBank), 1, 2);
    bg->addWidget(edtIBAN, 1, 3);
    bg->addWidget(new QLabel(QStringLiteral("Код"), gbBank), 2, 0);
    bg->addWidget(edtPayCode, 2, 1);
    left->addWidget(gbBank);
    lower->addLayout(left, 2);

    auto* right = new QVBoxLayout;
    auto* gbPay = new QGroupBox(QStringLiteral("Начин на плащане"), this);
    auto* pl = new QHBoxLayout(gbPay);
    cbCashe = new QCheckBox(QStringLiteral("В брой"), gbPay);
    cbNoCashe = new QCheckBox(QStringLiteral("Платежно нареждане"), gbPay);
    pl->addWidget(cbCashe);
    pl->addWidget(cbNoCashe);
    right->addWidget(gbPay);
    auto* tf = new QFormLayout;
    nAmount_Items = AmountBox(this);
    nAmount_dds_base = AmountBox(this);
    nAmount_DDS_rate = AmountBox(this);
    nAmount_DDS = AmountBox(this);
    nAmount_Total = AmountBox(this);
    tf->addRow(QStringLiteral("Сума"), nAmount_Items);
    tf->addRow(QStringLiteral("Дан.основа"), nAmount_dds_base);
    tf->addRow(QString(), nAmount_DDS_rate);
    tf->addRow(QStringLiteral("ДДС"), nAmount_DDS);
    tf->addRow(QStringLiteral("Сума за плащане"), nAmount_Total);
    right->addLayout(tf);
    lower->addLayout(right, 1);
    top->addLayout(lower);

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
    auto* buttons = new QHBoxLayout;
    btnPost = new QPushButton(QStringLiteral("Осчетоводи"), this);
    btnCancel = new QPushButton(QStringLiteral("Отмени"), this);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    buttons->addWidget(btnPost);
    buttons->addWidget(btnCancel);
    buttons->addStretch();
    buttons->addWidget(btnExit);
    for (QPushButton* b : {btnPost, btnCancel, btnExit}) b->setAutoDefault(false);
    top->addLayout(buttons);

    connect(edtInvDAte, &QLineEdit::textChanged, this, [this](const QString& t) { edtPolDAte->setText(t); });
    connect(edtMol, &QLineEdit::editingFinished, this, [this] { edtPol->setText(edtMol->text().trimmed()); });
    connect(cbCashe, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            cbNoCashe->setChecked(false);
    });
    connect(cbNoCashe, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            cbCashe->setChecked(false);
    });
    connect(tmBlink, &QTimer::timeout, this, &TfrmInvRentF::Blink);
    connect(btnAddRow, &QPushButton::clicked, this, &TfrmInvRentF::AddRowClick);
    connect(N1, &QAction::triggered, this, &TfrmInvRentF::AddRowClick);
    connect(N2, &QAction::triggered, this, &TfrmInvRentF::RemoveRowClick);
    connect(N4, &QAction::triggered, this, &TfrmInvRentF::AddTrashOfRowClick);
    connect(N5, &QAction::triggered, this, &TfrmInvRentF::AddTrashAmountClick);
    connect(btnPost, &QPushButton::clicked, this, &TfrmInvRentF::PostClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmInvRentF::CancelClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnFinPlan, &QPushButton::clicked, this, [this] { modules::ShowRentFinPlanInfo(contractId_); });
    connect(btnPayments, &QPushButton::clicked, this,
            [this] { modules::AskRentOperationsPeriod(contractId_, custId_); });
    connect(btnContract, &QPushButton::clicked, this, &TfrmInvRentF::ContractSheetClick);
    connect(btnNotes, &QPushButton::clicked, this, &TfrmInvRentF::NotesClick);
    connect(btnUnpaid, &QPushButton::clicked, this, &TfrmInvRentF::UnpaidInvoicesClick);
    connect(btnObject, &QPushButton::clicked, this, &TfrmInvRentF::ObjectClick);
    connect(btnLix, &QPushButton::clicked, this, &TfrmInvRentF::LixClick);
    connect(btnApplyOsn, &QPushButton::clicked, this, &TfrmInvRentF::ApplyOsnClick);
    connect(btnBank, &QPushButton::clicked, this, &TfrmInvRentF::BankClick);
    InstallEnterAsTab(this);
    ShowRows();
}

TfrmInvRentF::~TfrmInvRentF() = default;

// ---------------------------------------------------------------- reading

bool TfrmInvRentF::ReadContract() {
    contractRead_ = false;
    trA_.commitIfActive();
    trA_.start();
    fb::Query q(trA_, QStringLiteral("Select * from ViewDogrent_By_Id(:nId)"));
    q.bind(QStringLiteral("nId"), contractId_).exec();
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
    custId_ = cust.isNull() ? 0 : cust.toInt();
    objId_ = q.value(QStringLiteral("ROBJ_ID")).toInt();
    rentPartida_ = q.value(QStringLiteral("RPARTIDR")).toInt();
    q.close();
    trA_.commit();
    contractRead_ = true;
    return true;
}

void TfrmInvRentF::ReadBalances() {
    fb::Transaction& tr = Datam->trRead;
    tr.commitIfActive();
    tr.start();
    fb::Query q(tr, QStringLiteral("Select * from ViewDogRentAcc(:nId)"));
    q.bind(QStringLiteral("nId"), contractId_).exec();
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
    fb::Query q(trCust_, QStringLiteral("Select * from Cust_By_Id(:pCust_id)"));
    q.bind(QStringLiteral("pCust_id"), custId_).exec();
    const bool found = q.next();
    auto col = [&](const char* name) { return found ? Text(q.value(QString::fromLatin1(name))) : QString(); };
    tenant_ = TRentPaymentInput{};
    tenant_.contractId = contractId_;
    tenant_.custId = custId_;
    tenant_.name = col("RNAME");
    tenant_.vidNameIni = col("RVIDNAMEINI");
    tenant_.nasmeName = col("RNASMENAME");
    tenant_.addr = col("RADDR");
    tenant_.egn = col("REGN");
    tenant_.bulstat = col("RBULSTAT");
    tenant_.vatn = col("RVATN");
    tenant_.mol = col("RMOL");
    q.close();
    trCust_.commit();
    lbName->setText(tenant_.name);
    lbVidIni->setText(tenant_.vidNameIni);
    lbNasme->setText(tenant_.nasmeName);
    lbAddr->setText(tenant_.addr);
    lbEgn->setText(tenant_.egn);
    lbBulstat->setText(tenant_.bulstat);
    lbVatn->setText(tenant_.vatn);
}

void TfrmInvRentF::ReadLix() {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    fb::Query q(tr, QStringLiteral("Select Lixva,LastOlix from Ldogrent where part_id=:Part_id"));
    q.bind(QStringLiteral("Part_id"), rentPartida_).exec();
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
    lblChk->setVisible(lblChk->isHidden());
}

bool TfrmInvRentF::ShowContract() {
    Datam->trRead.commitIfActive();
    if (!ReadContract())
        return false;
    ReadBalances();
    ReadTenant();
    Reset();
    {
        fb::Transaction& tr = Datam->Transaction;
        tr.ensureStarted();
        fb::Query q(tr, QStringLiteral("Select * from Viddoc where id=:pId"));
        q.bind(QStringLiteral("pId"), kRentInvoiceViddoc).exec();
        if (q.next()) {
            viddocName_ = Text(q.value(QStringLiteral("NAME")));
            danCode_ = Text(q.value(QStringLiteral("DANCODE")));
        }
        q.close();
        tr.commit();
    }
    lbKindName->setText(viddocName_);
    edtMol->setText(tenant_.mol);
    edtPol->setText(tenant_.mol);
    ReadLix();
    return true;
}

void TfrmInvRentF::Reset() {
    TBanks = TBanksRec{};
    for (QLineEdit* e : {edtMol, edtNotes, edtApplyOsn, edtBank, edtBIC, edtIBAN, edtPayCode}) e->clear();
    lblOnrPlace->setText(InstitutionConfig.REkatteName);
    month_ = QDate::currentDate().month();
    rows_.Clear();
    token_.reset();
    ShowRows();
    EdtInvNum->clear();
    edtInvDAte->setText(Today());
    edtPolDAte->setText(Today());
    cbCashe->setChecked(true);
    cbNoCashe->setChecked(false);
    for (QLineEdit* e : {edtPol, edtLK, edtUdoNum}) e->clear();
    CheckUnpaid();
}

// ---------------------------------------------------------------- rows

void TfrmInvRentF::ShowRows() {
    std::vector<QVariantList> list;
    for (const TRentRow& r : rows_.rows())
        list.push_back({r.id, r.name, r.measure, r.amount, FormatSum(r.price), r.value});
    grid->rows().setRows({QStringLiteral("Id"), QStringLiteral("Name"), QStringLiteral("Measure"),
                          QStringLiteral("Amount"), QStringLiteral("Price"), QStringLiteral("nValue")},
                         std::move(list));
    const TFeeTotals t = rows_.Totals(InstitutionConfig.RDDSRATE);
    nAmount_Items->setText(FormatSum(t.items));
    nAmount_dds_base->setText(FormatSum(t.base));
    nAmount_DDS_rate->setText(FormatSum(t.rate) + QStringLiteral(" %"));
    nAmount_DDS->setText(FormatSum(t.vat));
    nAmount_Total->setText(FormatSum(t.total));
}

void TfrmInvRentF::AddRowClick() {
    if (custId_ <= 0) {
        ShowWarning(renttexts::kChooseTenant);
        return;
    }
    int vatFlag = 0;
    if (!askRow || askRow(contractId_, vatFlag))
        return;
    rows_.AddFromTemp(Ttemp, PartidaOfTemp(Ttemp));
    ShowRows();
}

void TfrmInvRentF::RemoveRowClick() {
    const int row = grid->currentRow();
    if (row < 0 || size_t(row) >= rows_.rows().size())
        return;
    rows_.Remove(size_t(row));
    ShowRows();
}

bool TfrmInvRentF::TrashAllowed() {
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
    const int row = grid->currentRow();
    const double value = row >= 0 && size_t(row) < rows_.rows().size() ? rows_.rows()[size_t(row)].value : 0;
    if (rows_.AddTrashFee(TrashFeeOfValue(value)))
        ShowRows();
}

void TfrmInvRentF::AddTrashAmountClick() {
    if (!TrashAllowed() || !askTrash)
        return;
    if (rows_.AddTrashFee(askTrash()))
        ShowRows();
}

void TfrmInvRentF::CancelClick() {
    if (rows_.counter() <= 0) {
        ShowWarning(QStringLiteral("Няма въведени операции за отказ от осчетоводяване"));
        return;
    }
    if (!ConfirmYesNo(QStringLiteral("Потвърдете отказа от осчетоводяване")))
        return;
    Reset();
}

// ---------------------------------------------------------------- posting

void TfrmInvRentF::PostClick() {
    TRentPaymentInput in = tenant_;
    in.custId = custId_;
    in.cash = cbCashe->isChecked();
    in.bank = cbNoCashe->isChecked();
    in.dateText = edtInvDAte->text();
    in.mol = edtMol->text();
    in.receiptDate = edtPolDAte->text();
    in.receiver = edtPol->text();
    in.idCard = edtLK->text();
    in.certificate = edtUdoNum->text();
    in.notes = edtNotes->text();
    in.applyOsn = edtApplyOsn->text();
    in.bankId = TBanks.Id;
    in.viddocId = kRentInvoiceViddoc;
    in.danCode = danCode_;
    in.viddocName = viddocName_;
    in.month = month_;
    in.token = token_.take();
    const std::optional<TRentPosted> posted = PostRentPayment(in, rows_);
    if (!posted)
        return;
    token_.reset();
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
    if (!q.next())
        return;
    QStringList lines = q.value(QStringLiteral("NOTES")).toString().split(QLatin1Char('\n'));
    q.close();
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
    if (InstitutionConfig.rIsDdsInMend == 0) {
        ShowWarning(
            QStringLiteral("Не сте настроили модел на работа с издаване на месечни фактури след "
                           "приключвания на наемни отношения"));
        return;
    }
    modules::ShowRentInvProCertification(contractId_);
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
    if (!contractRead_)
        return;
    if (!modules::ShowLixPersonal(contractId_))
        return;
    Datam->trRead.commitIfActive();
    if (!ReadContract()) {
        rows_.Clear();  // a contract that is gone takes its rows with it
        reject();
        return;
    }
    ReadBalances();
    const QString mol = edtMol->text();
    ReadTenant();
    edtMol->setText(mol);  // the fields stay as the cashier left them
    ReadLix();
}

void TfrmInvRentF::ApplyOsnClick() {
    edtApplyOsn->setText(PickApplyOsn().trimmed().left(40));
}

void TfrmInvRentF::BankClick() {
    PickBank();
    edtBank->setText(TBanks.Bank.left(50));
    edtBIC->setText(TBanks.Bic.left(30));
    edtIBAN->setText(TBanks.Iban.left(30));
    edtPayCode->setText(TBanks.PayCode.left(10));
}

void TfrmInvRentF::done(int result) {
    if (rows_.counter() > 0 &&
        !ConfirmYesNo(QStringLiteral("Имате въведени неосчетоводени %1 операции! Желаете ли да ги премахна и "
                                     "да продължа с нова счетоводна статия?")
                          .arg(rows_.counter())))
        return;
    rows_.Clear();
    tmBlink->stop();
    trA_.commitIfActive();
    trCust_.commitIfActive();
    Datam->trRead.commitIfActive();
    QDialog::done(result);
}
