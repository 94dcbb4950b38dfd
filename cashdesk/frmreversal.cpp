/*
 * One window, TfrmInvAnF, carries out three reversals chosen by a TReversalFamily: annulling an
 * invoice, issuing a credit note against one, and annulling a cash order. The family decides the
 * captions, the hidden fields, the loader and the document date. The constructor builds the
 * layout; load then reads the document through the shared Datam->trRead, fill shows it, and the
 * optional loadStage hook runs between steps. ReverseDocument runs Reverse under the window's
 * posting token, and Reverse checks, prepares and posts the document once. For a credit note it
 * then previews the printout and enables the protocol. TfrmGetDocF searches issued documents and,
 * through ChooseClick's rule, opens one of these windows.
 */
#include "cashdesk/frmreversal.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "cashdesk/frmprotokol.h"
#include "cashdesk/qprint.h"
#include "cashdesk/qproto.h"
#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "foundation/widgets/registerwidgets.h"
#include "ledger/postingrun.h"
#include "persons/frmrefregisters.h"
#include "platform/fb/transaction.h"
#include "platform/grid/gridview.h"
#include "platform/report/format.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"

namespace {

using Kind = TReversalFamily::Kind;

// This is the same "dd.MM.yyyy" format that Reverse parses back out of edDate for a credit note,
// so the two have to keep matching.
QString DateText(QDate d) {
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

QLineEdit* ReadOnly(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setReadOnly(true);
    SetReadOnlyLook(e);
    return e;
}

}  // namespace

// kind is passed on to LoadInvoiceForReversal as the kind of the document being annulled.
void ShowInvoiceAnnul(int invoiceRowId, int kind) {
    TfrmInvAnF f(TReversalFamily::FeeInvoiceAnnulment(), invoiceRowId, kind);
    ui::execDialog(f);
}

void ShowCreditNote(int invoiceRowId, int kind) {
    TfrmInvAnF f(TReversalFamily::FeeCreditNote(), invoiceRowId, kind);
    ui::execDialog(f);
}

// The 0 kind has no effect here: load passes kind only to the invoice loader, never to
// LoadCashOrderForReversal.
void ShowPkoAnnul(int orderId) {
    TfrmInvAnF f(TReversalFamily::FeeCashOrderAnnulment(), orderId, 0);
    ui::execDialog(f);
}

TfrmInvAnF::TfrmInvAnF(TReversalFamily family, int id, int kind, QWidget* parent, LoadStage loadStage)
    : QDialog(parent), family_(std::move(family)), loadStage_(std::move(loadStage)) {
    // The rest of the constructor branches only on these two flags. An invoice annulment takes
    // every default caption.
    const bool cashOrder = family_.kind == Kind::CashOrderAnnulment;
    const bool creditNote = family_.kind == Kind::CreditNote;
    setObjectName(cashOrder ? QStringLiteral("TfrmPkoAnF") : QStringLiteral("TfrmInvAnF"));
    auto* top = new QVBoxLayout(this);
    lbTop = new QLabel(this);
    QFont f = lbTop->font();
    f.setBold(true);
    lbTop->setFont(f);
    top->addWidget(lbTop);

    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(cashOrder ? QStringLiteral("ПКО") : QStringLiteral("ДОКУМЕНТ"), this));
    head->addWidget(new QLabel(QStringLiteral("N:"), this));
    edNumber = ReadOnly(this);
    head->addWidget(edNumber);
    head->addWidget(new QLabel(QStringLiteral("Дата"), this));
    edDate = ReadOnly(this);
    head->addWidget(edDate);
    top->addLayout(head);

    auto* gbPerson = new QGroupBox(QStringLiteral("Получател"), this);
    auto* person = new QFormLayout(gbPerson);
    edName = ReadOnly(gbPerson);
    edEgn = ReadOnly(gbPerson);
    edBulstat = ReadOnly(gbPerson);
    edVatn = ReadOnly(gbPerson);
    person->addRow(QStringLiteral("Име"), edName);
    person->addRow(cashOrder ? QStringLiteral("Егн ") : QStringLiteral("Егн"), edEgn);
    person->addRow(cashOrder ? QStringLiteral("ЕИК") : QStringLiteral("Булстат"), edBulstat);
    person->addRow(QStringLiteral("ДДС N:"), edVatn);
    // The institution issued the document reversed: it stands as the supplier.
    auto* gbSupplier = new QGroupBox(QStringLiteral("Доставчик"), this);
    lbSupplier = new QLabel(gbSupplier);
    lbSupplier->setObjectName(QStringLiteral("lbSupplier"));
    lbSupplier->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The supplier block is built from InstitutionConfig, one trimmed value per line. For cash
    // orders the line with the institution's number is labelled "N: от НДР" rather than "ДДС N:".
    lbSupplier->setText(QStringList{InstitutionConfig.RInstitution.trimmed(),
                                    InstitutionConfig.REkatteName.trimmed(),
                                    QStringLiteral("Адрес ") + InstitutionConfig.RAddress.trimmed(),
                                    QStringLiteral("МОЛ. ") + InstitutionConfig.RMol.trimmed(),
                                    (cashOrder ? QStringLiteral("N: от НДР ") : QStringLiteral("ДДС N: ")) +
                                        InstitutionConfig.RDnom.trimmed(),
                                    QStringLiteral("Булстат ") + InstitutionConfig.RBulstat.trimmed()}
                            .join(QLatin1Char('\n')));
    (new QVBoxLayout(gbSupplier))->addWidget(lbSupplier);
    auto* parties = new QHBoxLayout;
    parties->addWidget(gbPerson, 1);
    parties->addWidget(gbSupplier, 1);
    top->addLayout(parties);
    auto* placeRow = new QHBoxLayout;
    placeRow->addWidget(new QLabel(QStringLiteral("Място на сделката"), this));
    lbPlace = new QLabel(InstitutionConfig.REkatteName.trimmed(), this);
    lbPlace->setObjectName(QStringLiteral("lbPlace"));
    placeRow->addWidget(lbPlace, 1);
    top->addLayout(placeRow);

    Grid = new grid::GridView(this);
    // These column keys must match, in name, the keys fill passes to setRows, or the cells stay
    // empty.
    Grid->setColumns({{QStringLiteral("ID"), QStringLiteral("N:")},
                      {QStringLiteral("NAME"), QStringLiteral("Наименование на стоката или услугата")},
                      {QStringLiteral("MEASURE"), QStringLiteral("Мярка")},
                      {QStringLiteral("AMOUNT"), QStringLiteral("Кол-во")},
                      {QStringLiteral("PRICE"), QStringLiteral("Ед.цена")},
                      {QStringLiteral("NVALUE"), QStringLiteral("Стойност"), QStringLiteral("##0.00")}});
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    top->addWidget(Grid, 1);

    auto* totals = new QFormLayout;
    edItems = ReadOnly(this);
    edBase = ReadOnly(this);
    edRate = ReadOnly(this);
    edVat = ReadOnly(this);
    edTotal = ReadOnly(this);
    totals->addRow(cashOrder ? QStringLiteral("Всичко") : QStringLiteral("Сума"), edItems);
    // For cash orders the base and rate edits are created but hidden, so fill can set them without
    // checking the family.
    if (!cashOrder) {
        totals->addRow(QStringLiteral("Дан.основа"), edBase);
        totals->addRow(QStringLiteral("ДДС %"), edRate);
    } else {
        edBase->hide();
        edRate->hide();
    }
    totals->addRow(QStringLiteral("ДДС"), edVat);
    totals->addRow(cashOrder ? QStringLiteral("Общо") : QStringLiteral("Сума за плащане"), edTotal);
    top->addLayout(totals);

    auto* gbPay = new QGroupBox(QStringLiteral("Начин на плащане"), this);
    auto* pay = new QHBoxLayout(gbPay);
    cbCash = new QCheckBox(QStringLiteral("В брой"), gbPay);
    cbBank = new QCheckBox(QStringLiteral("Платежно нареждане"), gbPay);
    pay->addWidget(cbCash);
    pay->addWidget(cbBank);
    // The payment boxes only show the document's payment kind, filled in by fill; the user cannot
    // change them. Reverse still reads them to pick the payment kind.
    gbPay->setEnabled(false);
    top->addWidget(gbPay);

    auto* notes = new QFormLayout;
    edNotes = LimitedEdit(this, 40);
    edApplyOsn = LimitedEdit(this, 40);
    btnApplyOsn = new QPushButton(QStringLiteral("..."), this);
    btnApplyOsn->setFixedWidth(28);
    btnApplyOsn->setAutoDefault(false);
    // The notes and reason fields exist but stay hidden for cash orders. Reverse still reads their
    // text, which then stays empty.
    if (!cashOrder) {
        notes->addRow(QStringLiteral("Забележка"), edNotes);
        auto* osnRow = new QHBoxLayout;
        osnRow->addWidget(edApplyOsn, 1);
        osnRow->addWidget(btnApplyOsn);
        notes->addRow(QStringLiteral("Основание за прилагане"), osnRow);
    } else {
        edNotes->hide();
        edApplyOsn->hide();
        btnApplyOsn->hide();
    }
    top->addLayout(notes);

    auto* buttons = new QHBoxLayout;
    btnReverse = new QPushButton(
        creditNote ? QStringLiteral("Издай КТ известие") : QStringLiteral("Анулирай документа"), this);
    btnProtocol = new QPushButton(
        creditNote ? QStringLiteral("Печат Протокол") : QStringLiteral("Издай протокол"), this);
    // The protocol button starts disabled. Reverse enables it only after a credit note has been
    // posted, and for cash orders it is never shown.
    btnProtocol->setEnabled(false);
    btnProtocol->setVisible(!cashOrder);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    buttons->addWidget(btnReverse);
    buttons->addWidget(btnProtocol);
    buttons->addStretch(1);
    buttons->addWidget(btnExit);
    top->addLayout(buttons);
    SetPanelMargins(top);
    connect(btnReverse, &QPushButton::clicked, this, &TfrmInvAnF::ReverseDocument);
    connect(btnProtocol, &QPushButton::clicked, this, &TfrmInvAnF::ProtocolClick);
    connect(btnApplyOsn, &QPushButton::clicked, this, &TfrmInvAnF::ApplyOsnClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    resize(720, 620);

    // Loading runs last because it fills the widgets created above. A refused load leaves them
    // empty and loaded_ false.
    load(id, kind);
}

// Each label is found through the form layout of the field's parent, here the "Получател" group.
// If that layout is not a form, or the field has no label, nothing changes.
void TfrmInvAnF::RelabelPerson(const QString& egn, const QString& bulstat) {
    for (auto [field, text] : {std::pair{edEgn, egn}, std::pair{edBulstat, bulstat}}) {
        auto* form = qobject_cast<QFormLayout*>(field->parentWidget()->layout());
        if (auto* label = form ? qobject_cast<QLabel*>(form->labelForField(field)) : nullptr)
            label->setText(text);
    }
}

// The shared read transaction is committed first, so any work still open on it is closed before
// this read starts.
void TfrmInvAnF::load(int id, int kind) {
    fb::Transaction& tr = Datam->trRead;
    tr.commitIfActive();
    tr.start();
    try {
        doc_ = family_.kind == Kind::CashOrderAnnulment
                   ? LoadCashOrderForReversal(tr, id, InstitutionConfig.RDDSRATE)
                   : LoadInvoiceForReversal(tr, id, kind, family_.person);
        loaded_ = true;
    } catch (const RuleError& e) {
        tr.commitIfActive();
        ShowWarning(e.message());
        return;
    }
    tr.commitIfActive();
    stageDone();
    fill();
}

// This is the hook tests use to look at the window part way through loading; it does nothing when
// empty. It runs once after the read and four times inside fill.
void TfrmInvAnF::stageDone() const {
    if (loadStage_)
        loadStage_(*this);
}

void TfrmInvAnF::fill() {
    const bool cashOrder = family_.kind == Kind::CashOrderAnnulment;
    const QString title = cashOrder ? QStringLiteral("Анулиране на ПКО") : doc_.kindName;
    setWindowTitle(title);
    lbTop->setText(title);
    stageDone();
    edName->setText(doc_.custName);
    edEgn->setText(doc_.egn);
    edBulstat->setText(doc_.bulstat);
    edVatn->setText(doc_.vatn);
    stageDone();
    // The amounts are worked out from the loaded document and the family, not read from the
    // document's row.
    const TReversalAmounts a = ReversalAmounts(doc_, family_);
    switch (family_.kind) {
        case Kind::InvoiceAnnulment:
            edNumber->setText(doc_.invNum);
            edDate->setText(DateText(doc_.invDate));
            break;
        // A credit note takes the server date and gets its own number only after posting. Its note
        // names the invoice it corrects: an invNum of " 123" is trimmed, giving "КТ изв.към 123/"
        // followed by the invoice's date.
        case Kind::CreditNote:
            edDate->setText(DateText(Datam->ServerDate()));
            edNotes->setText(
                QStringLiteral("КТ изв.към %1/%2").arg(doc_.invNum.trimmed(), DateText(doc_.invDate)));
            break;
        case Kind::CashOrderAnnulment:
            edNumber->setText(doc_.orderNumber);
            edDate->setText(DateText(sys::today()));
            break;
    }
    // Only an annulment takes the document's stored notes; a credit note keeps the reference
    // written just above.
    if (family_.kind == Kind::InvoiceAnnulment) {
        edNotes->setText(doc_.notes.trimmed());
    }
    edApplyOsn->setText(doc_.applyOsn.trimmed());
    edItems->setText(FormatSum(a.items));
    edBase->setText(FormatSum(a.base));
    edRate->setText(FormatSum(a.rate) + QStringLiteral(" %"));
    edVat->setText(FormatSum(a.vat));
    edTotal->setText(FormatSum(a.total));
    // A payment kind of 0 checks cash and 1 checks bank. Any other value leaves both unchecked,
    // and Reverse then asks for a payment.
    cbCash->setChecked(doc_.kindPayment == 0);
    cbBank->setChecked(doc_.kindPayment == 1);
    stageDone();
    std::vector<QVariantList> rows;
    // Each row's values must follow the order of the keys in the setRows call below.
    for (const TReversalLine& l : doc_.lines)
        rows.push_back({l.id, l.name, l.measure, l.amount, l.price, l.value});
    Grid->rows().setRows({QStringLiteral("ID"), QStringLiteral("NAME"), QStringLiteral("MEASURE"),
                          QStringLiteral("AMOUNT"), QStringLiteral("PRICE"), QStringLiteral("NVALUE")},
                         std::move(rows));
    stageDone();
}

void TfrmInvAnF::ReverseDocument() {
    // The press reads the window's posting token here, and Reverse later takes that token into the
    // posting's header.
    ledger::RunPress(token_.value(), [this] { Reverse(); });
}

// Every way of closing, including Изход and Escape through reject, ends up here. The close is
// ignored while MayLeaveDocument refuses it for this window's token.
void TfrmInvAnF::done(int result) {
    if (!ledger::MayLeaveDocument(token_.value()))
        return;
    QDialog::done(result);
}

void TfrmInvAnF::Reverse() {
    // After a lost answer the posting finds out first what became of the reversal: the family's
    // own refusals could not say whether it was written.
    if (beforeReverse && !ledger::OutcomeUndecided(token_.value()) && !beforeReverse())
        return;
    // kChoosePerson is shown only when the document loaded but no person was found for it. An
    // unloaded window, one already posted, or one with no lines gets kNoLines instead.
    if (!loaded_ || posted || doc_.lines.empty()) {
        ShowWarning(loaded_ && !doc_.personFound ? reversaltexts::kChoosePerson : reversaltexts::kNoLines);
        return;
    }
    if (!cbCash->isChecked() && !cbBank->isChecked()) {
        ShowWarning(reversaltexts::kChoosePayment);
        return;
    }
    TReversalPosting posting(doc_, family_);
    // If both boxes are checked, bank wins and the payment kind is 1.
    posting.paymentKind = cbBank->isChecked() ? 1 : 0;
    posting.serverDate = Datam->ServerDate();
    // A credit note is dated from the date shown in edDate, which fill set to the server date. A
    // cash order is dated today, and an annulment keeps the invoice's own date.
    posting.documentDate = family_.kind == Kind::CreditNote
                               ? QDate::fromString(edDate->text(), QStringLiteral("dd.MM.yyyy"))
                               : (family_.kind == Kind::CashOrderAnnulment ? sys::today() : doc_.invDate);
    posting.notes = edNotes->text();
    posting.applyOsn = edApplyOsn->text();
    posting.header.token = token_.take();
    {
        fb::Transaction& tr = Datam->trRead;
        tr.commitIfActive();
        tr.start();
        try {
            // Prepare reads through the shared transaction, which is started fresh here. A
            // RuleError from it is shown as a warning and nothing is posted.
            posting.Prepare(tr);
        } catch (const RuleError& e) {
            tr.commitIfActive();
            ShowWarning(e.message());
            return;
        }
        tr.commitIfActive();
    }
    // A result that tests false means nothing was posted, and the window stays as it was so the
    // user can try again.
    posted = PostReversalInteractive(posting);
    if (!posted)
        return;
    // One reversal per showing: a second press finds no lines.
    doc_.lines.clear();
    Grid->rows().clear();
    if (family_.kind == Kind::CreditNote) {
        edNumber->setText(posting.number);
        creditNoteRowId_ = posting.creditNoteRowId;
        // The printout names the institution and the person from the global records: they are
        // those of the reversed document, not of whatever the desk printed last.
        FillIOFromInstitution();
        LoadCustById(doc_.custId);
        TQinvoiceF print;
        print.orderId = posted->orderId;
        // The printout's taxable flag is 1 when the posting's amounts are taxable and 0 otherwise.
        print.taxable = posting.amounts().taxable ? 1 : 0;
        print.paymentKind = posting.paymentKind;
        print.caption = QStringLiteral("КРЕДИТНО ИЗВЕСТИЕ");
        print.Preview();
        btnProtocol->setEnabled(true);
    }
}

void TfrmInvAnF::ProtocolClick() {
    // A credit note prints the protocol for the original invoice row together with the credit
    // note's own row, which Reverse stored after posting.
    if (family_.kind == Kind::CreditNote)
        printProtocol(doc_.invoiceRowId, creditNoteRowId_);
    else
        // The annulment writes no row of its own: the annulled row names the reversing document.
        ShowAnnulProtocol(doc_.invoiceRowId, doc_.invoiceRowId);
}

void TfrmInvAnF::ApplyOsnClick() {
    // An empty pick leaves the reason as it was. A longer one is cut to the field's limit of 40
    // characters.
    const QString osn = PickApplyOsn().trimmed();
    if (!osn.isEmpty())
        edApplyOsn->setText(osn.left(40));
}

// ---------------------------------------------------------------- the search windows

void ShowInvoiceStorno(int kind) {
    // false selects an invoice search, and kind picks the document type whose name heads the
    // window.
    TfrmGetDocF f(false, kind);
    ui::execDialog(f);
}

void ShowPkoAnnulment() {
    TfrmGetDocF f(true, 0);
    ui::execDialog(f);
}

TfrmGetDocF::TfrmGetDocF(bool cashOrders, int kind, QWidget* parent)
    : QDialog(parent), cashOrders_(cashOrders) {
    setWindowTitle(QStringLiteral("Търсене на документ"));
    auto* top = new QVBoxLayout(this);
    lbTop = new QLabel(this);
    QFont f = lbTop->font();
    f.setBold(true);
    lbTop->setFont(f);
    top->addWidget(lbTop);
    if (cashOrders) {
        lbTop->setText(QStringLiteral("ПКО по такси и услуги"));
    } else {
        QString name;
        // The name of the document type is read from Viddoc. If kind is unknown, the heading shows
        // "За: " with nothing after it.
        fb::Transaction& tr = Datam->trRead;
        tr.commitIfActive();
        tr.start();
        fb::Query q(tr, QStringLiteral("select NAME from Viddoc where ID = :id"));
        q.bind(QStringLiteral("id"), kind).exec();
        if (q.next())
            name = q.value(0).toString().trimmed();
        q.close();
        tr.commitIfActive();
        lbTop->setText(QStringLiteral("За: ") + name);
    }

    auto* gb = new QGroupBox(QStringLiteral("Критерии за търсене на издаден документ"), this);
    auto* form = new QFormLayout(gb);
    // One validator, owned by the dialog, accepts only digits and spaces. The number field and the
    // field for the person's number share it.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]*")), this);
    edNumber = AddLimitedEdit(form, QStringLiteral("Документ N:"), gb, 10);
    edNumber->setValidator(digits);
    edDate = AddLimitedEdit(form, QStringLiteral("От дата"), gb, 10);
    // A date typed only partly into the mask adds no date to the search, because Criteria keeps
    // the date only when IsDateText accepts the text.
    edDate->setInputMask(QStringLiteral("99.99.9999;_"));
    edDnom = AddLimitedEdit(form, QStringLiteral("N: от НДР или Егн на контрагента"), gb, 10);
    edDnom->setValidator(digits);
    edBulstat = AddLimitedEdit(form, QStringLiteral("Булстат:"), gb, 15);
    edName = AddLimitedEdit(form, QStringLiteral("Име или част от име на контрагента"), gb, 40);
    cbAnywhere = new QCheckBox(QStringLiteral("Търси от име"), gb);
    form->addRow(QString(), cbAnywhere);
    connect(cbAnywhere, &QCheckBox::toggled, this, [this](bool on) {
        cbAnywhere->setText(on ? QStringLiteral("Търси по част от име") : QStringLiteral("Търси от име"));
    });
    top->addWidget(gb);

    Grid = new grid::GridView(this);
    if (cashOrders)
        Grid->setColumns({{QStringLiteral("INVOICE_NUM"), QStringLiteral("ПКО.N:")},
                          {QStringLiteral("DATE_O"), QStringLiteral("От дата"), QStringLiteral("dd.MM.yyyy")},
                          {QStringLiteral("DNOM"), QStringLiteral("Дан.N:/Егн")},
                          {QStringLiteral("BULSTAT"), QStringLiteral("Булстат")},
                          {QStringLiteral("CUSTNAME"), QStringLiteral("Контрагент")}});
    else
        SetInvoiceColumns(QStringLiteral("Контрагент"), true);
    // The key field is ORDER_ID for cash orders and ID for invoices. ChooseClick reads the same
    // field to get the id it opens.
    Grid->rows().setKeyField(cashOrders ? QStringLiteral("ORDER_ID") : QStringLiteral("ID"));
    Grid->setDichromatic(HasDichromatic);
    Grid->setMultiSelect(false);
    top->addWidget(Grid, 1);
    lbCurrent = new QLabel(this);
    lbCurrent->setObjectName(QStringLiteral("lbCurrent"));
    top->addWidget(lbCurrent);
    lbStatus = new QLabel(this);
    top->addWidget(lbStatus);

    auto* buttons = new QHBoxLayout;
    btnSearch = new QPushButton(QStringLiteral("Търси"), this);
    btnReset = new QPushButton(QStringLiteral("Отново"), this);
    btnChoose = new QPushButton(QStringLiteral("Избери"), this);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    for (QPushButton* b : {btnSearch, btnReset, btnChoose}) buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnExit);
    top->addLayout(buttons);
    SetPanelMargins(top);
    connect(btnSearch, &QPushButton::clicked, this, &TfrmGetDocF::SearchClick);
    connect(btnReset, &QPushButton::clicked, this, &TfrmGetDocF::ResetClick);
    connect(btnChoose, &QPushButton::clicked, this, &TfrmGetDocF::ChooseClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    // Enter searches while a criterion is being typed and chooses once the list is filled.
    for (QLineEdit* e : {edNumber, edDate, edDnom, edBulstat, edName})
        connect(e, &QLineEdit::textEdited, this, [this] { btnSearch->setDefault(true); });
    // If doubleClickText is set, a double click shows that text and does not choose the row.
    connect(Grid, &QAbstractItemView::doubleClicked, this, [this] {
        if (doubleClickText.isEmpty())
            ChooseClick();
        else
            ShowInfo(doubleClickText);
    });
    connect(Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfrmGetDocF::UpdateStatus);
    resize(820, 560);
    // ResetClick starts the window with empty criteria, an empty list, and Търси as the default
    // button.
    ResetClick();
}

void TfrmGetDocF::ResetClick() {
    for (QLineEdit* e : {edNumber, edDate, edDnom, edBulstat, edName}) e->clear();
    cbAnywhere->setChecked(false);
    Grid->rows().clear();
    lbCurrent->clear();
    lbStatus->clear();
    edNumber->setFocus();
    btnSearch->setDefault(true);
}

void TfrmGetDocF::SetInvoiceColumns(const QString& counterpart, bool bulstatColumn) {
    std::vector<grid::GridColumn> columns{
        {QStringLiteral("INVNUM"), QStringLiteral("Док.N:")},
        {QStringLiteral("INVDATE"), QStringLiteral("От дата"), QStringLiteral("dd.MM.yyyy")},
        {QStringLiteral("ISVALID"),
         QStringLiteral("[]"),
         QString(),
         0,
         {},
         {},
         false,
         {},
         [](const QVariant& v) { return v.toInt() == 1 ? QStringLiteral("✓") : QStringLiteral("✗"); }},
        {QStringLiteral("VIDNAME"), QStringLiteral("Вид документ")},
        {QStringLiteral("DNOM"), QStringLiteral("Дан.N:/Егн")}};
    if (bulstatColumn)
        columns.push_back({QStringLiteral("BULSTAT"), QStringLiteral("Булстат")});
    columns.push_back({QStringLiteral("SUPPNAME"), counterpart});
    columns.push_back({QStringLiteral("AMOUNT_ITEMS"), QStringLiteral("Всичко"), QStringLiteral("##0.00")});
    columns.push_back(
        {QStringLiteral("AMOUNT_DDS"), QStringLiteral("Начислен ДДС"), QStringLiteral("##0.00")});
    columns.push_back({QStringLiteral("AMOUNT_TOTAL"), QStringLiteral("Общо"), QStringLiteral("##0.00")});
    Grid->setColumns(std::move(columns));
}

// A default TDocSearchCriteria keeps its own date when the typed text is not a full date. Every
// other criterion is taken as typed.
TDocSearchCriteria TfrmGetDocF::Criteria() const {
    TDocSearchCriteria c;
    c.number = edNumber->text();
    if (IsDateText(edDate->text()))
        c.date = QDate::fromString(edDate->text(), QStringLiteral("dd.MM.yyyy"));
    c.dnom = edDnom->text();
    c.bulstat = edBulstat->text();
    c.name = edName->text();
    c.anywhereInName = cbAnywhere->isChecked();
    return c;
}

void TfrmGetDocF::SearchClick() {
    const TDocSearchCriteria c = Criteria();
    // The optional searchRefusal hook can stop the search with a warning before any SQL is built.
    if (searchRefusal) {
        const QString refusal = searchRefusal(c);
        if (!refusal.isEmpty()) {
            ShowWarning(refusal);
            return;
        }
    }
    TDocSearch s = buildSearch ? buildSearch(c) : cashOrders_ ? BuildPkoSearch(c) : BuildInvoiceSearch(c);
    // This text replace adds each row's VIDNAME for the "Вид документ" column. It changes the SQL
    // only when it contains exactly "select * from Invoices"; otherwise the column stays empty.
    if (!cashOrders_)
        s.sql.replace(
            QStringLiteral("select * from Invoices"),
            QStringLiteral("select i.*, (select NAME from Viddoc v where v.ID = i.VIDDOCID) VIDNAME "
                           "from Invoices i"));
    fb::Transaction& tr = Datam->trRead;
    tr.commitIfActive();
    tr.start();
    fb::Query q(tr, s.sql);
    for (const auto& [name, value] : s.params) q.bind(name, value);
    q.exec();
    Grid->rows().load(q);
    q.close();
    tr.commitIfActive();
    Grid->setFocus();
    // When the search finds rows, the first one becomes current and Избери becomes the default
    // button, so Enter chooses it.
    if (Grid->rows().rowCount() > 0) {
        Grid->setCurrentIndex(Grid->rows().index(0, 0));
        btnChoose->setDefault(true);
    }
    UpdateStatus();
}

void TfrmGetDocF::UpdateStatus() {
    const int row = Grid->currentIndex().row();
    const auto v = [&](const char* f) { return Grid->rows().value(row, QLatin1String(f)); };
    // With no current row, both lines are cleared.
    if (row < 0) {
        lbCurrent->clear();
    } else {
        const auto amount = [&](const char* f) {
            return report::formatNumber(v(f).toDouble(), QStringLiteral("##0.00"));
        };
        lbCurrent->setText(
            cashOrders_ ? QStringLiteral("%1 %2   Сума на документа %3   Начислен ДДС %4   Всичко сума %5")
                              .arg(personCaption, v("CUSTNAME").toString().trimmed(), amount("AMAUNT_ITEMS"),
                                   amount("AMAUNT_DDS"), amount("AMAUNT_TOTAL"))
                        : QStringLiteral("%1 %2   Сума на документа %3   Начислен ДДС %4   Всичко сума %5")
                              .arg(personCaption, v("SUPPNAME").toString().trimmed(), amount("AMOUNT_ITEMS"),
                                   amount("AMOUNT_DDS"), amount("AMOUNT_TOTAL")));
    }
    // The status line about the reversal is shown only for invoices, built from the row's ISVALID
    // flag and the old and new numbers and dates.
    if (cashOrders_ || row < 0) {
        lbStatus->clear();
        return;
    }
    lbStatus->setText(ReversalStatusLine(v("ISVALID").toInt() == 1, v("OLDINVNUM").toString(),
                                         v("OLDINVDATE").toDate(), v("NEWINVNUM").toString(),
                                         v("NEWINVDATE").toDate()));
}

void TfrmGetDocF::ChooseClick() {
    const int row = Grid->currentIndex().row();
    if (row < 0)
        return;
    const auto v = [&](const char* f) { return Grid->rows().value(row, QLatin1String(f)); };
    const int id = v(cashOrders_ ? "ORDER_ID" : "ID").toInt();
    // A row with no positive id is ignored.
    if (id <= 0)
        return;
    const TReversalChoice choice =
        cashOrders_  ? ChoosePkoReversal(v("PKO_NUM").toString(), v("DATE_O").toDate(), WorkYear)
        : chooseRule ? chooseRule(v("ISVALID").toInt() == 1, v("VIDDOCID").toInt(), v("INVDATE").toDate())
                     : ChooseReversal(v("ISVALID").toInt() == 1, v("VIDDOCID").toInt(), v("INVDATE").toDate(),
                                      WorkYear, sys::today());
    switch (choice.action) {
        case TReversalChoice::Action::Refused:
            // A refusal returns before the list is cleared, so the user can still pick another
            // row.
            ShowWarning(choice.refusal);
            return;
        case TReversalChoice::Action::Annul:
            // A choice with kind 0 falls back to kViddocInvoice.
            openAnnul(id, choice.kind != 0 ? choice.kind : kViddocInvoice);
            break;
        case TReversalChoice::Action::CreditNote:
            openCreditNote(id, kViddocCreditNote);
            break;
        case TReversalChoice::Action::AnnulCashOrder:
            openPkoAnnul(id);
            break;
    }
    // The result is searched again after a reversal.
    Grid->rows().clear();
    lbStatus->clear();
}
