/*
 * Builds the cash-desk dialogs that pay an obliged person's obligations through an invoice. The
 * entry dialog checks the subject and the kind, then opens either the invoice or the annulment
 * view. The invoice dialog collects the recipient, the rows, the receiver and the payment kind,
 * and passes them with its row list to taxfreepay::PostTaxFreeInvoice. Rows come from the row
 * dialog, which asks one of two pickers for a month's due or an obligation's interest and fills
 * its text and price from that pick. Each step is reached through a std::function member
 * (openInvoice, askRow, askDue, askInterest) that defaults to the free functions here, so any step
 * can be replaced.
 */
#include "obligations/frmtaxfreepay.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

#include "cashdesk/postingaccounts.h"
#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "foundation/widgets/registerwidgets.h"
#include "obligations/taxfreeaccrual.h"
#include "obligations/taxfreemodules.h"
#include "platform/fb/query.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"
#include "rent/register/rentbase.h"

using namespace taxfreepay;

namespace {

// Shared by the "+" button's tooltip and the grid's add-row action text, so both say the same
// thing.
const QString kAddRowText = QStringLiteral("Нова стока услуга към фактурата");

// The validator accepts digits with at most one decimal point or comma, such as "12,5" or "12.",
// and rejects "-3" and "1.2.3". Because every part of the pattern is optional, an empty text is
// also accepted.
QLineEdit* MoneyEdit(QWidget* parent) {
    auto* e = new QLineEdit(FormatSum(0), parent);
    e->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*([.,][0-9]*)?")), e));
    e->setAlignment(Qt::AlignRight);
    WideEnoughFor(e, QStringLiteral("9999999.99"));
    return e;
}

// Copies the text and turns a comma into a dot before parsing, so "12,50" reads as 12.5 and the
// edit itself is left unchanged.
double MoneyOf(const QLineEdit* e) {
    return TextToFloat(QString(e->text()).replace(u',', u'.'));
}

// Formats an amount for the partida labels, adding the " лв." suffix to FormatSum's text.
QString Lv(double x) {
    return FormatSum(x) + QStringLiteral(" лв.");
}

}  // namespace

// ---------------------------------------------------------------- entry points

void ShowTaxFreePayment() {
    // The dialog lives on the stack, so it is destroyed when execDialog returns.
    TfrmBefDealTaxFreeF f;
    ui::execDialog(f);
}

void ShowTaxFreeInvoice(int subject, int viddocId, const QString& caption) {
    TfrmInvTaxFreeF f(subject, viddocId);
    f.setWindowTitle(caption);
    ui::execDialog(f);
}

// The result is inverted, so true means the dialog was not accepted. This matches the askRow
// contract, where true means cancelled and otherwise the row waits in Ttemp.
bool AskTaxFreeInvoiceRow(int custId) {
    TfrmInvRowTaxFreeF f(custId);
    return ui::execDialog(f) != QDialog::Accepted;
}

// Returns the picker's choice only on acceptance; on any other close it returns a
// default-constructed TPick.
TPick AskTaxFreeDuePayment(int custId) {
    TfrmTaxFreeKTF f(custId);
    return ui::execDialog(f) == QDialog::Accepted ? f.Pick() : TPick{};
}

TPick AskTaxFreeInterestPayment(int custId) {
    TfrmTaxFreeKTLF f(custId);
    return ui::execDialog(f) == QDialog::Accepted ? f.Pick() : TPick{};
}

// ---------------------------------------------------------------- "Условие"

TfrmBefDealTaxFreeF::TfrmBefDealTaxFreeF(QWidget* parent)
    : QDialog(parent), openStorno([] { modules::ShowTaxFreeInvoiceStorno(); }) {
    setWindowTitle(QStringLiteral("Условие"));
    ViddocCombo = new QComboBox(this);
    // The item data is not read back. OkClick maps index 0 to the invoice and index 1 to the
    // annulment, so the order of these two items matters.
    ViddocCombo->addItem(QStringLiteral("Фактура"), kEntryInvoice);
    ViddocCombo->addItem(QStringLiteral("Сторниране на документ"), kEntryStorno);
    dblArticle = new QComboBox(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Вид документ"), ViddocCombo);
    form->addRow(QStringLiteral("Предмет"), dblArticle);
    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;
    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addLayout(buttons.row);
    connect(btnOk, &QPushButton::clicked, this, &TfrmBefDealTaxFreeF::OkClick);

    // Uses the shared Datam transaction, starting it if needed, and commits right after the combo
    // is filled so that nothing stays open while the dialog waits.
    fb::Transaction& tr = Datam->Transaction;
    tr.ensureStarted();
    // Only rows whose Id equals kSubject are loaded, so the combo can offer nothing but that
    // subject.
    FillComboFromQuery(dblArticle, tr, QStringLiteral("Select * from Article where Id=:Id Order by Id"),
                       {{QStringLiteral("Id"), kSubject}}, QStringLiteral("ID"), QStringLiteral("NAME"));
    tr.commit();
    ViddocCombo->setCurrentIndex(0);
    // When the query returned nothing, the index is -1, and OkClick then returns without a
    // message.
    dblArticle->setCurrentIndex(dblArticle->count() > 0 ? 0 : -1);
    setMinimumWidth(420);
    btnOk->setFocus();
}

void TfrmBefDealTaxFreeF::keyPressEvent(QKeyEvent* event) {
    // Enter anywhere in the dialog is "Добре".
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OkClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmBefDealTaxFreeF::OkClick() {
    // Index 0 or 1 maps to a kind. Only -1 (nothing chosen) leaves kind at 0.
    const int kind = ViddocCombo->currentIndex() == 0   ? kEntryInvoice
                     : ViddocCombo->currentIndex() == 1 ? kEntryStorno
                                                        : 0;
    // The checks run in order: no article returns silently, a wrong subject warns, and a missing
    // kind warns. The dialog stays open after a document is opened, so several documents can be
    // made in a row.
    if (dblArticle->currentIndex() < 0)
        return;
    // The chosen item's code, with -1 when it has none, must equal kSubject.
    if (ComboCodeOr(dblArticle, -1) != kSubject) {
        ShowWarning(texts::kNotThisSubject);
        return;
    }
    if (kind == 0) {
        ShowWarning(texts::kChooseKind);
        return;
    }
    const QString caption = QStringLiteral("Предмет: %1").arg(dblArticle->currentText());
    if (kind == kEntryInvoice) {
        // Each opener is checked for emptiness, so a test can clear it and the click then does
        // nothing.
        if (openInvoice)
            openInvoice(kSubject, kEntryInvoice, caption);
    } else if (openStorno) {
        openStorno();
    }
}

// ---------------------------------------------------------------- "Фактура"

TfrmInvTaxFreeF::TfrmInvTaxFreeF(int subject, int viddocId, QWidget* parent)
    : QDialog(parent), subject_(subject), viddocId_(viddocId) {
    setWindowTitle(QStringLiteral("Фактура"));
    resize(900, 660);
    auto* top = new QVBoxLayout(this);
    // Close-set, so that the window fits a 1366x768 screen with its frame.
    top->setContentsMargins(6, 6, 6, 6);
    top->setSpacing(3);

    // Recipient, found by its identifier, and supplier.
    auto* parties = new QHBoxLayout;
    // The panel owns the identifier and MOL edits; the dialog keeps aliases to them and names them
    // for lookup by object name.
    recipient = new desk::TRecipientPanel({.molName = "edtMOl"}, this);
    edtVATN = recipient->edFind;
    edtVATN->setObjectName(QStringLiteral("edtVATN"));
    edtMOl = recipient->edMol;
    parties->addWidget(recipient, 1);
    supplier = new desk::TSupplierBox(this);
    parties->addWidget(supplier, 1);

    // Title, number and date.
    auto* title = new QHBoxLayout;
    title->addWidget(desk::DocumentTitle(QStringLiteral("ФАКТУРА"), this));
    title->addStretch();
    title->addWidget(new QLabel(QStringLiteral("N:"), this));
    EdtInvNum = desk::ReadOnlyBox(this);
    EdtInvNum->setObjectName(QStringLiteral("EdtInvNum"));
    WideEnoughFor(EdtInvNum, QStringLiteral("AB/0000000"));
    title->addWidget(EdtInvNum);
    title->addWidget(new QLabel(QStringLiteral("Дата"), this));
    edtInvDAte = LimitedEdit(this, 10, "edtInvDAte");
    // The mask needs two, two and four digits, with '_' shown for blanks.
    edtInvDAte->setInputMask(QStringLiteral("99.99.9999;_"));
    WideEnoughFor(edtInvDAte, QStringLiteral("00.00.00000"));
    title->addWidget(edtInvDAte);
    top->addLayout(title);
    top->addLayout(parties);

    // The strip with the kind of document and the button that adds a row.
    auto* strip = new QHBoxLayout;
    lbKindName = new QLabel(this);
    lbKindName->setStyleSheet(QStringLiteral("background: yellow; font-weight: bold;"));
    btnAddRow = new QPushButton(QStringLiteral("+"), this);
    btnAddRow->setFixedWidth(28);
    btnAddRow->setAutoDefault(false);
    btnAddRow->setToolTip(kAddRowText);
    strip->addWidget(lbKindName, 1);
    strip->addWidget(btnAddRow);
    top->addLayout(strip);

    // rowsGrid_ owns the grid wrapper; grid is only a pointer to its view, and it lives while
    // rowsGrid_ does.
    rowsGrid_ = std::make_unique<desk::TRowsGrid>(this, desk::RowsGridOptions{.addText = kAddRowText});
    grid = rowsGrid_->grid;
    rowsGrid_->actAddRow->setStatusTip(QStringLiteral("<Ins> - За добавяне на редове към фактурата"));
    auto* actCancel = new QAction(QStringLiteral("Отмени сделката"), this);
    auto* actExit = new QAction(QStringLiteral("Изход"), this);
    // Adding these to the grid's actions makes cancel and exit reachable from the grid itself, not
    // only from the buttons.
    grid->addAction(actCancel);
    grid->addAction(actExit);
    top->addWidget(grid, 1);
    // Created here but placed later, at the end of the "Плащания" row.
    auto* status = new QLabel(QStringLiteral("<Ins> - За добавяне на редове към фактурата"), this);

    // The receipt and the representative; the payment and the totals.
    auto* lower = new QHBoxLayout;
    auto* rf = new QFormLayout;
    edtPolSO = LimitedEdit(this, 40, "edtPolSO");
    rf->addRow(QStringLiteral("Отговорен за стопанската операция"), edtPolSO);
    edtPolDAte = desk::ReadOnlyBox(this);
    edtPolDAte->setObjectName(QStringLiteral("edtPolDAte"));
    rf->addRow(QStringLiteral("Стоката/услугата получена на"), edtPolDAte);
    receiver_ = desk::AddReceiverRows(rf, this, "edtPol", "edtLK", "edtUdoNum");
    edtPol = receiver_.edReceiver;
    edtLK = receiver_.edIdCard;
    edtUdoNum = receiver_.edCertificate;
    lower->addLayout(rf, 2);

    auto* right = new QVBoxLayout;
    payment = new desk::TPaymentKindPanel(this);
    cbCashe = payment->chkCash;
    cbNoCashe = payment->chkBank;
    right->addWidget(payment);
    auto* tf = new QFormLayout;
    nAmount_Items = desk::AmountBox(this);
    nAmount_DDS = desk::AmountBox(this);
    nAmount_Total = desk::AmountBox(this);
    for (QLineEdit* e : {nAmount_Items, nAmount_DDS, nAmount_Total})
        WideEnoughFor(e, QStringLiteral("9999999.99"));
    tf->addRow(QStringLiteral("Всичко"), nAmount_Items);
    tf->addRow(QStringLiteral("ДДС"), nAmount_DDS);
    tf->addRow(QStringLiteral("Общо"), nAmount_Total);
    right->addLayout(tf);
    lower->addLayout(right, 1);
    top->addLayout(lower);

    auto* views = new QHBoxLayout;
    btnPayments = new QPushButton(QStringLiteral("Плащания"), this);
    btnUnpaid = new QPushButton(QStringLiteral("Неплатени фактури"), this);
    for (QPushButton* b : {btnPayments, btnUnpaid}) {
        b->setAutoDefault(false);
        views->addWidget(b);
    }
    views->addStretch();
    views->addWidget(status);
    top->addLayout(views);
    const desk::TActionRow actions = desk::MakeActionRow(this, {.newButton = true});
    btnPost = actions.btnPost;
    btnPost->setText(QStringLiteral("Осчетоводи сделката"));
    btnNew = actions.btnNew;
    btnCancel = actions.btnCancel;
    btnCancel->setText(QStringLiteral("Отмени сделката"));
    btnExit = actions.btnExit;
    top->addLayout(actions.row);

    // When a person is shown, their MOL is copied into the receiver field "От:". When the person
    // is removed, the receipt date goes back to today and the receiver fields are cleared.
    connect(recipient, &desk::TRecipientPanel::personShown, this,
            [this] { edtPol->setText(edtMOl->text()); });
    connect(recipient, &desk::TRecipientPanel::personRemoved, this, [this] {
        edtPolDAte->setText(desk::TodayText());
        receiver_.Clear();
    });
    // The receipt date follows the invoice date as it is typed.
    connect(edtInvDAte, &QLineEdit::textChanged, this, [this](const QString& t) { edtPolDAte->setText(t); });
    connect(btnAddRow, &QPushButton::clicked, this, &TfrmInvTaxFreeF::AddRowClick);
    connect(rowsGrid_->actAddRow, &QAction::triggered, this, &TfrmInvTaxFreeF::AddRowClick);
    connect(rowsGrid_->actRemoveRow, &QAction::triggered, this, &TfrmInvTaxFreeF::RemoveRowClick);
    connect(actCancel, &QAction::triggered, this, &TfrmInvTaxFreeF::CancelDealClick);
    connect(actExit, &QAction::triggered, this, &QDialog::reject);
    connect(btnPost, &QPushButton::clicked, this, &TfrmInvTaxFreeF::PostTaxFreeInvoice);
    connect(btnNew, &QPushButton::clicked, this, &TfrmInvTaxFreeF::ResetTaxFreeInvoice);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmInvTaxFreeF::CancelDealClick);
    connect(btnPayments, &QPushButton::clicked, this, &TfrmInvTaxFreeF::PaymentsClick);
    connect(btnUnpaid, &QPushButton::clicked, this, &TfrmInvTaxFreeF::UnpaidInvoicesClick);
    InstallEnterAsTab(this);

    edtMOl->clear();
    {
        // A separate read-committed no-wait transaction reads the kind's name. If no row matches
        // viddocId_, viddocName_ stays empty and the yellow strip is blank.
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        fb::Query q(tr, QStringLiteral("Select * from Viddoc where id=:pId;"));
        q.bind(QStringLiteral("pId"), viddocId_).exec();
        if (q.next())
            viddocName_ = q.value(QStringLiteral("NAME")).toString().trimmed();
        q.close();
        tr.commit();
    }
    lbKindName->setText(viddocName_);
    // Sets the opening state. Because rows_ is still empty here, the reset also restarts the row
    // counter.
    ResetTaxFreeInvoice();
}

TfrmInvTaxFreeF::~TfrmInvTaxFreeF() = default;

void TfrmInvTaxFreeF::ResetTaxFreeInvoice() {
    supplier->Fill();
    // Drops the previous document's identity, so the next posting counts as a new document.
    token_.reset();
    // The posting month is fixed at reset time, not at posting time.
    month_ = sys::today().month();
    // The counter numbers the rows listed; rows kept over "Нова" keep their numbers.
    if (rows_.rows().empty())
        rows_.Clear();
    // Stays disabled until a posting succeeds.
    btnNew->setEnabled(false);
    recipient->Remove();
    EdtInvNum->clear();
    edtInvDAte->setText(desk::TodayText());
    edtPolDAte->setText(desk::TodayText());
    payment->Set(kPayCash);
    edtPolSO->clear();
    receiver_.Clear();
    edtMOl->clear();
    // Refreshes the grid and the totals, then puts focus on the identifier so the cashier starts
    // by finding the person.
    ShowRows();
    edtVATN->setFocus();
}

void TfrmInvTaxFreeF::FindTaxFreeRecipient() {
    recipient->Find();
}

void TfrmInvTaxFreeF::ShowRows() {
    rowsGrid_->Show(rows_.rows());
    // The boxes only show what the rows add up to; the posting takes it again from the rows.
    const TFeeTotals t = rows_.Totals(0);
    nAmount_Items->setText(FormatSum(t.items));
    nAmount_DDS->setText(FormatSum(0));
    nAmount_Total->setText(FormatSum(t.items));
}

void TfrmInvTaxFreeF::AddRowClick() {
    // A row needs a chosen person, because the row dialog and its pickers work on that person's
    // obligations.
    if (!recipient->chosen()) {
        ShowWarning(feetexts::kChoosePerson);
        return;
    }
    // Adds nothing when no row dialog is set or when the dialog was cancelled (it returned true).
    if (!askRow || askRow(recipient->personId()))
        return;
    // Takes the confirmed row from Ttemp, together with the partida PartidaOfTemp finds for it.
    rows_.AddFromTemp(Ttemp, PartidaOfTemp(Ttemp));
    ShowRows();
}

void TfrmInvTaxFreeF::RemoveRowClick() {
    // The row count is passed so that a missing or stale selection comes back negative and is
    // ignored.
    const int row = rowsGrid_->currentRow(rows_.rows().size());
    if (row < 0)
        return;
    rows_.Remove(size_t(row));
    ShowRows();
}

void TfrmInvTaxFreeF::CancelDealClick() {
    // Asks for confirmation based on the row counter and the current token. Declining leaves
    // everything as it was.
    if (!desk::ConfirmCancelRows(rows_.counter(), token_.value()))
        return;
    // Clearing first means ResetTaxFreeInvoice sees no rows and restarts the counter too.
    rows_.Clear();
    ResetTaxFreeInvoice();
}

void TfrmInvTaxFreeF::PostTaxFreeInvoice() {
    TPaymentInput in;
    in.identifier = edtVATN->text();
    in.chosen = recipient->chosen();
    // A payer is attached only when the panel holds a person. The MOL goes into the payer trimmed,
    // and into in.mol exactly as typed.
    if (const std::optional<desk::TDeskPerson>& p = recipient->person()) {
        TPayer payer;
        payer.id = p->id;
        payer.egn = p->egn;
        payer.bulstat = p->bulstat;
        payer.vatn = p->vatn;
        payer.name = p->name;
        payer.nasme = p->nasme;
        payer.addr = p->addr;
        payer.mol = edtMOl->text().trimmed();
        in.payer = payer;
    }
    in.cash = cbCashe->isChecked();
    in.bank = cbNoCashe->isChecked();
    in.dateText = edtInvDAte->text();
    in.month = month_;
    in.mol = edtMOl->text();
    in.responsible = edtPolSO->text();
    in.receiptDate = edtPolDAte->text();
    in.receiver = edtPol->text();
    in.idCard = edtLK->text();
    in.certificate = edtUdoNum->text();
    in.viddocName = viddocName_;
    // The token moves into the input, so the posting can tell a repeated press of the same
    // document apart from a new one.
    in.token = token_.take();
    const std::optional<TPosted> posted = taxfreepay::PostTaxFreeInvoice(in, rows_);
    // On failure the form keeps its rows and header unchanged, so the cashier can correct them and
    // post again.
    if (!posted)
        return;
    // On success the number is shown, the rows are emptied, and "Нова" becomes available to start
    // the next document.
    token_.reset();
    EdtInvNum->setText(posted->number);
    rows_.Clear();
    ShowRows();
    btnNew->setEnabled(true);
}

void TfrmInvTaxFreeF::PaymentsClick() {
    QDate from, to;
    // The operations are shown only if the period dialog returns true, and then for the panel's
    // current person id.
    if (modules::AskTaxFreePeriod(from, to))
        modules::ShowTaxFreeOperations(recipient->personId(), from, to);
}

void TfrmInvTaxFreeF::UnpaidInvoicesClick() {
    // This view is closed off entirely when the institution setting rIsDdsInMend is zero.
    if (InstitutionConfig.rIsDdsInMend == 0) {
        ShowWarning(texts::kNoInvoicesAhead);
        return;
    }
    // It needs a person with a positive id; otherwise it only warns.
    if (recipient->personId() > 0)
        modules::ShowTaxInvProCertification(recipient->personId());
    else
        ShowWarning(texts::kChooseObligedPerson);
}

// Every way of closing passes through here (the buttons, the grid's exit action and Esc). If the
// confirmation about pending rows is declined, the dialog stays open.
void TfrmInvTaxFreeF::done(int result) {
    if (!desk::ConfirmCloseWithRows(rows_.counter(), token_.value()))
        return;
    // Before closing, the rows are dropped, the recipient panel ends its reading, and the shared
    // read transaction is committed if it is still open.
    rows_.Clear();
    recipient->EndReading();
    Datam->trRead.commitIfActive();
    QDialog::done(result);
}

// ---------------------------------------------------------------- "Ред от фактурата"

TfrmInvRowTaxFreeF::TfrmInvRowTaxFreeF(int custId, QWidget* parent) : QDialog(parent), custId_(custId) {
    setWindowTitle(QStringLiteral("Ред от фактурата"));
    ComboBox1 = new QComboBox(this);
    // The item order must follow RowKind: KindChanged compares the index with RowKind::Due, and
    // Input casts the index to RowKind.
    ComboBox1->addItems(RowKindTexts());
    edtName = LimitedEdit(this, 80, "edtName");
    edtName->setMinimumWidth(480);
    MeasureCombo = new QComboBox(this);
    MeasureCombo->setEditable(true);
    MeasureCombo->addItem(QStringLiteral("Бр."));
    edtPrice = MoneyEdit(this);
    edtAmount = new QSpinBox(this);
    // A quantity of zero is allowed by the spin box; AcceptRow decides whether the row is valid.
    edtAmount->setRange(0, 999999);
    edtAmount->setAlignment(Qt::AlignRight);
    cbHasDDS = new QCheckBox(QStringLiteral("Начисли ДДС"), this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Плащане на:"), ComboBox1);
    form->addRow(QStringLiteral("Счетоводен текст [основание за плащането]"), edtName);
    form->addRow(QStringLiteral("Мярка"), MeasureCombo);
    form->addRow(QStringLiteral("Ед.Цена"), edtPrice);
    form->addRow(QStringLiteral("Кол-во"), edtAmount);
    form->addRow(cbHasDDS);
    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.row);
    connect(btnOk, &QPushButton::clicked, this, &TfrmInvRowTaxFreeF::OkClick);

    // No kind chosen; the fields wait for one.
    ComboBox1->setCurrentIndex(-1);
    MeasureCombo->setCurrentIndex(0);
    edtName->clear();
    EnableFields(false);
    edtAmount->setValue(0);
    edtPrice->setText(FormatSum(0));
    cbHasDDS->setChecked(false);
    // VAT can be charged only when the institution setting RIsDDS is 1. Input reports this enabled
    // state separately from the tick.
    cbHasDDS->setEnabled(InstitutionConfig.RIsDDS == 1);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { KindChanged(); });
}

void TfrmInvRowTaxFreeF::EnableFields(bool enabled) {
    // Only the text, quantity and price are toggled; the unit and the VAT box keep their own
    // state.
    for (QWidget* w : std::initializer_list<QWidget*>{edtName, edtAmount, edtPrice}) w->setEnabled(enabled);
}

// Every chosen kind opens a picker. RowKind::Due uses askDue, and any other index uses
// askInterest.
void TfrmInvRowTaxFreeF::KindChanged() {
    const int index = ComboBox1->currentIndex();
    if (index < 0)
        return;
    EnableFields(true);
    // Quantity 1, price zero and the kind's text (cut to the edit's 80 characters) are set first.
    // The pick's basis and amount then replace the text and the price. When no picker is set,
    // pick_ is empty, so both come from an empty pick.
    edtAmount->setValue(1);
    edtPrice->setText(FormatSum(0));
    edtName->setText(ComboBox1->currentText().left(80));
    const auto& ask = index == int(RowKind::Due) ? askDue : askInterest;
    pick_ = ask ? ask(custId_) : TPick{};
    edtName->setText(pick_.basis);
    edtAmount->setValue(1);
    edtPrice->setText(FormatSum(pick_.amount));
}

TRowInput TfrmInvRowTaxFreeF::Input() const {
    TRowInput in;
    // With no kind chosen, the kind becomes RowKind(-1).
    in.kind = RowKind(ComboBox1->currentIndex() < 0 ? -1 : ComboBox1->currentIndex());
    in.text = edtName->text();
    in.unit = MeasureCombo->currentText();
    in.quantity = edtAmount->value();
    in.price = MoneyOf(edtPrice);
    in.vatEnabled = cbHasDDS->isEnabled();
    in.vatChecked = cbHasDDS->isChecked();
    return in;
}

void TfrmInvRowTaxFreeF::OkClick() {
    // AcceptRow judges the typed fields together with the stored pick, and the dialog closes as
    // accepted only when it agrees.
    if (AcceptRow(Input(), pick_))
        accept();
}

void TfrmInvRowTaxFreeF::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OkClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------- the pickers

TfrmTaxFreeKTBase::TfrmTaxFreeKTBase(bool interest, int custId, QWidget* parent)
    : QDialog(parent), interest_(interest), custId_(custId), tr_(Datam->db, fb::Isolation::ReadCommitted) {
    memCust = new QPlainTextEdit(this);
    memCust->setReadOnly(true);
    // The person box is sized to show three lines.
    memCust->setFixedHeight(memCust->fontMetrics().lineSpacing() * 3 + 12);
    instruction_ = new QLabel(this);
    instruction_->setWordWrap(true);
    dblTaxes = new QComboBox(this);
    pnlState = new QGroupBox(this);
    auto* sg = new QGridLayout(pnlState);
    const QStringList heads = {QStringLiteral("Задължения:"), QStringLiteral("Платени"),
                               QStringLiteral("Остатък")};
    // Row 0 of the grid holds the headings in columns 1 to 3. Rows 1 and 2 hold the obligation's
    // partida (R) and the interest partida (L).
    for (int c = 0; c < 3; ++c) sg->addWidget(new QLabel(heads[c], pnlState), 0, c + 1, Qt::AlignRight);
    sg->addWidget(new QLabel(QStringLiteral("Финансово задължение"), pnlState), 1, 0);
    sg->addWidget(new QLabel(QStringLiteral("Начислени лихви"), pnlState), 2, 0);
    // The table holds the addresses of the member pointers, so one loop can create and place all
    // six labels.
    QLabel** cells[2][3] = {{&lbDebitR, &lbCreditR, &lbSaldoR}, {&lbDebitL, &lbCreditL, &lbSaldoL}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            *cells[r][c] = new QLabel(pnlState);
            (*cells[r][c])->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            (*cells[r][c])
                ->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("9999999.99 лв.")));
            sg->addWidget(*cells[r][c], r + 1, c + 1);
        }
    // Hidden until an obligation is chosen.
    pnlState->setVisible(false);
    lstMonths = new QTreeWidget(this);
    lstMonths->setColumnCount(2);
    lstMonths->setHeaderLabels({QStringLiteral("Месец"), QStringLiteral("Дължими за месеца")});
    lstMonths->setRootIsDecorated(false);
    lstMonths->setColumnWidth(0, 160);
    lstMonths->setMinimumHeight(lstMonths->fontMetrics().lineSpacing() * 14 + 8);
    nsuma = MoneyEdit(this);
    Osn = LimitedEdit(this, 80, "Osn");
    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;
    connect(btnOk, &QPushButton::clicked, this, &TfrmTaxFreeKTBase::OkClick);
    // Choosing in the combo goes through ChooseObligation. Ticking a month calls the subclass's
    // MonthTicked.
    connect(dblTaxes, &QComboBox::currentIndexChanged, this, [this](int i) { ChooseObligation(i); });
    connect(lstMonths, &QTreeWidget::itemChanged, this, [this] { MonthTicked(); });

    group_ = new QGroupBox(this);
    auto* gl = new QVBoxLayout(group_);
    gl->addWidget(dblTaxes);
    gl->addWidget(pnlState);
    gl->addWidget(lstMonths, 1);
    auto* entry = new QFormLayout;
    entry->addRow(QStringLiteral("Сума за плащане "), nsuma);
    entry->addRow(QStringLiteral("Основание за плащането"), Osn);
    auto* layout = new QVBoxLayout(this);
    auto* person = new QGroupBox(QStringLiteral("Задължено лице"), this);
    (new QVBoxLayout(person))->addWidget(memCust);
    layout->addWidget(person);
    layout->addWidget(instruction_);
    layout->addWidget(group_, 1);
    layout->addLayout(entry);
    layout->addLayout(buttons.row);
}

// Derived constructors call this once, after the base is complete; it sets the texts and loads the
// person's obligations.
void TfrmTaxFreeKTBase::Finish(const QString& caption, const QString& instruction, const QString& group) {
    setWindowTitle(caption);
    instruction_->setText(instruction);
    group_->setTitle(group);
    resize(640, sizeHint().height());
    // The opening state: nothing chosen, no sum, no basis.
    pick_ = {};
    codeAns_ = partyId_ = 0;
    part_.clear();
    balance_ = 0;
    nsuma->setText(FormatSum(0));
    Osn->clear();
    tr_.commitIfActive();
    obligations_ = LoadObligations(tr_, custId_);
    memCust->setPlainText(CustLineText(custId_));
    // The signal blocker keeps the filling and the reset to -1 from calling ChooseObligation. The
    // dialog therefore opens with no obligation chosen, and BuildMonths leaves the list empty.
    const QSignalBlocker block(dblTaxes);
    for (const TObligation& o : obligations_) dblTaxes->addItem(o.kindName.trimmed(), o.id);
    dblTaxes->setCurrentIndex(-1);
    BuildMonths();
}

const TObligation* TfrmTaxFreeKTBase::chosen() const {
    const int i = dblTaxes->currentIndex();
    // Returns null for -1 or for an index outside the loaded list, and callers treat null as
    // nothing chosen.
    return i >= 0 && size_t(i) < obligations_.size() ? &obligations_[size_t(i)] : nullptr;
}

void TfrmTaxFreeKTBase::BuildMonths() {
    // Signals are blocked so that setting the check states while rebuilding does not call
    // MonthTicked.
    const QSignalBlocker block(lstMonths);
    lstMonths->clear();
    const TObligation* o = chosen();
    if (!o)
        return;
    for (int m = 1; m <= 12; ++m) {
        auto* item = new QTreeWidgetItem(lstMonths);
        item->setText(0, taxfreeacc::MonthName(m));
        const double due = o->months[size_t(m - 1)];
        // A month with no known due shows "0", while a known due shows its amount. Only the due
        // picker (interest_ false) gives the months checkboxes.
        item->setText(1, o->monthKnown[size_t(m - 1)] ? FormatSum(due) : QStringLiteral("0"));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        if (!interest_)
            item->setCheckState(0, Qt::Unchecked);
    }
}

void TfrmTaxFreeKTBase::ChooseObligation(int index) {
    // A call from code with a new index only moves the combo. Its signal then comes back with a
    // matching index and does the work once.
    if (dblTaxes->currentIndex() != index) {
        dblTaxes->setCurrentIndex(index);  // comes back here through the signal
        return;
    }
    const TObligation* o = chosen();
    tr_.commitIfActive();
    // Both partidas are read and shown; a partida that is not found shows blank cells.
    const TPartidaState r = o ? ReadPartidaState(tr_, o->partidR) : TPartidaState{};
    const TPartidaState l = o ? ReadPartidaState(tr_, o->partidL) : TPartidaState{};
    const auto show = [](QLabel* d, QLabel* c, QLabel* s, const TPartidaState& p) {
        d->setText(p.found ? Lv(p.debit) : QString());
        c->setText(p.found ? Lv(p.credit) : QString());
        s->setText(p.found ? Lv(p.saldo) : QString());
    };
    show(lbDebitR, lbCreditR, lbSaldoR, r);
    show(lbDebitL, lbCreditL, lbSaldoL, l);
    // The picker's own side is the interest partida L when interest_ is set, and the obligation
    // partida R otherwise. Its text, saldo, account code and partida id are what the pick will
    // carry.
    const TPartidaState& own = interest_ ? l : r;
    part_ = own.text;
    balance_ = own.saldo;
    pnlState->setVisible(o != nullptr);
    // The month list is rebuilt unticked before the subclass hook recomputes the sum and basis.
    BuildMonths();
    codeAns_ = o ? (interest_ ? o->codeAnsL : o->codeAnsR) : 0;
    partyId_ = o ? (interest_ ? o->partidL : o->partidR) : 0;
    ObligationChosen();
}

void TfrmTaxFreeKTBase::OkClick() {
    // The pick is built from the chosen obligation's state and the sum and basis as they now
    // stand, including any edits the cashier made.
    TPick p;
    p.codeAns = codeAns_;
    p.partyId = partyId_;
    p.amount = MoneyOf(nsuma);
    p.basis = Osn->text();
    p.part = part_;
    if (!Accept(p))
        return;
    // pick_ is stored only when Accept agrees, so Pick() stays empty on "Изход" after Finish has
    // reset it.
    pick_ = p;
    accept();
}

void TfrmTaxFreeKTBase::done(int result) {
    // Commits the picker's transaction however the dialog closes.
    tr_.commitIfActive();
    QDialog::done(result);
}

// interest is false, so the month list gets checkboxes.
TfrmTaxFreeKTF::TfrmTaxFreeKTF(int custId, QWidget* parent) : TfrmTaxFreeKTBase(false, custId, parent) {
    Finish(QStringLiteral("Финансово задължение за плащане"),
           QStringLiteral("Маркирайте месеца с въведена дължима сума, която лицето желае да заплати. "),
           QStringLiteral("Избор на финансово задължение за плащане"));
}

std::array<bool, 12> TfrmTaxFreeKTF::Ticked() const {
    std::array<bool, 12> ticked{};
    // Index m holds month m+1. When the list has fewer than 12 items, for example with no
    // obligation chosen, the remaining months stay false.
    for (int m = 0; m < lstMonths->topLevelItemCount() && m < 12; ++m)
        ticked[size_t(m)] = lstMonths->topLevelItem(m)->checkState(0) == Qt::Checked;
    return ticked;
}

void TfrmTaxFreeKTF::TickMonth(int month, bool ticked) {
    // Months outside 1 to 12 have no item and are ignored. The change is not blocked, so it calls
    // MonthTicked just as a click would.
    if (QTreeWidgetItem* item = lstMonths->topLevelItem(month - 1))
        item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

void TfrmTaxFreeKTF::ObligationChosen() {
    MonthTicked();
}

void TfrmTaxFreeKTF::MonthTicked() {
    const TObligation* o = chosen();
    const std::array<bool, 12> ticked = Ticked();
    // Every tick recomputes both the sum and the basis, which overwrites anything typed into them.
    nsuma->setText(FormatSum(o ? TickedSum(*o, ticked) : 0));
    Osn->setText(DueBasis(o ? o->kindName : QString(), ticked));
}

bool TfrmTaxFreeKTF::Accept(const TPick& pick) {
    // The decision also uses the ticked months and the saldo of the obligation partida.
    return AcceptDuePick(Ticked(), pick, balance_);
}

// interest is true, so the months are listed for reference without checkboxes.
TfrmTaxFreeKTLF::TfrmTaxFreeKTLF(int custId, QWidget* parent) : TfrmTaxFreeKTBase(true, custId, parent) {
    Finish(QStringLiteral("Лихви по финансово задължение за плащане"), QStringLiteral("Месечни задължения"),
           QStringLiteral("Избор на финансово задължение "));
}

void TfrmTaxFreeKTLF::ObligationChosen() {
    const TObligation* o = chosen();
    Osn->setText(o ? InterestBasis(o->kindName) : QString());
    // Proposes the interest partida's saldo without its sign, so a saldo of -35.20 offers 35.20.
    nsuma->setText(FormatSum(std::fabs(balance_)));
}

bool TfrmTaxFreeKTLF::Accept(const TPick& pick) {
    // The interest pick is checked against the saldo of the interest partida.
    return AcceptInterestPick(pick, balance_);
}
