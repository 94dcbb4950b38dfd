/*
 * Holds the cash desk's entry to fee invoicing and the invoice form itself. TfrmBefDealF lets the
 * user choose a document kind and an item, and opens the invoice form for the invoice kind through
 * its openInvoice callback. TfrmInvF builds its layout from shared desk panels and keeps the
 * document's rows in rows_; ShowRows refreshes the grid and the total boxes after every change of
 * the rows. Posting runs PrepareFeeInvoice's checks and preparation, posts interactively, then
 * shows the print dialog and clears the rows. token_ follows one document through repeated
 * presses: it is handed to the confirmations, taken into the posting header and reset after a
 * success or a cancel.
 */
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
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"

namespace {

// The ID of the chosen Viddoc row is compared with this value in OkClick, and this value is given
// to the invoice reversal.
constexpr int kInvoiceKind = 20;  // the kind of tax document "Фактура"

}  // namespace

// ---------------------------------------------------------------- entry points

void ShowFeeInvoicingEntry() {
    TfrmBefDealF f;
    ui::execDialog(f);
}

void ShowInvoiceEntry(int subject, int viddocId, const QString& caption) {
    // The window title is set after construction, so the caption is what the form shows.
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
        // The width fits four dots plus 12 pixels of margin, so the button stays narrow beside the
        // kind list.
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 12);
        kinds->addWidget(b);
    }
    form->addRow(QStringLiteral("Вид документ"), kinds);
    // The reversals open their own dialogs while the condition dialog stays open.
    connect(btnPkoAnnul, &QPushButton::clicked, this, [] { ShowPkoAnnulment(); });
    connect(btnInvoiceStorno, &QPushButton::clicked, this, [] { ShowInvoiceStorno(kInvoiceKind); });
    form->addRow(QStringLiteral("Предмет "), cbArticle);
    top->addLayout(form);
    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;
    top->addLayout(buttons.row);
    connect(btnOk, &QPushButton::clicked, this, &TfrmBefDealF::OkClick);

    // The desk's shared transaction is used and started if needed; it is committed once both lists
    // are filled.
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
    // With no rows the list has no selection (-1), which OkClick refuses.
    cbViddoc->setCurrentIndex(cbViddoc->count() > 0 ? 0 : -1);
    cbArticle->setCurrentIndex(cbArticle->count() > 0 ? 0 : -1);
    btnOk->setFocus();
}

void TfrmBefDealF::OkClick() {
    // The checks run in this order: no item selected returns silently; an item with any code but 0
    // is refused with a warning; no kind is refused with a warning.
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
    // Only the invoice kind opens a form, with subject 0 and the item in the title; any other
    // kind, or an unset callback, does nothing.
    if (kind == kInvoiceKind && openInvoice)
        openInvoice(0, kind, QStringLiteral("Предмет: %1").arg(cbArticle->currentText()));
}

// ---------------------------------------------------------------- the invoice form

TfrmInvF::TfrmInvF(int subject, int viddocId, QWidget* parent)
    : QDialog(parent),
      // The row dialog counts the document's rows of a limited item against its stock.
      askRow([this](int unused, int subject) { return AskInvoiceRow(unused, subject, rows_.Taken()); }),
      subject_(subject),
      viddocId_(viddocId) {
    resize(900, 680);
    auto* top = new QVBoxLayout(this);
    // Close-set, so that the window fits a 1366x768 screen with its frame.
    top->setContentsMargins(6, 6, 6, 6);
    top->setSpacing(3);

    // Title, number and date.
    auto* title = new QHBoxLayout;
    QLabel* lbTitle = desk::DocumentTitle(QStringLiteral("ФАКТУРА"), this);
    edNumber = desk::ReadOnlyBox(this);
    edDate = LimitedEdit(this, 10, "edDate");
    title->addWidget(lbTitle);
    title->addStretch();
    title->addWidget(new QLabel(QStringLiteral("N:"), this));
    title->addWidget(edNumber);
    title->addWidget(new QLabel(QStringLiteral("Дата"), this));
    title->addWidget(edDate);
    top->addLayout(title);

    // Recipient, found by its identifier, and supplier.
    auto* parties = new QHBoxLayout;
    recipient = new desk::TRecipientPanel(desk::RecipientOptions{}, this);
    // The panel's widgets are kept as members, so the rest of the form reaches them without going
    // through the panel.
    edFind = recipient->edFind;
    btnFind = recipient->btnFind;
    btnRemovePerson = recipient->btnRemovePerson;
    lbRName = recipient->lbName;
    lbRVidIni = recipient->lbVidIni;
    lbRNasme = recipient->lbNasme;
    lbRAddr = recipient->lbAddr;
    edMol = recipient->edMol;
    parties->addWidget(recipient, 1);
    supplier = new desk::TSupplierBox(this);
    // The supplier labels are kept as members in the same way; Reset refills them through
    // supplier->Fill().
    lbInstitution = supplier->lbInstitution;
    lbEkatte = supplier->lbEkatte;
    lbAddress = supplier->lbAddress;
    lbMol = supplier->lbMol;
    lbDnom = supplier->lbDnom;
    lbBulstat = supplier->lbBulstat;
    lbPlace = supplier->lbPlace;
    parties->addWidget(supplier, 1);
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
    rowsGrid_ = std::make_unique<desk::TRowsGrid>(
        this, desk::RowsGridOptions{QStringLiteral("Нова стока услуга към фактурата")});
    // The grid and its actions belong to rowsGrid_, which the form owns, so these pointers stay
    // valid while the form exists.
    grid = rowsGrid_->grid;
    actAddRow = rowsGrid_->actAddRow;
    actAddRow->setStatusTip(QStringLiteral("<Ins> - За добавяне на редове към фактурата"));
    actRemoveRow = rowsGrid_->actRemoveRow;
    actCancelDeal = new QAction(QStringLiteral("Отмени сделката "), this);
    actCancelDeal->setShortcut(QKeySequence(Qt::Key_F8));
    grid->addAction(actCancelDeal);
    top->addWidget(grid, 1);

    // Receipt, notes, bank, payment and totals.
    auto* lower = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->setSpacing(3);
    auto* gbReceipt = new QGroupBox(QStringLiteral("Стоката/услугата получена на"), this);
    auto* rf = new QFormLayout(gbReceipt);
    edReceiptDate = desk::ReadOnlyBox(gbReceipt);
    rf->addRow(QString(), edReceiptDate);
    // The receipt rows are built from the object names given here, and receiver_ clears them as
    // one group.
    receiver_ = desk::AddReceiverRows(rf, gbReceipt, "edReceiver", "edIdCard", "edCertificate");
    edReceiver = receiver_.edReceiver;
    edIdCard = receiver_.edIdCard;
    edCertificate = receiver_.edCertificate;
    left->addWidget(gbReceipt);

    auto* notesForm = new QFormLayout;
    notes_ = desk::AddNotesRows(notesForm, this, "edNotes", "edApplyOsn");
    edNotes = notes_.edNotes;
    edApplyOsn = notes_.edApplyOsn;
    btnApplyOsn = notes_.btnApplyOsn;
    left->addLayout(notesForm);

    bank = new desk::TBankPanel(this, {"edBank", "edBic", "edIban", "edPayCode"});
    edBank = bank->edBank;
    edBic = bank->edBic;
    edIban = bank->edIban;
    edPayCode = bank->edPayCode;
    btnBank = bank->btnBank;
    left->addWidget(bank);
    lower->addLayout(left, 2);

    auto* right = new QVBoxLayout;
    payment = new desk::TPaymentKindPanel(this);
    chkCash = payment->chkCash;
    chkBank = payment->chkBank;
    right->addWidget(payment);
    totals_ = desk::MakeTotalsBoxes(this);
    edSum = totals_.edSum;
    edBase = totals_.edBase;
    edRate = totals_.edRate;
    edVat = totals_.edVat;
    edTotal = totals_.edTotal;
    right->addLayout(desk::TotalsForm(totals_, QStringLiteral("ДДС %")));
    lower->addLayout(right, 1);
    top->addLayout(lower);

    const desk::TActionRow actions = desk::MakeActionRow(this, {.newButton = true});
    btnPost = actions.btnPost;
    btnNew = actions.btnNew;
    btnCancel = actions.btnCancel;
    btnExit = actions.btnExit;
    top->addLayout(actions.row);

    connect(recipient, &desk::TRecipientPanel::personShown, this,
            [this] { edReceiver->setText(edMol->text()); });
    connect(recipient, &desk::TRecipientPanel::personRemoved, this, [this] {
        edReceiptDate->setText(desk::TodayText());
        receiver_.Clear();
    });
    connect(edMol, &QLineEdit::editingFinished, this,
            [this] { edReceiver->setText(edMol->text().trimmed()); });
    // The receipt date follows every change of the document date.
    connect(edDate, &QLineEdit::textChanged, this, [this](const QString& t) { edReceiptDate->setText(t); });
    connect(btnAddRow, &QPushButton::clicked, this, &TfrmInvF::AddRowClick);
    connect(actAddRow, &QAction::triggered, this, &TfrmInvF::AddRowClick);
    connect(actRemoveRow, &QAction::triggered, this, &TfrmInvF::RemoveRowClick);
    connect(btnPost, &QPushButton::clicked, this, &TfrmInvF::PostFeeInvoice);
    connect(btnNew, &QPushButton::clicked, this, &TfrmInvF::Reset);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmInvF::CancelRowsClick);
    InstallEnterAsTab(this);

    // The kind of document.
    {
        // The kind's name and tax code are read in a transaction of their own. An unknown ID
        // leaves both empty, so the strip shows no name and the posting gets an empty tax code.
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
    // Reset does the rest of the first setup, the same way "Нова" does later.
    Reset();
    // Ends the shared read transaction if the setup left it running.
    Datam->trRead.commitIfActive();
}

TfrmInvF::~TfrmInvF() = default;

void TfrmInvF::Reset() {
    bank->Clear();
    notes_.Clear();
    supplier->Fill();
    // A new document starts without the token of an earlier press.
    token_.reset();
    // The month is fixed here and later checked and written into the document, so a form left open
    // past the end of a month keeps the earlier month until the next Reset.
    month_ = sys::today().month();
    // The counter numbers the rows listed; rows kept over "Нова" keep their numbers.
    if (rows_.rows().empty())
        rows_.Clear();
    // "Нова" stays disabled until a posting succeeds.
    btnNew->setEnabled(false);
    recipient->Remove();
    edNumber->clear();
    edDate->setText(desk::TodayText());
    // Cash is the default payment of each new document.
    payment->Set(kPayCash);
    edReceiptDate->setText(desk::TodayText());
    receiver_.Clear();
    ShowRows();
    edFind->setFocus();
}

void TfrmInvF::FindPerson() {
    recipient->Find();
}

void TfrmInvF::PickPersonClick() {
    recipient->Pick();
}

void TfrmInvF::RemovePersonClick() {
    recipient->Remove();
}

void TfrmInvF::AddRowClick() {
    // A row needs a chosen recipient first.
    if (!recipient->chosen()) {
        ShowWarning(feetexts::kChoosePerson);
        return;
    }
    rows_.ForgetLastDefCont();
    // A nonzero result of askRow means no row was taken; zero leaves the row in Ttemp, which
    // AddFromTemp copies into the rows.
    if (!askRow || askRow(0, subject_))
        return;
    rows_.AddFromTemp(Ttemp);
    ShowRows();
}

void TfrmInvF::RemoveRowClick() {
    const int row = rowsGrid_->currentRow(rows_.rows().size());
    // A negative row means no grid row is current, so nothing is removed.
    if (row < 0)
        return;
    rows_.Remove(size_t(row));
    ShowRows();
}

void TfrmInvF::CancelRowsClick() {
    // Gets the number of rows and the current token; a refusal of the confirmation keeps both.
    if (!desk::ConfirmCancelRows(rows_.counter(), token_.value()))
        return;
    rows_.Clear();
    token_.reset();
    ShowRows();
}

void TfrmInvF::ShowRows() {
    rowsGrid_->Show(rows_.rows());
    // The boxes only show what the rows add up to; the posting computes it again from the rows.
    totals_.Show(ComputeFeeTotals(rows_.rows(), InstitutionConfig.RDDSRATE));
}

void TfrmInvF::PostFeeInvoice() {
    // Every refusal of this press before the posting knows whether an earlier press of the same
    // document may have written it.
    const ledger::PressScope press(token_.value());
    std::optional<TFeePosting> posting;
    // PrepareFeeInvoice fills posting only on its way to success, so posting is dereferenced only
    // after a true result.
    if (!ledger::RunBeforePosting([&] { return PrepareFeeInvoice(posting); }))
        return;
    // The token goes into this posting's header, tying the posting to the current document's
    // presses.
    posting->header.token = token_.take();

    std::optional<ledger::PostedDocument> posted;
    try {
        // An empty result or a RuleError leaves the rows, recipient and token in place, so the
        // user can press again.
        posted = PostFeeDocumentInteractive(*posting);
    } catch (const RuleError&) {
        // A refusal found inside the posting (the stock, the numbers) has said why by itself.
        return;
    }
    if (!posted)
        return;
    // Only after a success are the token reset, the number shown, the rows cleared and "Нова"
    // enabled; the recipient and header fields stay until "Нова".
    token_.reset();
    edNumber->setText(posting->number);
    // TIO and TCust were filled for the printouts.
    desk::ShowPostedDocumentPrint(*posted, posting->totals().taxable(), posting->document().paymentKind,
                                  viddocName_, posting->accounts().KindDoc);
    rows_.Clear();
    ShowRows();
    btnNew->setEnabled(true);
}

bool TfrmInvF::PrepareFeeInvoice(std::optional<TFeePosting>& posting) {
    TFeeDocument doc;
    // The checks run in this order: server date, recipient, person record, payment, rows, total,
    // date, open months, accounts. The first one that fails ends the preparation; the server date,
    // month and account checks give no warning here.
    if (!desk::ReadServerDate(doc.serverDate))
        return false;
    if (!recipient->chosen()) {
        ShowWarning(feetexts::kChoosePerson);
        return false;
    }
    const std::optional<desk::TDeskPerson>& person_ = recipient->person();
    if (!person_) {
        ShowWarning(feetexts::kNoPayer);
        return false;
    }
    if (!chkCash->isChecked() && !chkBank->isChecked()) {
        ShowWarning(feetexts::kChoosePayment);
        return false;
    }
    // The row counter is tested, not the size of the list, so at least one row must have been
    // counted.
    if (rows_.counter() < 1) {
        ShowWarning(feetexts::kNoRows);
        return false;
    }
    // Cash wins when both payment boxes are checked.
    doc.paymentKind = chkCash->isChecked() ? kPayCash : kPayBank;
    const TFeeTotals totals = ComputeFeeTotals(rows_.rows(), InstitutionConfig.RDDSRATE);
    // A total of items below 0.01 is refused, so rows that add up to 0.00 or less cannot be
    // posted.
    if (totals.items < 0.01) {
        ShowWarning(feetexts::kNegativeSum);
        return false;
    }
    doc.dateText = edDate->text();
    // Empty text means the date was read, and doc.date holds it.
    const QString dateRefusal = FeeDateRefusal(doc.dateText, &doc.date);
    if (!dateRefusal.isEmpty()) {
        ShowWarning(dateRefusal);
        return false;
    }
    if (!ledger::PostingMonthsOpen(month_))
        return false;

    const QString basis = rows_.rows().empty() ? QString() : rows_.rows().front().name;
    // A nonzero result is a refusal; the second argument is 1 for a taxable document, and the
    // first row's name is the basis.
    if (PickPostingAccounts(doc.paymentKind, totals.taxable() ? 1 : 0, subject_, basis))
        return false;

    // The global records are refilled from the institution and the chosen person on every attempt,
    // so a failed earlier attempt leaves nothing behind in them.
    FillIOFromInstitution();
    ClearCust();
    TCust.Rcust_Id = recipient->personId();
    TCust.REGN = person_->egn;
    TCust.RBULSTAT = person_->bulstat;
    TCust.RVATN = person_->vatn;
    // Trimming drops the blank when vidIni is empty, e.g. "Иван" with "" gives "Иван".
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
    // doc is moved into the posting along with TDT and the VAT rate, and is not used after this.
    posting.emplace(std::move(doc), TDT, InstitutionConfig.RDDSRATE);
    // The result is the result of the posting's own checks, with Prepare given the transaction
    // that desk::PreparePosting hands over.
    return desk::PreparePosting(posting->Refusal(), [&](fb::Transaction& tr) { posting->Prepare(tr); });
}

void TfrmInvF::done(int result) {
    // Every way of closing, including Escape, passes here, so open rows or a pending token ask for
    // confirmation first.
    if (!desk::ConfirmCloseWithRows(rows_.counter(), token_.value()))
        return;
    rows_.Clear();
    // The recipient's reading ends and the shared read transaction is committed before the dialog
    // closes.
    recipient->EndReading();
    Datam->trRead.commitIfActive();
    QDialog::done(result);
}
