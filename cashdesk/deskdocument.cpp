/*
 * Builds the shared parts of the cash desk's document windows and posts a fee payment. Factory
 * functions return plain structs of widget pointers (title row, payment footer, totals, action
 * buttons), and each window places them in its own layout. TRecipientPanel looks up the payer
 * through a read transaction of its own and signals when a person is shown or removed.
 * ReadPaymentFields copies the entered values into a TDeskPaymentInput. PostPayment then runs the
 * checks, picks the accounts, prepares the posting in a short transaction, posts it and shows its
 * printout.
 */
#include "cashdesk/deskdocument.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QVBoxLayout>

#include "cashdesk/frminvprnf.h"
#include "cashdesk/postingaccounts.h"
#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "foundation/widgets/registerwidgets.h"
#include "ledger/posting.h"
#include "ledger/postingrun.h"
#include "persons/frmklif.h"
#include "persons/frmrefregisters.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"

namespace desk {

// A single-digit day or month gets a leading zero, so day 5 of month 3 reads 05.03 followed by the
// four-digit year.
QString TodayText() {
    return sys::today().toString(QStringLiteral("dd.MM.yyyy"));
}

// Creates a new edit owned by parent and given the read-only look; AmountBox and the totals boxes
// are built on it.
QLineEdit* ReadOnlyBox(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    SetReadOnlyLook(e);
    return e;
}

QLineEdit* AmountBox(QWidget* parent) {
    QLineEdit* e = ReadOnlyBox(parent);
    e->setAlignment(Qt::AlignRight);
    return e;
}

// Auto-default is off, so pressing Enter while the button has focus in a dialog does not press it;
// the 28-pixel width keeps it beside its edit.
QPushButton* EllipsisButton(QWidget* parent) {
    auto* b = new QPushButton(QStringLiteral("..."), parent);
    b->setFixedWidth(28);
    b->setAutoDefault(false);
    return b;
}

// The title is bold and four points larger than the parent's default font.
QLabel* DocumentTitle(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont big = l->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 4);
    l->setFont(big);
    return l;
}

// The number box is disabled and the date is masked as two, two and four digits. Each change of
// the date is copied into the disabled received box by the textChanged connection, so the two stay
// equal while the user types.
TInvoiceTitle MakeInvoiceTitle(QWidget* parent, const QString& receivedLabel) {
    TInvoiceTitle t;
    t.row = new QHBoxLayout;
    QLabel* lbTitle = DocumentTitle(QStringLiteral("ФАКТУРА"), parent);
    t.edNumber = LimitedEdit(parent, 10, "EdtInvNum");
    t.edNumber->setEnabled(false);
    t.edDate = LimitedEdit(parent, 10, "edtInvDAte");
    t.edDate->setInputMask(QStringLiteral("99.99.9999;_"));
    t.edReceived = LimitedEdit(parent, 10, "edtPolDAte");
    t.edReceived->setEnabled(false);
    t.row->addWidget(lbTitle);
    t.row->addWidget(new QLabel(QStringLiteral("N:"), parent));
    t.row->addWidget(t.edNumber);
    t.row->addStretch();
    t.row->addWidget(new QLabel(QStringLiteral("Дата"), parent));
    t.row->addWidget(t.edDate);
    t.row->addWidget(new QLabel(receivedLabel, parent));
    t.row->addWidget(t.edReceived);
    QObject::connect(t.edDate, &QLineEdit::textChanged, t.edReceived, &QLineEdit::setText);
    return t;
}

// ---------------------------------------------------------------- recipient

std::optional<TDeskPerson> ReadDeskPerson(fb::Transaction& tr, const QString& sql, const QString& param,
                                          const fb::Value& value, int* rows, bool* found) {
    // Runs `sql` with one bound parameter and counts rows into *rows, stopping at the second, so
    // *rows ends at 0, 1 or 2. A row whose RCUST_ID is null is counted but not read. A person is
    // returned only when exactly one row came back and that row had an id.
    fb::Query q(tr, sql);
    q.bind(param, value).exec();
    *rows = 0;
    TDeskPerson p;
    *found = false;
    while (q.next()) {
        // Reading stops at the second row: a second match is shown by the count alone and is never
        // read.
        if (++*rows > 1)
            break;
        if (q.value(QStringLiteral("RCUST_ID")).isNull())
            continue;
        *found = true;
        // A null column reads as an empty string.
        const auto text = [&](const char* name) {
            const fb::Value v = q.value(QString::fromLatin1(name));
            return v.isNull() ? QString() : v.toString();
        };
        p.id = q.value(QStringLiteral("RCUST_ID")).toInt();
        p.egn = text("REGN");
        p.bulstat = text("RBULSTAT");
        p.vatn = text("RVATN");
        p.name = text("RNAME");
        p.vidIni = text("RVIDNAMEINI");
        p.nasme = text("RNASMENAME");
        p.addr = text("RADDR");
        p.mol = text("RMOL");
    }
    q.close();
    if (*found && *rows == 1)
        return p;
    return std::nullopt;
}

TRecipientPanel::TRecipientPanel(const RecipientOptions& options, QWidget* parent)
    : QGroupBox(options.title, parent), trPerson_(Datam->db, fb::Isolation::ReadCommittedNoWait) {
    auto* g = new QGridLayout(this);
    int row = 0;
    // Without options.search the find edit and its two buttons are not created, and the
    // connections and event filter set up below are skipped.
    if (options.search) {
        edFind = LimitedEdit(this, 15, "edFind");
        // Only digits, capital Latin letters and spaces can be typed, up to 15 characters; the
        // edit is made wide enough to show 15 zeros.
        edFind->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Z ]*")), edFind));
        WideEnoughFor(edFind, QString(15, u'0'));
        btnFind = EllipsisButton(this);
        btnRemovePerson = new QPushButton(QStringLiteral("Премахни избрано лице"), this);
        btnRemovePerson->setAutoDefault(false);
        g->addWidget(new QLabel(QStringLiteral("Идент.N:ДДС/ЕИК/ЕГН"), this), row, 0);
        g->addWidget(edFind, row, 1);
        g->addWidget(btnFind, row, 2);
        g->addWidget(btnRemovePerson, row, 3);
        ++row;
    }
    lbName = new QLabel(this);
    lbVidIni = new QLabel(this);
    lbNasme = new QLabel(this);
    lbAddr = new QLabel(this);
    lbAddr->setWordWrap(options.wrapAddress);
    // Without identifiers, lbEgn, lbBulstat and lbVatn are not created; ClearLabels skips null
    // labels, and Show tests lbEgn before filling all three.
    if (options.identifiers) {
        lbEgn = new QLabel(this);
        lbBulstat = new QLabel(this);
        lbVatn = new QLabel(this);
    }
    edMol = LimitedEdit(this, 40, options.molName);
    g->addWidget(lbName, row, 0, 1, 3);
    // Name spans columns 0 to 2 and the vidIni label sits in column 3 of the same row; row++ moves
    // on only after both are placed.
    g->addWidget(lbVidIni, row++, 3);
    g->addWidget(lbNasme, row++, 0, 1, 4);
    g->addWidget(lbAddr, row++, 0, 1, 4);
    if (options.identifiers) {
        g->addWidget(new QLabel(QStringLiteral("ЕГН"), this), row, 0);
        g->addWidget(lbEgn, row, 1);
        g->addWidget(new QLabel(QStringLiteral("ЕИК"), this), row, 2);
        g->addWidget(lbBulstat, row++, 3);
        g->addWidget(new QLabel(QStringLiteral("Идент.N:ДДС"), this), row, 0);
        g->addWidget(lbVatn, row++, 1, 1, 3);
    }
    g->addWidget(new QLabel(QStringLiteral("МОЛ."), this), row, 0);
    g->addWidget(edMol, row, 1, 1, 3);

    if (options.search) {
        connect(btnFind, &QPushButton::clicked, this, &TRecipientPanel::Pick);
        connect(btnRemovePerson, &QPushButton::clicked, this, &TRecipientPanel::Remove);
        // A typed identifier is searched anew, not the person picked before.
        connect(edFind, &QLineEdit::textEdited, this, [this] { personId_ = 0; });
        // The filter starts a search when the user leaves the find edit.
        edFind->installEventFilter(this);
    }
}

TRecipientPanel::~TRecipientPanel() = default;

bool TRecipientPanel::eventFilter(QObject* watched, QEvent* event) {
    // A search starts when focus leaves a non-empty find edit. searching_ stops a second FocusOut,
    // caused by the warning or add-person dialog that Find may open, from starting a nested
    // search. The event is still passed on to QGroupBox.
    if (watched == edFind && event->type() == QEvent::FocusOut && !edFind->text().isEmpty() && !searching_) {
        searching_ = true;
        Find();
        searching_ = false;
    }
    return QGroupBox::eventFilter(watched, event);
}

void TRecipientPanel::ClearLabels() {
    for (QLabel* l : {lbName, lbVidIni, lbNasme, lbAddr, lbEgn, lbBulstat, lbVatn})
        if (l)
            l->clear();
}

// Any read left open on trPerson_ is committed, and then one fresh transaction covers the query
// and is committed at once. person_ is replaced only when exactly one person was read, so a failed
// read keeps the earlier value; Find resets it first. The return value is found, which can be true
// even when two rows matched.
bool TRecipientPanel::Read(const QString& sql, const QString& param, const fb::Value& value, int* rows) {
    trPerson_.commitIfActive();
    trPerson_.start();
    bool found = false;
    std::optional<TDeskPerson> p = ReadDeskPerson(trPerson_, sql, param, value, rows, &found);
    trPerson_.commit();
    if (p)
        person_ = std::move(p);
    return found;
}

void TRecipientPanel::Show(const TDeskPerson& p) {
    // Labels are cleared first so any that Show does not set end up blank.
    ClearLabels();
    lbName->setText(p.name);
    lbVidIni->setText(p.vidIni);
    lbNasme->setText(p.nasme);
    lbAddr->setText(p.addr);
    if (lbEgn) {
        lbEgn->setText(p.egn);
        lbBulstat->setText(p.bulstat);
        lbVatn->setText(p.vatn);
    }
}

// With no person_ the labels are just cleared and personShown is not emitted; otherwise the MOL
// edit is also filled, trimmed, from the person.
void TRecipientPanel::ShowFound() {
    ClearLabels();
    if (!person_)
        return;
    Show(*person_);
    edMol->setText(person_->mol.trimmed());
    emit personShown();
}

void TRecipientPanel::Find() {
    // An open read on Datam->trRead is committed before the lookup.
    Datam->trRead.commitIfActive();
    int rows = 0;
    // When personId_ is set (picked or found earlier and not retyped since), the person is
    // reloaded by id. If that reload fails, person_ is left empty and the labels and chosen_ are
    // left as they were.
    if (personId_ != 0) {
        person_.reset();
        if (Read(QStringLiteral("Select * from Cust_By_Id(:pCust_id)"), QStringLiteral("pCust_id"), personId_,
                 &rows)) {
            chosen_ = true;
            ShowFound();
        }
        return;
    }
    const QString text = edFind->text().trimmed();
    if (text.isEmpty())
        return;
    // chosen_ is dropped before the text search, so each early return below leaves no chosen
    // person.
    person_.reset();
    chosen_ = false;
    const bool found =
        Read(QStringLiteral("Select * from FindCust(:pFind)"), QStringLiteral("pFind"), text, &rows);
    // Two matches: nothing is shown and the user is asked to search by another identifier.
    if (rows > 1) {
        ClearLabels();
        ShowWarning(
            QStringLiteral("С така въведеният Идент.N:ДДС/ЕИК/ЕГН намирам повече от едно лице от "
                           "регистъра! Моля потърсете лицето по друг критерий."));
        return;
    }
    if (!found) {
        ClearLabels();
        // With no match the user is offered to add a person with the typed text; when
        // ShowAddPerson returns 0, Find runs again on the same text.
        if (ShowAddPerson(0, text) == 0)
            Find();
        return;
    }
    // The id is kept so a later FocusOut reloads by id rather than searching the text again, until
    // the user edits the text.
    personId_ = person_->id;
    chosen_ = true;
    ShowFound();
}

void TRecipientPanel::Pick() {
    // PickPerson returning 0 means no choice, and the panel is left as it was.
    personId_ = PickPerson();
    if (personId_ == 0)
        return;
    int rows = 0;
    if (!Read(QStringLiteral("Select * from Cust_By_Id(:pCust_id)"), QStringLiteral("pCust_id"), personId_,
              &rows))
        return;
    // The first non-empty of vatn, bulstat and egn, in that order, is put in the find edit.
    // setText does not emit textEdited, so personId_ survives and Find reloads by id.
    for (const QString& id : {person_->vatn, person_->bulstat, person_->egn}) {
        if (!id.trimmed().isEmpty()) {
            edFind->setText(id.trimmed());
            break;
        }
    }
    Find();
}

void TRecipientPanel::Remove() {
    // The choice and the display are cleared in every case; the personRemoved signal and the focus
    // move happen only in a panel built with search.
    chosen_ = false;
    EndReading();
    personId_ = 0;
    person_.reset();
    ClearLabels();
    edMol->clear();
    if (edFind) {
        edFind->clear();
        emit personRemoved();
        edFind->setFocus();
    }
}

void TRecipientPanel::EndReading() {
    // Commits trPerson_ only if a read left it active.
    trPerson_.commitIfActive();
}

// ---------------------------------------------------------------- supplier

TSupplierBox::TSupplierBox(QWidget* parent) : QGroupBox(QStringLiteral("Доставчик"), parent) {
    auto* sf = new QFormLayout(this);
    lbInstitution = new QLabel(this);
    lbEkatte = new QLabel(this);
    lbAddress = new QLabel(this);
    lbMol = new QLabel(this);
    lbDnom = new QLabel(this);
    lbBulstat = new QLabel(this);
    lbPlace = new QLabel(this);
    sf->addRow(lbInstitution);
    sf->addRow(lbEkatte);
    sf->addRow(lbAddress);
    sf->addRow(QStringLiteral("МОЛ"), lbMol);
    sf->addRow(QStringLiteral("Идент.N:ДДС"), lbDnom);
    sf->addRow(QStringLiteral("ЕИК/ЕГН"), lbBulstat);
    sf->addRow(QStringLiteral("Място на сделката"), lbPlace);
}

void TSupplierBox::Fill() {
    // TIO is refilled from the institution before being copied, and REkatteName is shown twice: in
    // lbEkatte and as the place of the deal.
    FillIOFromInstitution();
    lbInstitution->setText(TIO.RInstitution);
    lbEkatte->setText(TIO.REkatteName);
    lbPlace->setText(TIO.REkatteName);
    lbAddress->setText(TIO.RAddress);
    lbMol->setText(TIO.RMol);
    lbDnom->setText(TIO.RDnom);
    lbBulstat->setText(TIO.RBulstat);
}

// ---------------------------------------------------------------- receiver, notes, bank, payment

void TReceiverFields::Clear() {
    for (QLineEdit* e : {edReceiver, edIdCard, edCertificate}) e->clear();
}

// Adds three 40-character edits as rows of form; their object names come from the caller.
TReceiverFields AddReceiverRows(QFormLayout* form, QWidget* parent, const char* receiverName,
                                const char* idCardName, const char* certificateName) {
    TReceiverFields f;
    f.edReceiver = LimitedEdit(parent, 40, receiverName);
    f.edIdCard = LimitedEdit(parent, 40, idCardName);
    f.edCertificate = LimitedEdit(parent, 40, certificateName);
    form->addRow(QStringLiteral("От:"), f.edReceiver);
    form->addRow(QStringLiteral("л.к. N:/Дата"), f.edIdCard);
    form->addRow(QStringLiteral("Пълн.N:/дата"), f.edCertificate);
    return f;
}

void TNotesFields::Clear() {
    edNotes->clear();
    edApplyOsn->clear();
}

TNotesFields AddNotesRows(QFormLayout* form, QWidget* parent, const char* notesName,
                          const char* applyOsnName) {
    TNotesFields f;
    f.edNotes = LimitedEdit(parent, 40, notesName);
    f.edApplyOsn = LimitedEdit(parent, 40, applyOsnName);
    f.btnApplyOsn = EllipsisButton(parent);
    auto* osnRow = new QHBoxLayout;
    osnRow->addWidget(f.edApplyOsn);
    osnRow->addWidget(f.btnApplyOsn);
    form->addRow(QStringLiteral("Забележка"), f.edNotes);
    form->addRow(QStringLiteral("Основание за прилагане"), osnRow);
    // The edit pointer is copied out so the lambda captures it by value rather than a member of f,
    // which is returned as a copy.
    QLineEdit* edApplyOsn = f.edApplyOsn;
    QObject::connect(f.btnApplyOsn, &QPushButton::clicked, edApplyOsn,
                     [edApplyOsn] { edApplyOsn->setText(PickApplyOsn().trimmed().left(40)); });
    return f;
}

TBankPanel::TBankPanel(QWidget* parent, const BankNames& names, bool compact)
    : QGroupBox(QStringLiteral("Банка и банкова с-ка"), parent) {
    auto* bg = new QGridLayout(this);
    edBank = LimitedEdit(this, 50, names.bank);
    edBic = LimitedEdit(this, 30, names.bic);
    edIban = LimitedEdit(this, 30, names.iban);
    edPayCode = LimitedEdit(this, 10, names.payCode);
    btnBank = EllipsisButton(this);
    // In compact mode the code sits on row 1 beside IBAN and the bank edit spans five columns;
    // otherwise the code takes row 2 and the bank spans four.
    const int width = compact ? 5 : 4;
    bg->addWidget(edBank, 0, 0, 1, width);
    bg->addWidget(btnBank, 0, width);
    bg->addWidget(new QLabel(QStringLiteral("BIC:"), this), 1, 0);
    bg->addWidget(edBic, 1, 1);
    bg->addWidget(new QLabel(QStringLiteral("IBAN:"), this), 1, 2);
    bg->addWidget(edIban, 1, 3);
    if (compact) {
        bg->addWidget(new QLabel(QStringLiteral("Код"), this), 1, 4);
        bg->addWidget(edPayCode, 1, 5);
    } else {
        bg->addWidget(new QLabel(QStringLiteral("Код"), this), 2, 0);
        bg->addWidget(edPayCode, 2, 1);
    }
    connect(btnBank, &QPushButton::clicked, this, &TBankPanel::PickClick);
}

void TBankPanel::Clear() {
    // The global TBanks record is reset as well as the boxes, so a ReadPaymentFields after Clear
    // reads bankId from a default record.
    TBanks = TBanksRec{};
    for (QLineEdit* e : {edBank, edBic, edIban, edPayCode}) e->clear();
}

void TBankPanel::PickClick() {
    // PickBank fills the global TBanks, and the boxes are then refreshed from it, each cut to its
    // own edit's length limit.
    PickBank();
    edBank->setText(TBanks.Bank.left(50));
    edBic->setText(TBanks.Bic.left(30));
    edIban->setText(TBanks.Iban.left(30));
    edPayCode->setText(TBanks.PayCode.left(10));
}

TPaymentKindPanel::TPaymentKindPanel(QWidget* parent, bool vertical)
    : QGroupBox(QStringLiteral("Начин на плащане"), parent) {
    // The static_cast gives both branches of the conditional the same type.
    QBoxLayout* pl = vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(this)) : new QHBoxLayout(this);
    chkCash = new QCheckBox(QStringLiteral("В брой"), this);
    chkBank = new QCheckBox(QStringLiteral("Платежно нареждане"), this);
    pl->addWidget(chkCash);
    pl->addWidget(chkBank);
    // Ticking one way of payment unticks the other; unticking leaves the other as it is.
    connect(chkCash, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            chkBank->setChecked(false);
    });
    connect(chkBank, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            chkCash->setChecked(false);
    });
}

// Any kind other than kPayCash or kPayBank leaves both boxes unticked.
void TPaymentKindPanel::Set(int paymentKind) {
    chkCash->setChecked(paymentKind == kPayCash);
    chkBank->setChecked(paymentKind == kPayBank);
}

int TPaymentKindPanel::kind() const {
    // Cash is tested first; -1 means neither box is ticked.
    return chkCash->isChecked() ? kPayCash : chkBank->isChecked() ? kPayBank : -1;
}

// ---------------------------------------------------------------- rows and totals

TRowsGrid::TRowsGrid(QWidget* window, const RowsGridOptions& options) : priceAsSum_(options.priceAsSum) {
    // The grid is owned by window. Amount uses the two-decimal format only with
    // options.amountTwoDecimals, while Value always uses it.
    grid = new grid::GridView(window);
    grid->setColumns({{QStringLiteral("Id"), QStringLiteral("N:")},
                      {QStringLiteral("Name"), QStringLiteral("Наименование на стоката или услугата")},
                      {QStringLiteral("Measure"), QStringLiteral("Мярка")},
                      {QStringLiteral("Amount"), QStringLiteral("Кол-во"),
                       options.amountTwoDecimals ? QStringLiteral("##0.00") : QString()},
                      {QStringLiteral("Price"), QStringLiteral("Ед.цена")},
                      {QStringLiteral("nValue"), QStringLiteral("Стойност"), QStringLiteral("##0.00")}});
    grid->setMultiSelect(false);
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Insert adds a row. The add action is also put on the window so the shortcut works while
    // focus is elsewhere in it; removing a row is offered only in the grid's context menu.
    actAddRow = new QAction(options.addText, window);
    actAddRow->setShortcut(QKeySequence(Qt::Key_Insert));
    actRemoveRow = new QAction(QStringLiteral("Премахни реда от фактурата"), window);
    grid->addAction(actAddRow);
    grid->addAction(actRemoveRow);
    window->addAction(actAddRow);
    // Room for five rows at least; the window opens taller rather than hide them.
    grid->setMinimumHeight(grid->horizontalHeader()->sizeHint().height() +
                           5 * grid->verticalHeader()->defaultSectionSize() + 2 * grid->frameWidth() +
                           grid->horizontalScrollBar()->sizeHint().height());
}

void TRowsGrid::ShowRows(const std::vector<const TFeeRow*>& rows) {
    // All rows are replaced. Each value list follows the key order given to setRows. With
    // priceAsSum_ the price goes in as text formatted by FormatSum, otherwise as the raw value.
    std::vector<QVariantList> list;
    for (const TFeeRow* r : rows)
        list.push_back({r->id, r->name, r->measure, r->amount,
                        priceAsSum_ ? QVariant(FormatSum(r->price)) : QVariant(r->price), r->value});
    grid->rows().setRows({QStringLiteral("Id"), QStringLiteral("Name"), QStringLiteral("Measure"),
                          QStringLiteral("Amount"), QStringLiteral("Price"), QStringLiteral("nValue")},
                         std::move(list));
}

int TRowsGrid::currentRow(size_t count) const {
    const int row = grid->currentRow();
    // Returns -1 when no row is current or the row lies beyond count: with count 3, a current row
    // of 3 gives -1, so callers can index a vector of that size.
    return row < 0 || size_t(row) >= count ? -1 : row;
}

void TTotalsBoxes::Show(const TFeeTotals& t) {
    edSum->setText(FormatSum(t.items));
    edBase->setText(FormatSum(t.base));
    // The rate is formatted like the sums, with " %" appended.
    edRate->setText(FormatSum(t.rate) + QStringLiteral(" %"));
    edVat->setText(FormatSum(t.vat));
    edTotal->setText(FormatSum(t.total));
}

TTotalsBoxes MakeTotalsBoxes(QWidget* parent, bool rightAligned) {
    // Every box is read-only, and rightAligned only chooses whether the amounts are right-aligned.
    const auto box = [&] { return rightAligned ? AmountBox(parent) : ReadOnlyBox(parent); };
    TTotalsBoxes b;
    b.edSum = box();
    b.edBase = box();
    b.edRate = box();
    b.edVat = box();
    b.edTotal = box();
    return b;
}

// Every label is fixed except the rate's, which comes from rateLabel; MakePaymentFooter passes an
// empty one.
QFormLayout* TotalsForm(const TTotalsBoxes& b, const QString& rateLabel) {
    auto* tf = new QFormLayout;
    tf->addRow(QStringLiteral("Сума"), b.edSum);
    tf->addRow(QStringLiteral("Дан.основа"), b.edBase);
    tf->addRow(rateLabel, b.edRate);
    tf->addRow(QStringLiteral("ДДС"), b.edVat);
    tf->addRow(QStringLiteral("Сума за плащане"), b.edTotal);
    return tf;
}

// The left column (stretch 2) holds the receiver and notes rows and then the bank panel; the right
// column (stretch 1) holds the payment kind and the totals. The object names of the edits are
// fixed here.
TPaymentFooter MakePaymentFooter(QWidget* parent, bool compactBank) {
    TPaymentFooter f;
    f.row = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* rf = new QFormLayout;
    f.receiver = AddReceiverRows(rf, parent, "edtPol", "edtLK", "edtUdoNum");
    f.notes = AddNotesRows(rf, parent, "edtNotes", "edtApplyOsn");
    left->addLayout(rf);
    f.bank = new TBankPanel(parent, {"edtBank", "edtBIC", "edtIBAN", "edtPayCode"}, compactBank);
    left->addWidget(f.bank);
    f.row->addLayout(left, 2);
    auto* right = new QVBoxLayout;
    f.payment = new TPaymentKindPanel(parent);
    right->addWidget(f.payment);
    f.totals = MakeTotalsBoxes(parent);
    right->addLayout(TotalsForm(f.totals, QString()));
    f.row->addLayout(right, 1);
    return f;
}

void TPaymentFooter::Clear() {
    bank->Clear();
    notes.Clear();
    // Clearing the footer sets the payment kind back to cash.
    payment->Set(kPayCash);
    receiver.Clear();
}

void ReadPaymentFields(TDeskPaymentInput& in, const TInvoiceTitle& title, const QLineEdit* mol,
                       const TPaymentFooter& footer) {
    // The values are copied as raw text, without checks; bankId comes from the global TBanks, set
    // by picking in TBankPanel and reset by its Clear, not from the edits.
    in.cash = footer.payment->chkCash->isChecked();
    in.bank = footer.payment->chkBank->isChecked();
    in.dateText = title.edDate->text();
    in.mol = mol->text();
    in.receiptDate = title.edReceived->text();
    in.receiver = footer.receiver.edReceiver->text();
    in.idCard = footer.receiver.edIdCard->text();
    in.certificate = footer.receiver.edCertificate->text();
    in.notes = footer.notes.edNotes->text();
    in.applyOsn = footer.notes.edApplyOsn->text();
    in.bankId = TBanks.Id;
}

// ---------------------------------------------------------------- actions

TActionRow MakeActionRow(QDialog* window, const ActionRowOptions& options) {
    // Post comes first, then New and Cancel if asked for. The stretch goes before them with
    // alignRight and before Exit otherwise. Only Exit is connected here, to reject; buttons that
    // were not created are skipped in the auto-default loop.
    TActionRow a;
    a.row = new QHBoxLayout;
    if (options.alignRight)
        a.row->addStretch();
    a.btnPost = new QPushButton(QStringLiteral("Осчетоводи"), window);
    a.row->addWidget(a.btnPost);
    if (options.newButton) {
        a.btnNew = new QPushButton(QStringLiteral("Нова"), window);
        a.row->addWidget(a.btnNew);
    }
    if (options.cancelButton) {
        a.btnCancel = new QPushButton(QStringLiteral("Отмени"), window);
        a.row->addWidget(a.btnCancel);
    }
    if (!options.alignRight)
        a.row->addStretch();
    a.btnExit = new QPushButton(QStringLiteral("Изход"), window);
    a.row->addWidget(a.btnExit);
    for (QPushButton* b : {a.btnPost, a.btnNew, a.btnCancel, a.btnExit})
        if (b)
            b->setAutoDefault(false);
    QObject::connect(a.btnExit, &QPushButton::clicked, window, &QDialog::reject);
    return a;
}

bool ConfirmCancelRows(int counter) {
    // With no rows there is nothing to cancel, so a warning is shown and false is returned without
    // asking.
    if (counter <= 0) {
        ShowWarning(QStringLiteral("Няма въведени операции за отказ от осчетоводяване"));
        return false;
    }
    return ConfirmYesNo(QStringLiteral("Потвърдете отказа от осчетоводяване"));
}

bool ConfirmCloseWithRows(int counter) {
    // Returns true at once when there are no rows; otherwise the user is asked, with the count in
    // the text.
    return counter <= 0 ||
           ConfirmYesNo(
               QStringLiteral("Имате въведени неосчетоводени %1 операции! Желаете ли да ги премахна и да "
                              "продължа с нова счетоводна статия?")
                   .arg(counter));
}

bool ConfirmCancelRows(int counter, const QString& token) {
    // The overloads that take a token pass the check through ledger::MayLeaveDocument with the
    // matching LeaveDocument kind; the plain check is the callback.
    return ledger::MayLeaveDocument(token, ledger::LeaveDocument::Clear,
                                    [counter] { return ConfirmCancelRows(counter); });
}

bool ConfirmCloseWithRows(int counter, const QString& token) {
    return ledger::MayLeaveDocument(token, ledger::LeaveDocument::Close,
                                    [counter] { return ConfirmCloseWithRows(counter); });
}

bool PreparePosting(const QString& refusal, const std::function<void(fb::Transaction&)>& prepare) {
    // A non-empty refusal is shown and stops the posting before any transaction starts.
    if (!refusal.isEmpty()) {
        ShowWarning(refusal);
        return false;
    }
    // prepare runs in its own read-committed, no-wait transaction that is committed at once. A
    // RuleError shows its message and returns false, and any other error propagates.
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    try {
        tr.start();
        prepare(tr);
        tr.commit();
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return false;
    } catch (const fb::Error& e) {
        // A row the reads meet in limbo, waiting for a database out of reach, or a server gone:
        // refused as the posting would refuse it.
        if (!ledger::ShowInLimboRefusal(e) && !ledger::ShowServerUnreachableRefusal(e))
            throw;
        return false;
    }
    return true;
}

// On the unreachable-server refusal, date is left unchanged and false is returned; other database
// errors propagate.
bool ReadServerDate(QDate& date) {
    try {
        date = Datam->ServerDate();
    } catch (const fb::Error& e) {
        if (!ledger::ShowServerUnreachableRefusal(e))
            throw;
        return false;
    }
    return true;
}

void ShowPostedDocumentPrint(const ledger::PostedDocument& posted, bool taxable, int paymentKind,
                             const QString& kindName, int kindDoc) {
    // Only the order id of posted is used, and taxable becomes 1 or 0.
    ShowInvoicePrintKind(posted.orderId, taxable ? 1 : 0, paymentKind, kindName, kindDoc);
}

namespace {

// The institution and the payer as the printouts of the document show them.
void FillPaymentPrintRecords(const TDeskPaymentInput& in) {
    FillIOFromInstitution();
    ClearCust();
    TCust.Rcust_Id = in.custId;
    // The name and vidNameIni are joined by two spaces and trimmed, so an empty vidNameIni leaves
    // just the name, with no trailing spaces.
    TCust.RNAME = (in.name.trimmed() + QStringLiteral("  ") + in.vidNameIni.trimmed()).trimmed();
    TCust.RNASMENAME = in.nasmeName;
    TCust.RAddr = in.addr;
    TCust.RMOL = in.mol;
    TCust.REGN = in.egn;
    TCust.RBULSTAT = in.bulstat;
    TCust.Receiver = {in.responsible, in.receiptDate, in.receiver, in.idCard, in.certificate};
    TCust.RVATN = in.vatn;
}

}  // namespace

std::optional<TPaymentPosted> PostPayment(TDeskPaymentInput& in, const TFeeTotals& totals,
                                          const QString& basis, const TPaymentFamily& family) {
    // Every refusal of this press before the posting knows whether an earlier press of the same
    // document may have written it.
    const ledger::PressScope press(in.token);
    std::unique_ptr<TPaymentPosting> posting;
    // The checks run in order, and the first false ends with nullopt: server date, the family's
    // refusal, open months (only with family.testMonths), the account choice, the print records,
    // then building and preparing the posting.
    const bool goOn = ledger::RunBeforePosting([&] {
        if (!ReadServerDate(in.serverDate))
            return false;
        const QString refusal = family.refusal();
        if (!refusal.isEmpty()) {
            ShowWarning(refusal);
            return false;
        }
        if (family.testMonths && !ledger::PostingMonthsOpen(in.month))
            return false;
        // PickPostingAccounts returning true stops the posting.
        if (PickPostingAccounts(in.paymentKind, totals.taxable() ? 1 : 0, family.subject, basis))
            return false;
        FillPaymentPrintRecords(in);
        // posting is built only here, just before the last check, so it is set whenever goOn is
        // true and can be used below.
        posting = family.make(TDT);
        return PreparePosting(posting->Refusal(), [&](fb::Transaction& tr) { posting->Prepare(tr); });
    });
    if (!goOn)
        return std::nullopt;
    // The token goes onto the header only once every check has passed.
    posting->header().token = in.token;
    const std::optional<ledger::PostedDocument> posted = family.post(*posting);
    if (!posted)
        return std::nullopt;
    // The result is taken before printing, so it is returned even when a print failure is reported
    // through printFailedText.
    const TPaymentPosted result{posted->orderId, posting->number()};
    try {
        ShowPostedDocumentPrint(*posted, totals.taxable(), in.paymentKind, in.viddocName,
                                posting->invoice() ? kDocInvoiceAndPko : kDocPkoOnly);
    } catch (const std::exception& e) {
        // With no printFailedText, the print error propagates even though the document is already
        // posted.
        if (family.printFailedText.isEmpty())
            throw;
        // The document stays posted: only its printout is missing.
        ShowError(family.printFailedText.arg(result.number) + QString::fromUtf8(e.what()));
    }
    return result;
}

}  // namespace desk
