#include "cashdesk/frminvf.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QVBoxLayout>

#include "cashdesk/frminvprnf.h"
#include "cashdesk/frmreversal.h"
#include "cashdesk/invoicerow.h"
#include "cashdesk/postingaccounts.h"
#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/data/globalrecords.h"
#include "foundation/widgets/registerwidgets.h"
#include "ledger/postingrun.h"
#include "persons/frmklif.h"
#include "persons/frmrefregisters.h"
#include "platform/fb/query.h"
#include "platform/grid/gridview.h"
#include "platform/ui/uiservice.h"

namespace {

constexpr int kInvoiceKind = 20;  // the kind of tax document "Фактура"

QString Today() {
    return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
}

QLineEdit* ReadOnlyEdit(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    SetReadOnlyLook(e);
    return e;
}

QLineEdit* AmountBox(QWidget* parent) {
    QLineEdit* e = ReadOnlyEdit(parent);
    e->setAlignment(Qt::AlignRight);
    return e;
}

QPushButton* Ellipsis(QWidget* parent) {
    auto* b = new QPushButton(QStringLiteral("..."), parent);
    b->setFixedWidth(28);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// ---------------------------------------------------------------- entry points

void ShowFeeInvoicingEntry() {
    TfrmBefDealF f;
    ui::execDialog(f);
}

void ShowInvoiceEntry(int subject, int viddocId, const QString& caption) {
    TfrmInvF f(subject, viddocId);
    f.setWindowTitle(caption);
    ui::execDialog(f);
}

// ---------------------------------------------------------------- "Условие "

TfrmBefDealF::TfrmBefDealF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Условие "));
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    cbViddoc = new QComboBox(this);
    cbArticle = new QComboBox(this);
    // The kinds carry the two reversals of issued documents.
    auto* kinds = new QHBoxLayout;
    kinds->addWidget(cbViddoc, 1);
    btnPkoAnnul = new QPushButton(QStringLiteral("..."), this);
    btnPkoAnnul->setToolTip(QStringLiteral("Анулиране на ПКО"));
    btnInvoiceStorno = new QPushButton(QStringLiteral("..."), this);
    btnInvoiceStorno->setToolTip(QStringLiteral("Анулиране на данъчен документ(Фактура,Известие и т.н.)"));
    for (QPushButton* b : {btnPkoAnnul, btnInvoiceStorno}) {
        b->setAutoDefault(false);
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 12);
        kinds->addWidget(b);
    }
    form->addRow(QStringLiteral("Вид документ"), kinds);
    connect(btnPkoAnnul, &QPushButton::clicked, this, [] { ShowPkoAnnulment(); });
    connect(btnInvoiceStorno, &QPushButton::clicked, this, [] { ShowInvoiceStorno(kInvoiceKind); });
    form->addRow(QStringLiteral("Предмет "), cbArticle);
    top->addLayout(form);
    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;
    top->addLayout(buttons.row);
    connect(btnOk, &QPushButton::clicked, this, &TfrmBefDealF::OkClick);

    fb::Transaction& tr = Datam->Transaction;
    tr.ensureStarted();
    {
        fb::Query q(tr, QStringLiteral("Select * from Viddoc where Type_id=7"));
        q.exec();
        while (q.next())
            cbViddoc->addItem(q.value(QStringLiteral("NAME")).toString().trimmed() + QStringLiteral("  ") +
                                  q.value(QStringLiteral("DANCODE")).toString().trimmed(),
                              q.value(QStringLiteral("ID")).toInt());
    }
    FillComboFromQuery(cbArticle, tr, QStringLiteral("Select * from Article Order by Id"), {},
                       QStringLiteral("ID"), QStringLiteral("NAME"));
    tr.commit();
    cbViddoc->setCurrentIndex(cbViddoc->count() > 0 ? 0 : -1);
    cbArticle->setCurrentIndex(cbArticle->count() > 0 ? 0 : -1);
    btnOk->setFocus();
}

void TfrmBefDealF::OkClick() {
    if (cbArticle->currentIndex() < 0)
        return;
    if (ComboCodeOr(cbArticle, -1) != 0) {
        ShowWarning(QStringLiteral("Плащания по избрания от Вас предмет не се осъществяват от тази точка!"));
        return;
    }
    if (cbViddoc->currentIndex() < 0) {
        ShowWarning(QStringLiteral("Избери вид на документа"));
        return;
    }
    const int kind = cbViddoc->currentData().toInt();
    if (kind == kInvoiceKind && openInvoice)
        openInvoice(0, kind, QStringLiteral("Предмет: %1").arg(cbArticle->currentText()));
}

// ---------------------------------------------------------------- the invoice form

TfrmInvF::TfrmInvF(int subject, int viddocId, QWidget* parent)
    : QDialog(parent),
      // The row dialog counts the document's rows of a limited item against its stock.
      askRow([this](int unused, int subject) { return AskInvoiceRow(unused, subject, rows_.Taken()); }),
      subject_(subject),
      viddocId_(viddocId),
      trPerson_(Datam->db, fb::Isolation::ReadCommittedNoWait) {
    resize(900, 680);
    auto* top = new QVBoxLayout(this);

    // Title, number and date.
    auto* title = new QHBoxLayout;
    auto* lbTitle = new QLabel(QStringLiteral("ФАКТУРА"), this);
    QFont big = lbTitle->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 4);
    lbTitle->setFont(big);
    edNumber = ReadOnlyEdit(this);
    edDate = LimitedEdit(this, 10, "edDate");
    title->addWidget(lbTitle);
    title->addStretch();
    title->addWidget(new QLabel(QStringLiteral("N:"), this));
    title->addWidget(edNumber);
    title->addWidget(new QLabel(QStringLiteral("Дата"), this));
    title->addWidget(edDate);
    top->addLayout(title);

    // Recipient and supplier.
    auto* parties = new QHBoxLayout;
    auto* gbRecipient = new QGroupBox(QStringLiteral("Получател"), this);
    auto* rg = new QGridLayout(gbRecipient);
    edFind = LimitedEdit(gbRecipient, 15, "edFind");
    edFind->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Z ]*")), edFind));
    btnFind = Ellipsis(gbRecipient);
    btnRemovePerson = new QPushButton(QStringLiteral("Премахни избрано лице"), gbRecipient);
    btnRemovePerson->setAutoDefault(false);
    lbRName = new QLabel(gbRecipient);
    lbRVidIni = new QLabel(gbRecipient);
    lbRNasme = new QLabel(gbRecipient);
    lbRAddr = new QLabel(gbRecipient);
    edMol = LimitedEdit(gbRecipient, 40, "edMol");
    rg->addWidget(new QLabel(QStringLiteral("Идент.N:ДДС/ЕИК/ЕГН"), gbRecipient), 0, 0);
    rg->addWidget(edFind, 0, 1);
    rg->addWidget(btnFind, 0, 2);
    rg->addWidget(btnRemovePerson, 0, 3);
    rg->addWidget(lbRName, 1, 0, 1, 3);
    rg->addWidget(lbRVidIni, 1, 3);
    rg->addWidget(lbRNasme, 2, 0, 1, 4);
    rg->addWidget(lbRAddr, 3, 0, 1, 4);
    rg->addWidget(new QLabel(QStringLiteral("МОЛ."), gbRecipient), 4, 0);
    rg->addWidget(edMol, 4, 1, 1, 3);
    parties->addWidget(gbRecipient, 1);

    auto* gbSupplier = new QGroupBox(QStringLiteral("Доставчик"), this);
    auto* sf = new QFormLayout(gbSupplier);
    lbInstitution = new QLabel(gbSupplier);
    lbEkatte = new QLabel(gbSupplier);
    lbAddress = new QLabel(gbSupplier);
    lbMol = new QLabel(gbSupplier);
    lbDnom = new QLabel(gbSupplier);
    lbBulstat = new QLabel(gbSupplier);
    lbPlace = new QLabel(gbSupplier);
    sf->addRow(lbInstitution);
    sf->addRow(lbEkatte);
    sf->addRow(lbAddress);
    sf->addRow(QStringLiteral("МОЛ"), lbMol);
    sf->addRow(QStringLiteral("Идент.N:ДДС"), lbDnom);
    sf->addRow(QStringLiteral("ЕИК/ЕГН"), lbBulstat);
    sf->addRow(QStringLiteral("Място на сделката"), lbPlace);
    parties->addWidget(gbSupplier, 1);
    top->addLayout(parties);

    // The yellow strip with the kind of document and the button that adds a row.
    auto* strip = new QHBoxLayout;
    lbKindName = new QLabel(this);
    lbKindName->setAutoFillBackground(true);
    lbKindName->setStyleSheet(QStringLiteral("background: yellow; font-weight: bold;"));
    btnAddRow = new QPushButton(QStringLiteral("+"), this);
    btnAddRow->setFixedWidth(28);
    btnAddRow->setAutoDefault(false);
    btnAddRow->setToolTip(QStringLiteral("Нова стока услуга към фактурата"));
    strip->addWidget(lbKindName, 1);
    strip->addWidget(btnAddRow);
    top->addLayout(strip);

    // The rows.
    grid = new grid::GridView(this);
    grid->setColumns({{QStringLiteral("Id"), QStringLiteral("N:")},
                      {QStringLiteral("Name"), QStringLiteral("Наименование на стоката или услугата")},
                      {QStringLiteral("Measure"), QStringLiteral("Мярка")},
                      {QStringLiteral("Amount"), QStringLiteral("Кол-во")},
                      {QStringLiteral("Price"), QStringLiteral("Ед.цена")},
                      {QStringLiteral("nValue"), QStringLiteral("Стойност"), QStringLiteral("##0.00")}});
    grid->setMultiSelect(false);
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    actAddRow = new QAction(QStringLiteral("Нова стока услуга към фактурата"), this);
    actAddRow->setShortcut(QKeySequence(Qt::Key_Insert));
    actAddRow->setStatusTip(QStringLiteral("<Ins> - За добавяне на редове към фактурата"));
    actRemoveRow = new QAction(QStringLiteral("Премахни реда от фактурата"), this);
    actCancelDeal = new QAction(QStringLiteral("Отмени сделката "), this);
    actCancelDeal->setShortcut(QKeySequence(Qt::Key_F8));
    grid->addAction(actAddRow);
    grid->addAction(actRemoveRow);
    grid->addAction(actCancelDeal);
    addAction(actAddRow);
    // Room for five rows of the invoice at least; the window opens taller rather than hide them.
    grid->setMinimumHeight(grid->horizontalHeader()->sizeHint().height() +
                           5 * grid->verticalHeader()->defaultSectionSize() + 2 * grid->frameWidth() +
                           grid->horizontalScrollBar()->sizeHint().height());
    top->addWidget(grid, 1);

    // Receipt, notes, bank, payment and totals.
    auto* lower = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* gbReceipt = new QGroupBox(QStringLiteral("Стоката/услугата получена на"), this);
    auto* rf = new QFormLayout(gbReceipt);
    edReceiptDate = ReadOnlyEdit(gbReceipt);
    edReceiver = LimitedEdit(gbReceipt, 40, "edReceiver");
    edIdCard = LimitedEdit(gbReceipt, 40, "edIdCard");
    edCertificate = LimitedEdit(gbReceipt, 40, "edCertificate");
    rf->addRow(QString(), edReceiptDate);
    rf->addRow(QStringLiteral("От:"), edReceiver);
    rf->addRow(QStringLiteral("л.к. N:/Дата"), edIdCard);
    rf->addRow(QStringLiteral("Пълн.N:/дата"), edCertificate);
    left->addWidget(gbReceipt);

    auto* notes = new QFormLayout;
    edNotes = LimitedEdit(this, 40, "edNotes");
    edApplyOsn = LimitedEdit(this, 40, "edApplyOsn");
    btnApplyOsn = Ellipsis(this);
    auto* osnRow = new QHBoxLayout;
    osnRow->addWidget(edApplyOsn);
    osnRow->addWidget(btnApplyOsn);
    notes->addRow(QStringLiteral("Забележка"), edNotes);
    notes->addRow(QStringLiteral("Основание за прилагане"), osnRow);
    left->addLayout(notes);

    auto* gbBank = new QGroupBox(QStringLiteral("Банка и банкова с-ка"), this);
    auto* bg = new QGridLayout(gbBank);
    edBank = LimitedEdit(gbBank, 50, "edBank");
    edBic = LimitedEdit(gbBank, 30, "edBic");
    edIban = LimitedEdit(gbBank, 30, "edIban");
    edPayCode = LimitedEdit(gbBank, 10, "edPayCode");
    btnBank = Ellipsis(gbBank);
    bg->addWidget(edBank, 0, 0, 1, 4);
    bg->addWidget(btnBank, 0, 4);
    bg->addWidget(new QLabel(QStringLiteral("BIC:"), gbBank), 1, 0);
    bg->addWidget(edBic, 1, 1);
    bg->addWidget(new QLabel(QStringLiteral("IBAN:"), gbBank), 1, 2);
    bg->addWidget(edIban, 1, 3);
    bg->addWidget(new QLabel(QStringLiteral("Код"), gbBank), 2, 0);
    bg->addWidget(edPayCode, 2, 1);
    left->addWidget(gbBank);
    lower->addLayout(left, 2);

    auto* right = new QVBoxLayout;
    auto* gbPay = new QGroupBox(QStringLiteral("Начин на плащане"), this);
    auto* pl = new QHBoxLayout(gbPay);
    chkCash = new QCheckBox(QStringLiteral("В брой"), gbPay);
    chkBank = new QCheckBox(QStringLiteral("Платежно нареждане"), gbPay);
    pl->addWidget(chkCash);
    pl->addWidget(chkBank);
    right->addWidget(gbPay);
    auto* tf = new QFormLayout;
    edSum = AmountBox(this);
    edBase = AmountBox(this);
    edRate = AmountBox(this);
    edVat = AmountBox(this);
    edTotal = AmountBox(this);
    tf->addRow(QStringLiteral("Сума"), edSum);
    tf->addRow(QStringLiteral("Дан.основа"), edBase);
    tf->addRow(QStringLiteral("ДДС %"), edRate);
    tf->addRow(QStringLiteral("ДДС"), edVat);
    tf->addRow(QStringLiteral("Сума за плащане"), edTotal);
    right->addLayout(tf);
    lower->addLayout(right, 1);
    top->addLayout(lower);

    auto* buttons = new QHBoxLayout;
    btnPost = new QPushButton(QStringLiteral("Осчетоводи"), this);
    btnNew = new QPushButton(QStringLiteral("Нова"), this);
    btnCancel = new QPushButton(QStringLiteral("Отмени"), this);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    for (QPushButton* b : {btnPost, btnNew, btnCancel, btnExit}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->insertStretch(3);
    top->addLayout(buttons);

    connect(btnFind, &QPushButton::clicked, this, &TfrmInvF::PickPersonClick);
    connect(btnRemovePerson, &QPushButton::clicked, this, &TfrmInvF::RemovePersonClick);
    // A typed identifier is searched anew, not the person picked before.
    connect(edFind, &QLineEdit::textEdited, this, [this] { personId_ = 0; });
    connect(edMol, &QLineEdit::editingFinished, this,
            [this] { edReceiver->setText(edMol->text().trimmed()); });
    connect(edDate, &QLineEdit::textChanged, this, [this](const QString& t) { edReceiptDate->setText(t); });
    connect(btnApplyOsn, &QPushButton::clicked, this, &TfrmInvF::ApplyOsnClick);
    connect(btnBank, &QPushButton::clicked, this, &TfrmInvF::BankClick);
    connect(chkCash, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            chkBank->setChecked(false);
    });
    connect(chkBank, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            chkCash->setChecked(false);
    });
    connect(btnAddRow, &QPushButton::clicked, this, &TfrmInvF::AddRowClick);
    connect(actAddRow, &QAction::triggered, this, &TfrmInvF::AddRowClick);
    connect(actRemoveRow, &QAction::triggered, this, &TfrmInvF::RemoveRowClick);
    connect(btnPost, &QPushButton::clicked, this, &TfrmInvF::PostFeeInvoice);
    connect(btnNew, &QPushButton::clicked, this, &TfrmInvF::Reset);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmInvF::CancelRowsClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    edFind->installEventFilter(this);
    InstallEnterAsTab(this);

    // The kind of document.
    {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        fb::Query q(tr, QStringLiteral("Select * from Viddoc where id=:pId"));
        q.bind(QStringLiteral("pId"), viddocId_).exec();
        if (q.next()) {
            viddocName_ = q.value(QStringLiteral("NAME")).toString().trimmed();
            danCode_ = q.value(QStringLiteral("DANCODE")).toString().trimmed();
        }
        q.close();
        tr.commit();
    }
    lbKindName->setText(viddocName_);
    edMol->clear();
    edReceiver->clear();
    rows_.ForgetLastDefCont();
    Reset();
    Datam->trRead.commitIfActive();
}

TfrmInvF::~TfrmInvF() = default;

bool TfrmInvF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edFind && event->type() == QEvent::FocusOut && !edFind->text().isEmpty() && !searching_) {
        searching_ = true;
        FindPerson();
        searching_ = false;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmInvF::Reset() {
    TBanks = TBanksRec{};
    for (QLineEdit* e : {edMol, edNotes, edApplyOsn, edBank, edBic, edIban, edPayCode}) e->clear();
    lbInstitution->setText(InstitutionConfig.RInstitution);
    lbEkatte->setText(InstitutionConfig.REkatteName);
    lbPlace->setText(InstitutionConfig.REkatteName);
    lbAddress->setText(InstitutionConfig.RAddress);
    lbMol->setText(InstitutionConfig.RMol);
    lbDnom->setText(InstitutionConfig.RDnom);
    lbBulstat->setText(InstitutionConfig.RBulstat);
    personChosen_ = false;
    token_.reset();
    month_ = QDate::currentDate().month();
    // The counter numbers the rows listed; rows kept over "Нова" keep their numbers.
    if (rows_.rows().empty())
        rows_.Clear();
    btnNew->setEnabled(false);
    trPerson_.commitIfActive();
    personId_ = 0;
    person_.reset();
    ClearPersonLabels();
    edFind->clear();
    edNumber->clear();
    edDate->setText(Today());
    chkCash->setChecked(true);
    chkBank->setChecked(false);
    edReceiptDate->setText(Today());
    edReceiver->clear();
    edIdCard->clear();
    edCertificate->clear();
    ShowRows();
    edFind->setFocus();
}

void TfrmInvF::ClearPersonLabels() {
    for (QLabel* l : {lbRName, lbRVidIni, lbRNasme, lbRAddr}) l->clear();
}

bool TfrmInvF::ReadPerson(const QString& sql, const QString& param, const fb::Value& value, int* rows) {
    trPerson_.commitIfActive();
    trPerson_.start();
    fb::Query q(trPerson_, sql);
    q.bind(param, value).exec();
    *rows = 0;
    Person p;
    bool found = false;
    while (q.next()) {
        if (++*rows > 1)
            break;
        if (q.value(QStringLiteral("RCUST_ID")).isNull())
            continue;
        found = true;
        p.id = q.value(QStringLiteral("RCUST_ID")).toInt();
        p.egn = q.value(QStringLiteral("REGN")).toString();
        p.bulstat = q.value(QStringLiteral("RBULSTAT")).toString();
        p.vatn = q.value(QStringLiteral("RVATN")).toString();
        p.name = q.value(QStringLiteral("RNAME")).toString();
        p.vidIni = q.value(QStringLiteral("RVIDNAMEINI")).toString();
        p.nasme = q.value(QStringLiteral("RNASMENAME")).toString();
        p.addr = q.value(QStringLiteral("RADDR")).toString();
        p.mol = q.value(QStringLiteral("RMOL")).toString().trimmed();
    }
    q.close();
    trPerson_.commit();
    if (found && *rows == 1)
        person_ = p;
    return found;
}

void TfrmInvF::ShowPerson() {
    ClearPersonLabels();
    if (!person_)
        return;
    lbRName->setText(person_->name);
    lbRVidIni->setText(person_->vidIni);
    lbRNasme->setText(person_->nasme);
    lbRAddr->setText(person_->addr);
    edMol->setText(person_->mol);
    edReceiver->setText(edMol->text());
}

void TfrmInvF::FindPerson() {
    Datam->trRead.commitIfActive();
    int rows = 0;
    if (personId_ != 0) {
        person_.reset();
        if (ReadPerson(QStringLiteral("Select * from Cust_By_Id(:pCust_id)"), QStringLiteral("pCust_id"),
                       personId_, &rows)) {
            personChosen_ = true;
            ShowPerson();
        }
        return;
    }
    const QString text = edFind->text().trimmed();
    if (text.isEmpty())
        return;
    person_.reset();
    personChosen_ = false;
    const bool found =
        ReadPerson(QStringLiteral("Select * from FindCust(:pFind)"), QStringLiteral("pFind"), text, &rows);
    if (rows > 1) {
        ClearPersonLabels();
        ShowWarning(
            QStringLiteral("С така въведеният Идент.N:ДДС/ЕИК/ЕГН намирам повече от едно лице от "
                           "регистъра! Моля потърсете лицето по друг критерий."));
        return;
    }
    if (!found) {
        ClearPersonLabels();
        if (ShowAddPerson(0, text) == 0)
            FindPerson();
        return;
    }
    personId_ = person_->id;
    personChosen_ = true;
    ShowPerson();
}

void TfrmInvF::PickPersonClick() {
    personId_ = PickPerson();
    if (personId_ == 0)
        return;
    int rows = 0;
    if (!ReadPerson(QStringLiteral("Select * from Cust_By_Id(:pCust_id)"), QStringLiteral("pCust_id"),
                    personId_, &rows))
        return;
    for (const QString& id : {person_->vatn, person_->bulstat, person_->egn}) {
        if (!id.trimmed().isEmpty()) {
            edFind->setText(id.trimmed());
            break;
        }
    }
    FindPerson();
}

void TfrmInvF::RemovePersonClick() {
    personChosen_ = false;
    trPerson_.commitIfActive();
    personId_ = 0;
    person_.reset();
    ClearPersonLabels();
    edMol->clear();
    edFind->clear();
    edReceiptDate->setText(Today());
    edReceiver->clear();
    edIdCard->clear();
    edCertificate->clear();
    edFind->setFocus();
}

void TfrmInvF::ApplyOsnClick() {
    const QString osn = PickApplyOsn().trimmed();
    if (!osn.isEmpty())
        edApplyOsn->setText(osn.left(40));
}

void TfrmInvF::BankClick() {
    PickBank();
    edBank->setText(TBanks.Bank.left(50));
    edBic->setText(TBanks.Bic.left(30));
    edIban->setText(TBanks.Iban.left(30));
    edPayCode->setText(TBanks.PayCode.left(10));
}

void TfrmInvF::AddRowClick() {
    if (!personChosen_) {
        ShowWarning(feetexts::kChoosePerson);
        return;
    }
    rows_.ForgetLastDefCont();
    if (!askRow || askRow(0, subject_))
        return;
    rows_.AddFromTemp(Ttemp);
    ShowRows();
}

void TfrmInvF::RemoveRowClick() {
    const int row = grid->currentRow();
    if (row < 0 || size_t(row) >= rows_.rows().size())
        return;
    rows_.Remove(size_t(row));
    ShowRows();
}

void TfrmInvF::CancelRowsClick() {
    if (rows_.counter() <= 0) {
        ShowWarning(QStringLiteral("Няма въведени операции за отказ от осчетоводяване"));
        return;
    }
    if (!ConfirmYesNo(QStringLiteral("Потвърдете отказа от осчетоводяване")))
        return;
    rows_.Clear();
    token_.reset();
    ShowRows();
}

void TfrmInvF::ShowRows() {
    std::vector<QVariantList> list;
    for (const TFeeRow& r : rows_.rows())
        list.push_back({r.id, r.name, r.measure, r.amount, r.price, r.value});
    grid->rows().setRows({QStringLiteral("Id"), QStringLiteral("Name"), QStringLiteral("Measure"),
                          QStringLiteral("Amount"), QStringLiteral("Price"), QStringLiteral("nValue")},
                         std::move(list));
    // The boxes only show what the rows add up to; the posting computes it again from the rows.
    const TFeeTotals t = ComputeFeeTotals(rows_.rows(), InstitutionConfig.RDDSRATE);
    edSum->setText(FormatSum(t.items));
    edBase->setText(FormatSum(t.base));
    edRate->setText(FormatSum(t.rate) + QStringLiteral(" %"));
    edVat->setText(FormatSum(t.vat));
    edTotal->setText(FormatSum(t.total));
}

void TfrmInvF::PostFeeInvoice() {
    TFeeDocument doc;
    doc.serverDate = Datam->ServerDate();
    if (!personChosen_) {
        ShowWarning(feetexts::kChoosePerson);
        return;
    }
    if (!person_) {
        ShowWarning(feetexts::kNoPayer);
        return;
    }
    if (!chkCash->isChecked() && !chkBank->isChecked()) {
        ShowWarning(feetexts::kChoosePayment);
        return;
    }
    if (rows_.counter() < 1) {
        ShowWarning(feetexts::kNoRows);
        return;
    }
    doc.paymentKind = chkCash->isChecked() ? kPayCash : kPayBank;
    const TFeeTotals totals = ComputeFeeTotals(rows_.rows(), InstitutionConfig.RDDSRATE);
    if (totals.items < 0.01) {
        ShowWarning(feetexts::kNegativeSum);
        return;
    }
    doc.dateText = edDate->text();
    const QString dateRefusal = FeeDateRefusal(doc.dateText, &doc.date);
    if (!dateRefusal.isEmpty()) {
        ShowWarning(dateRefusal);
        return;
    }
    if (!ledger::PostingMonthsOpen(month_))
        return;

    const QString basis = rows_.rows().empty() ? QString() : rows_.rows().front().name;
    if (PickPostingAccounts(doc.paymentKind, totals.taxable() ? 1 : 0, subject_, basis))
        return;

    FillIOFromInstitution();
    ClearCust();
    TCust.Rcust_Id = personId_;
    TCust.REGN = person_->egn;
    TCust.RBULSTAT = person_->bulstat;
    TCust.RVATN = person_->vatn;
    TCust.RNAME = (person_->name + QStringLiteral(" ") + person_->vidIni).trimmed();
    TCust.RNASMENAME = person_->nasme;
    TCust.RAddr = person_->addr;
    TCust.RMOL = edMol->text().trimmed();
    TCust.Receiver = {QString(), edReceiptDate->text(), edReceiver->text(), edIdCard->text(),
                      edCertificate->text()};

    doc.subject = subject_;
    doc.viddocId = viddocId_;
    doc.danCode = danCode_;
    doc.custId = TCust.Rcust_Id;
    doc.egn = TCust.REGN;
    doc.bulstat = TCust.RBULSTAT;
    doc.vatn = TCust.RVATN;
    doc.custName = TCust.RNAME;
    doc.month = month_;
    doc.notes = edNotes->text();
    doc.applyOsn = edApplyOsn->text();
    doc.bankId = TBanks.Id;
    doc.rows = rows_.rows();
    doc.lastDefCont = rows_.lastDefCont();
    TFeePosting posting(std::move(doc), TDT, InstitutionConfig.RDDSRATE);
    const QString refusal = posting.Refusal();
    if (!refusal.isEmpty()) {
        ShowWarning(refusal);
        return;
    }
    {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        try {
            posting.Prepare(tr);
        } catch (const RuleError& e) {
            ShowWarning(e.message());
            return;
        }
        tr.commit();
    }
    posting.header.token = token_.take();

    std::optional<ledger::PostedDocument> posted;
    try {
        posted = PostFeeDocumentInteractive(posting);
    } catch (const RuleError&) {
        // A refusal found inside the posting (the stock, the numbers) has said why by itself.
        return;
    }
    if (!posted)
        return;
    token_.reset();
    edNumber->setText(posting.number);
    // TIO and TCust were filled above for the printouts.
    ShowInvoicePrintKind(posted->orderId, posting.totals().taxable() ? 1 : 0, posting.document().paymentKind,
                         viddocName_, posting.accounts().KindDoc);
    rows_.Clear();
    ShowRows();
    btnNew->setEnabled(true);
}

void TfrmInvF::done(int result) {
    if (rows_.counter() > 0 &&
        !ConfirmYesNo(
            QStringLiteral("Имате въведени неосчетоводени %1 операции! Желаете ли да ги премахна и да "
                           "продължа с нова счетоводна статия?")
                .arg(rows_.counter())))
        return;
    rows_.Clear();
    trPerson_.commitIfActive();
    Datam->trRead.commitIfActive();
    QDialog::done(result);
}
