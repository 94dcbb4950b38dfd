/*
 * Builds the window that takes payments of penalties from a penalty database, the dialog that
 * turns one chosen decree into a row of the document, and the variants of both that post to a
 * remote base. ShowPayment calls Open, and only shows the window if Open succeeds. Open reads the
 * kind, the local customer and the document kind in one transaction on Datam->db, then connects
 * the penalty database through ConnectDatabases. Taking a decree checks what is left of it, may
 * ask a question, then calls askRow. The row dialog's OkClick fills Ttemp, which the window adds
 * to rows_. PostClick gathers the fields into a TPenaltyPaymentInput and passes it to PostRows
 * together with rows_. The remote variant defines its own ReadKind, ConnectDatabases, PostRows and
 * askRow, which bring in a second database and the local partida.
 */
#include "penalties/frminvpenaltyf.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "foundation/viewers/textviewer.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"

namespace penalty {

// ---------------------------------------------------------------- the row dialog

TfrmInvRowPenaltyF::TfrmInvRowPenaltyF(const TPenaltyModel& model, const TPenaltyKind& kind,
                                       const TPenaltyRow& row, double alreadyTaken, QWidget* parent)
    : QDialog(parent), kind_(kind), row_(row), taken_(alreadyTaken) {
    setWindowTitle(QStringLiteral("Ред от фактурата"));
    auto* form = new QFormLayout;
    edDue = desk::ReadOnlyBox(this);
    edDue->setObjectName(QStringLiteral("edDue"));
    edDue->setMinimumWidth(380);
    edImposed = desk::AmountBox(this);
    edPaid = desk::AmountBox(this);
    edRemaining = desk::AmountBox(this);
    // The accounting text is limited to 80 characters.
    edText = LimitedEdit(this, 80, "edText");
    edText->setMinimumWidth(520);
    cbMeasure = new QComboBox(this);
    cbMeasure->setObjectName(QStringLiteral("cbMeasure"));
    // The unit can be chosen or typed, is offered as "Бр." by default, and is limited to 6
    // characters.
    cbMeasure->setEditable(true);
    cbMeasure->addItem(QStringLiteral("Бр."));
    cbMeasure->lineEdit()->setMaxLength(6);
    edPrice = new QDoubleSpinBox(this);
    edPrice->setObjectName(QStringLiteral("edPrice"));
    edPrice->setDecimals(2);
    edPrice->setRange(0, 99999999.99);
    edPrice->setButtonSymbols(QAbstractSpinBox::NoButtons);
    edPrice->setGroupSeparatorShown(false);
    // The quantity is a whole number from 0 to 99999.
    edAmount = new QSpinBox(this);
    edAmount->setObjectName(QStringLiteral("edAmount"));
    edAmount->setRange(0, 99999);
    edAmount->setButtonSymbols(QAbstractSpinBox::NoButtons);
    chkVat = new QCheckBox(QStringLiteral("Начисли ДДС"), this);
    chkVat->setObjectName(QStringLiteral("chkVat"));
    form->addRow(QStringLiteral("Дължими по док."), edDue);
    form->addRow(QStringLiteral("Дължима сума"), edImposed);
    form->addRow(QStringLiteral("Платена сума"), edPaid);
    form->addRow(QStringLiteral("Остатък за плащане"), edRemaining);
    // The long caption stands above its field.
    form->addRow(new QLabel(QStringLiteral("Счетоводен текст [основание за плащането]"), this));
    form->addRow(edText);
    form->addRow(QStringLiteral("Мярка"), cbMeasure);
    form->addRow(QStringLiteral("Ед.Цена"), edPrice);
    form->addRow(QStringLiteral("Кол-во"), edAmount);
    form->addRow(QString(), chkVat);

    btnOk = new QPushButton(QStringLiteral("Добре"), this);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    btnOk->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnExit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    edDue->setText(DueText(model, row));
    edImposed->setText(FormatSum(row.imposed));
    edPaid->setText(FormatSum(row.paid));
    edRemaining->setText(FormatSum(row.remaining));
    edText->setText(RowText(model, row));
    edAmount->setValue(1);
    // The price is set to what is left of the row after the amounts already taken into this
    // document. Example: remaining 120.00 with 50.00 taken gives 70.00. When the amounts taken
    // reach the remaining sum, the price is 0.
    edPrice->setValue(Round2(row.remaining - alreadyTaken) > 0 ? Round2(row.remaining - alreadyTaken) : 0);
    chkVat->setChecked(false);
    // VAT can be chosen only when the institution's RIsDDS is 1.
    chkVat->setEnabled(InstitutionConfig.RIsDDS == 1);

    connect(btnOk, &QPushButton::clicked, this, &TfrmInvRowPenaltyF::OkClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    // Enter moves to the next field instead of closing the dialog.
    InstallEnterAsTab(this);
    edText->setFocus();
}

bool TfrmInvRowPenaltyF::vat() const {
    // A checkbox that is disabled never gives VAT, even if it is checked.
    return chkVat->isEnabled() && chkVat->isChecked();
}

void TfrmInvRowPenaltyF::OkClick() {
    // The text, quantity and price are weighed together with the row's remaining sum and the
    // amount already taken. On a refusal the dialog stays open.
    const QString refusal =
        PenaltyRowRefusal(edText->text(), edAmount->value(), edPrice->value(), row_.remaining, taken_);
    if (!refusal.isEmpty()) {
        ShowWarning(refusal);
        return;
    }
    // Ttemp is written only once the row has passed the check. partText_ is set by the remote
    // subclass's constructor to the local partida.
    Ttemp = PenaltyRowTemp(kind_, edText->text(), cbMeasure->currentText(), edAmount->value(),
                           edPrice->value(), vat(), InstitutionConfig.RDDSRATE, partText_);
    // Closes with Accepted, which is the result the Show functions test.
    accept();
}

namespace {

// The remote base has no PenaltyKind row, so the kind is built in memory: enabled, captioned
// kRemoteCaption, and crediting the local account given in accR7.
TPenaltyKind RemoteKind(int kindId, int localCreditAccount) {
    TPenaltyKind k;
    k.id = kindId;
    k.name = texts::kRemoteCaption;
    k.isEnabled = 1;
    k.accR7 = localCreditAccount;
    return k;
}

}  // namespace

TfrmInvRowPenaltyRemotePlvF::TfrmInvRowPenaltyRemotePlvF(int kindId, int localPartida, int localCreditAccount,
                                                         const TPenaltyRow& row, double alreadyTaken,
                                                         QWidget* parent)
    : TfrmInvRowPenaltyF(TPenaltyModel::Remote(), RemoteKind(kindId, localCreditAccount), row, alreadyTaken,
                         parent) {
    // The local partida is passed as text to PenaltyRowTemp through partText_.
    partText_ = QString::number(localPartida);
}

bool ShowPenaltyRow(const TPenaltyModel& model, const TPenaltyKind& kind, const TPenaltyRow& row,
                    double alreadyTaken, int& vatFlag) {
    TfrmInvRowPenaltyF f(model, kind, row, alreadyTaken);
    if (ui::execDialog(f) != QDialog::Accepted)
        return false;
    // vatFlag is written only when the dialog was accepted. On false the caller's value stays as
    // it was.
    vatFlag = f.vat() ? 1 : 0;
    return true;
}

bool ShowPenaltyRowModel1(const TPenaltyKind& kind, const TPenaltyRow& row, double alreadyTaken,
                          int& vatFlag) {
    return ShowPenaltyRow(TPenaltyModel::Model1(), kind, row, alreadyTaken, vatFlag);
}

bool ShowRemotePenaltyRow(const TPenaltyRow& row, double alreadyTaken, int& vatFlag, int kindId,
                          int localPartida, int localCreditAccount) {
    TfrmInvRowPenaltyRemotePlvF f(kindId, localPartida, localCreditAccount, row, alreadyTaken);
    if (ui::execDialog(f) != QDialog::Accepted)
        return false;
    vatFlag = f.vat() ? 1 : 0;
    return true;
}

// ---------------------------------------------------------------- the payment window

TfrmInvPenaltyF::TfrmInvPenaltyF(const TPenaltyModel& model, int penaltyPersonId, int kindId, int localCustId,
                                 QWidget* parent)
    : QDialog(parent),
      model_(model),
      penaltyPersonId_(penaltyPersonId),
      kindId_(kindId),
      localCustId_(localCustId) {
    // Opens the local row dialog with the window's model and the kind_ that is current at the time
    // of the call, which means the kind read by Open. The remote subclass replaces this function.
    askRow = [this](const TPenaltyRow& row, double taken, int& vatFlag) {
        return ShowPenaltyRow(model_, kind_, row, taken, vatFlag);
    };
    setWindowTitle(QStringLiteral("Глоби, санкции, неустойки..."));
    resize(1000, 720);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(6, 6, 6, 6);
    top->setSpacing(3);

    auto* title = new QHBoxLayout;
    lbPlace = new QLabel(this);
    EdtInvNum = desk::ReadOnlyBox(this);
    EdtInvNum->setObjectName(QStringLiteral("EdtInvNum"));
    EdtInvNum->setMaxLength(10);
    EdtInvNum->setFixedWidth(110);
    edtInvDAte = LimitedEdit(this, 10, "edtInvDAte");
    // The mask accepts digits only, in the shape dd.mm.yyyy, with '_' standing for an empty place.
    edtInvDAte->setInputMask(QStringLiteral("99.99.9999;_"));
    edtInvDAte->setFixedWidth(100);
    title->addWidget(new QLabel(QStringLiteral("Място на сделката"), this));
    title->addWidget(lbPlace);
    title->addStretch();
    title->addWidget(new QLabel(QStringLiteral("Док. N:"), this));
    title->addWidget(EdtInvNum);
    title->addWidget(new QLabel(QStringLiteral("Дата"), this));
    title->addWidget(edtInvDAte);
    top->addLayout(title);

    auto* middle = new QHBoxLayout;
    person = new desk::TRecipientPanel({.title = QStringLiteral("Задължено лице"),
                                        .search = false,
                                        .identifiers = true,
                                        .wrapAddress = true,
                                        .molName = "edtMol"},
                                       this);
    middle->addWidget(person, 2);
    auto* decreesBox = new QGroupBox(QStringLiteral("Данни за задължението"), this);
    auto* db = new QVBoxLayout(decreesBox);
    gridDecrees = new grid::GridView(decreesBox);
    gridDecrees->setObjectName(QStringLiteral("gridDecrees"));
    grid::GridColumn kindCol, status, due, paid, number, date;
    kindCol.field = QStringLiteral("KIND");
    kindCol.title = QStringLiteral("Вид");
    kindCol.width = 150;
    status.field = QStringLiteral("STATUS");
    status.title = QStringLiteral("Статус");
    status.width = 110;
    due.field = QStringLiteral("SUMATOPAY");
    due.title = QStringLiteral("Дължими");
    due.format = QStringLiteral("##0.00");
    due.footerSum = true;
    paid.field = QStringLiteral("PAIDSUMA");
    paid.title = QStringLiteral("Платени");
    paid.format = QStringLiteral("##0.00");
    paid.footerSum = true;
    number.field = QStringLiteral("NPNUM");
    number.title = QStringLiteral("НП N:");
    date.field = QStringLiteral("NPDATE");
    date.title = QStringLiteral("От дата");
    date.format = QStringLiteral("dd.MM.yyyy");
    gridDecrees->setColumns({kindCol, status, due, paid, number, date});
    // RID is the key that currentDecree uses to find a decree in decrees_.
    gridDecrees->rows().setKeyField(QStringLiteral("RID"));
    gridDecrees->setMinimumHeight(140);
    db->addWidget(gridDecrees, 1);
    auto* under = new QHBoxLayout;
    under->addWidget(new QLabel(QStringLiteral("Кликнете в/у реда за избор"), decreesBox));
    // The details button exists only in models with decreeDetails. It is connected below only when
    // it was created.
    if (model_.decreeDetails) {
        // A picture without caption; the hint names it.
        btnDetails = new QPushButton(decreesBox);
        btnDetails->setObjectName(QStringLiteral("btnDetails"));
        btnDetails->setIcon(btnDetails->style()->standardIcon(QStyle::SP_FileDialogInfoView));
        btnDetails->setToolTip(QStringLiteral("Информация за НП"));
        btnDetails->setAccessibleName(QStringLiteral("Информация за НП"));
        // With autoDefault off, a focused button does not become the dialog's default button for
        // Enter.
        btnDetails->setAutoDefault(false);
        under->addWidget(btnDetails);
    }
    btnHistory = new QPushButton(QStringLiteral("Информация за платени суми"), decreesBox);
    btnHistory->setAutoDefault(false);
    under->addWidget(btnHistory);
    chkTotal = new QCheckBox(QStringLiteral("Общо"), decreesBox);
    under->addWidget(chkTotal);
    under->addStretch();
    db->addLayout(under);
    middle->addWidget(decreesBox, 3);
    top->addLayout(middle, 1);

    btnTake = new QPushButton(this);
    btnTake->setObjectName(QStringLiteral("btnTake"));
    btnTake->setStyleSheet(QStringLiteral("background: yellow; font-weight: bold;"));
    btnTake->setAutoDefault(false);
    top->addWidget(btnTake);

    rowsGrid_ = std::make_unique<desk::TRowsGrid>(
        this, desk::RowsGridOptions{.addText = QString(), .amountTwoDecimals = false, .priceAsSum = true});
    grid = rowsGrid_->grid;
    top->addWidget(grid, 1);

    auto* lower = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* rf = new QFormLayout;
    edtPolDAte = desk::ReadOnlyBox(this);
    edtPolDAte->setObjectName(QStringLiteral("edtPolDAte"));
    edtPolDAte->setMaxLength(10);
    edtPolDAte->setFixedWidth(100);
    rf->addRow(QStringLiteral("Стоката/услугата получена на"), edtPolDAte);
    receiver_ = desk::AddReceiverRows(rf, this, "edtPol", "edtLK", "edtUdoNum");
    edtPol = receiver_.edReceiver;
    edtLK = receiver_.edIdCard;
    edtUdoNum = receiver_.edCertificate;
    notes_ = desk::AddNotesRows(rf, this, "edtNotes", "edtApplyOsn");
    edtNotes = notes_.edNotes;
    edtApplyOsn = notes_.edApplyOsn;
    left->addLayout(rf);
    bank = new desk::TBankPanel(this, {"edtBank", "edtBIC", "edtIBAN", "edtPayCode"}, true);
    // The payment-code field is hidden unless the model has a bank code.
    if (!model_.bankCode)
        bank->edPayCode->hide();
    left->addWidget(bank);
    lower->addLayout(left, 2);
    auto* right = new QVBoxLayout;
    payment = new desk::TPaymentKindPanel(this);
    right->addWidget(payment);
    totals_ = desk::MakeTotalsBoxes(this);
    right->addLayout(desk::TotalsForm(totals_, QString()));
    lower->addLayout(right, 1);
    top->addLayout(lower);

    const desk::TActionRow actions = desk::MakeActionRow(this, {});
    btnPost = actions.btnPost;
    btnCancel = actions.btnCancel;
    btnExit = actions.btnExit;
    top->addLayout(actions.row);

    // The receipt date follows the document date as it is typed.
    connect(edtInvDAte, &QLineEdit::textChanged, this, [this](const QString& t) { edtPolDAte->setText(t); });
    connect(btnTake, &QPushButton::clicked, this, &TfrmInvPenaltyF::TakeDecreeClick);
    // Activating a decree row does the same as the take button.
    connect(gridDecrees, &grid::GridView::rowActivated, this, [this] { TakeDecreeClick(); });
    connect(btnHistory, &QPushButton::clicked, this, &TfrmInvPenaltyF::HistoryClick);
    if (btnDetails)
        connect(btnDetails, &QPushButton::clicked, this, &TfrmInvPenaltyF::DetailsClick);
    // "Общо" shows or hides the footer with the sums of the due and paid columns.
    connect(chkTotal, &QCheckBox::toggled, gridDecrees, &grid::GridView::setFooterVisible);
    connect(rowsGrid_->actRemoveRow, &QAction::triggered, this, &TfrmInvPenaltyF::RemoveRowClick);
    connect(btnPost, &QPushButton::clicked, this, &TfrmInvPenaltyF::PostClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmInvPenaltyF::CancelClick);
    InstallEnterAsTab(this);
    // Shows the empty rows and their totals before Open fills anything.
    ShowRows();
}

// Errors are swallowed because a destructor must not throw.
TfrmInvPenaltyF::~TfrmInvPenaltyF() {
    try {
        if (db_.isConnected())
            db_.close();
    } catch (const fb::Error&) {
    }
}

bool TfrmInvPenaltyF::ReadKind(fb::Transaction& tr) {
    const std::optional<TPenaltyKind> kind = LoadPenaltyKind(tr, kindId_);
    // The kind must exist, be enabled (isEnabled above 0), and have the id that was asked for.
    if (!kind || kind->isEnabled <= 0 || kind->id != kindId_)
        return false;
    kind_ = *kind;
    return true;
}

bool TfrmInvPenaltyF::ConnectDatabases() {
    try {
        ConnectPenaltyDatabase(db_, kind_);
    } catch (const fb::Error& e) {
        ShowError(texts::kDbUnreachable + QStringLiteral("\n") + e.message());
        return false;
    }
    return true;
}

std::optional<TPenaltyPosted> TfrmInvPenaltyF::PostRows(const TPenaltyPaymentInput& in) {
    return PostPenaltyPayment(model_, kind_, in, rows_, db_);
}

bool TfrmInvPenaltyF::Open() {
    {
        // The reads on the main database finish and commit in this block, before the penalty
        // database is connected.
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        tr.start();
        if (!ReadKind(tr)) {
            // The transaction is committed before the error is shown, so it is not left open on
            // this return.
            tr.commit();
            // The kind was disabled or removed after it was chosen: this window closes, the
            // program goes on.
            ShowError(texts::kKindGone);
            return false;
        }
        int rowsRead = 0;
        bool found = false;
        // When no customer is found, an empty person is used and found stays false, which gives
        // custId 0 below. TakeDecreeClick refuses to take a decree for that.
        desk::TDeskPerson p =
            desk::ReadDeskPerson(tr, QStringLiteral("Select * from Cust_By_Id(:pCust_id)"),
                                 QStringLiteral("pCust_id"), localCustId_, &rowsRead, &found)
                .value_or(desk::TDeskPerson{});
        // A missing document-kind row leaves viddocName_ and danCode_ empty, and the take button
        // then has no caption.
        fb::Query q(tr, QStringLiteral("Select * from Viddoc where id=:pId"));
        q.bind(QStringLiteral("pId"), kPenaltyInvoiceViddoc).exec();
        if (q.next()) {
            viddocName_ = q.value(QStringLiteral("NAME")).toString().trimmed();
            danCode_ = q.value(QStringLiteral("DANCODE")).toString().trimmed();
        }
        q.close();
        tr.commit();
        for (QString* t : {&p.name, &p.vidIni, &p.nasme, &p.addr, &p.egn, &p.bulstat, &p.vatn, &p.mol})
            *t = t->trimmed();
        person_ = TPenaltyPaymentInput{};
        person_.penaltyPersonId = penaltyPersonId_;
        person_.custId = found ? localCustId_ : 0;
        // The name and vidIni are joined by two spaces and then trimmed, so an empty vidIni leaves
        // no trailing spaces.
        person_.name = (p.name + QStringLiteral("  ") + p.vidIni).trimmed();
        person_.nasmeName = p.nasme;
        person_.addr = p.addr;
        person_.egn = p.egn;
        person_.bulstat = p.bulstat;
        person_.vatn = p.vatn;
        // For posting, an empty mol falls back to the name. personMol_ keeps the value as read,
        // possibly empty, for the field.
        person_.mol = p.mol.isEmpty() ? p.name : p.mol;
        personMol_ = p.mol;
        person->Show(p);
    }
    // On failure ConnectDatabases has already shown the error, and the window is not shown.
    if (!ConnectDatabases())
        return false;
    setWindowTitle(kind_.name);
    btnTake->setText(viddocName_);
    // Clear runs after the connection and resets the rows, the token, the dates and the payment
    // kind.
    Clear();
    person->edMol->setText(personMol_);
    // The receiver is filled with the person's mol only in models where the receiver is the
    // person.
    edtPol->setText(model_.receiverIsPerson ? person_.mol : QString());
    ListDecrees();
    gridDecrees->setFocus();
    return true;
}

void TfrmInvPenaltyF::Clear() {
    const QDate serverToday = Datam->ServerDate();
    // The model decides whether the document date comes from the workstation or from the server.
    // month_ below always comes from the workstation clock.
    const QDate today = model_.workstationDate ? sys::today() : serverToday;
    bank->Clear();
    notes_.Clear();
    lbPlace->setText(InstitutionConfig.REkatteName.trimmed());
    month_ = sys::today().month();
    rows_.Clear();
    // Dropping the rows also drops the token that belongs to them.
    token_.reset();
    ShowRows();
    EdtInvNum->clear();
    edtInvDAte->setText(today.toString(QStringLiteral("dd.MM.yyyy")));
    edtPolDAte->setText(today.toString(QStringLiteral("dd.MM.yyyy")));
    payment->Set(kPayCash);
    receiver_.Clear();
}

void TfrmInvPenaltyF::ListDecrees() {
    // Each read of the penalty database uses its own short read-committed transaction on db_.
    fb::Transaction tr(db_, fb::Isolation::ReadCommitted);
    tr.start();
    decrees_ = LoadDecrees(tr, model_, penaltyPersonId_);
    tr.commit();
    std::vector<QVariantList> rows;
    for (const TDecree& d : decrees_)
        rows.push_back({d.id, d.kindText, d.statusText, d.imposed, d.paid, d.number,
                        d.date.isValid() ? QVariant(d.date) : QVariant()});
    gridDecrees->rows().setRows(
        {QStringLiteral("RID"), QStringLiteral("KIND"), QStringLiteral("STATUS"), QStringLiteral("SUMATOPAY"),
         QStringLiteral("PAIDSUMA"), QStringLiteral("NPNUM"), QStringLiteral("NPDATE")},
        std::move(rows));
}

const TDecree* TfrmInvPenaltyF::currentDecree() const {
    // The row index is first bounded by decrees_, and the decree is then found by RID, so the
    // grid's row order does not need to match decrees_.
    const int row = gridDecrees->currentRow();
    if (row < 0 || size_t(row) >= decrees_.size())
        return nullptr;
    const int id = gridDecrees->rows().value(row, QStringLiteral("RID")).toInt();
    for (const TDecree& d : decrees_)
        if (d.id == id)
            return &d;
    return nullptr;
}

void TfrmInvPenaltyF::TakeDecreeClick() {
    const TDecree* decree = currentDecree();
    if (!decree)
        return;
    const TPenaltyRow row = PenaltyRowOf(*decree);
    // When nothing is left to pay, a warning is shown and no dialog opens.
    const QString nothing = NothingLeftRefusal(model_, row);
    if (!nothing.isEmpty()) {
        ShowWarning(nothing);
        return;
    }
    QString question;
    {
        fb::Transaction tr(db_, fb::Isolation::ReadCommitted);
        tr.start();
        question = WhereSentQuestion(tr, model_, kindId_, row.decreeId);
        tr.commit();
    }
    // An empty question means none is asked. Answering no stops the take.
    if (!question.isEmpty() && !ConfirmDlg(question))
        return;
    // The local customer is checked only after the question has been answered.
    if (person_.custId <= 0) {
        ShowWarning(feetexts::kChoosePerson);
        return;
    }
    // lastDecree_ is set before the dialog opens, so it changes even when the dialog is cancelled.
    // PostClick passes it on.
    lastDecree_ = row.decreeId;
    int vatFlag = 0;
    // rows_.Taken gives what this document already holds for the decree. Without askRow nothing is
    // added.
    if (!askRow || !askRow(row, rows_.Taken(row.decreeId), vatFlag))
        return;
    rows_.AddFromTemp(Ttemp, row.decreeId);
    ShowRows();
}

void TfrmInvPenaltyF::RemoveRowClick() {
    // The current row is bounded by the number of rows, and a negative result means no row is
    // selected.
    const int row = rowsGrid_->currentRow(rows_.rows().size());
    if (row < 0)
        return;
    rows_.Remove(size_t(row));
    ShowRows();
}

void TfrmInvPenaltyF::ShowRows() {
    rowsGrid_->Show(rows_.rows());
    // The totals are recomputed with the institution's VAT rate every time the rows change.
    totals_.Show(rows_.Totals(InstitutionConfig.RDDSRATE));
}

void TfrmInvPenaltyF::HistoryClick() {
    const TDecree* decree = currentDecree();
    if (!decree)
        return;
    fb::Transaction tr(db_, fb::Isolation::ReadCommitted);
    tr.start();
    QStringList lines = DecreeHistory(tr, model_, decree->id);
    tr.commit();
    ShowTextViewer(lines, texts::kHistoryCaption, false, false);
}

void TfrmInvPenaltyF::DetailsClick() {
    const TDecree* decree = currentDecree();
    if (!decree)
        return;
    fb::Transaction tr(db_, fb::Isolation::ReadCommitted);
    tr.start();
    QStringList lines = DecreeDetails(tr, decree->id);
    tr.commit();
    ShowTextViewer(lines, texts::kDetailsCaption, false, false);
}

void TfrmInvPenaltyF::CancelClick() {
    // With no rows there is nothing to cancel. The token is passed to the confirmation along with
    // the count of rows.
    if (rows_.counter() < 1) {
        ShowWarning(texts::kNoRowsToCancel);
        return;
    }
    if (!desk::ConfirmCancelRows(rows_.counter(), token_.value()))
        return;
    Clear();
}

void TfrmInvPenaltyF::PostClick() {
    // Starts from the person read by Open, then takes the typed values over it. The typed mol
    // replaces the fallback value.
    TPenaltyPaymentInput in = person_;
    in.cash = payment->chkCash->isChecked();
    in.bank = payment->chkBank->isChecked();
    in.dateText = edtInvDAte->text();
    in.mol = person->edMol->text();
    in.receiptDate = edtPolDAte->text();
    in.receiver = edtPol->text();
    in.idCard = edtLK->text();
    in.certificate = edtUdoNum->text();
    in.notes = edtNotes->text();
    in.applyOsn = edtApplyOsn->text();
    in.bankId = TBanks.Id;
    in.viddocId = kPenaltyInvoiceViddoc;
    in.danCode = danCode_;
    in.viddocName = viddocName_;
    in.month = month_;
    in.lastDecree = lastDecree_;
    in.token = token_.take();
    const std::optional<TPenaltyPosted> posted = PostRows(in);
    // When nothing was posted, the rows and the fields stay as they are, ready for another try.
    if (!posted)
        return;
    token_.reset();
    // Shows the number of the posted document and reloads the decrees so that their paid sums are
    // current.
    EdtInvNum->setText(posted->number);
    rows_.Clear();
    ShowRows();
    ListDecrees();
}

void TfrmInvPenaltyF::done(int result) {
    // QDialog routes accept, reject, Esc and the close button through done. Returning here without
    // calling QDialog::done keeps the window open.
    if (!desk::ConfirmCloseWithRows(rows_.counter(), token_.value()))
        return;
    rows_.Clear();
    QDialog::done(result);
}

namespace {

template <class Window>
void ShowPayment(Window& f) {
    bool opened = false;
    try {
        // An fb::Error thrown while opening is reported with kKindGone. opened stays false, so the
        // window is not shown.
        opened = f.Open();
    } catch (const fb::Error& e) {
        ShowError(texts::kKindGone + QStringLiteral("\n") + e.message());
    }
    if (opened)
        ui::execDialog(f);
}

}  // namespace

void ShowPenaltyPayment(int penaltyPersonId, int kindId, int localCustId) {
    TfrmInvPenaltyF f(TPenaltyModel::Model0(), penaltyPersonId, kindId, localCustId);
    ShowPayment(f);
}

void ShowPenaltyPaymentModel1(int penaltyPersonId, int kindId, int localCustId) {
    TfrmInvPenaltyPlvF f(penaltyPersonId, kindId, localCustId);
    ShowPayment(f);
}

// ---------------------------------------------------------------- the remote model

TfrmInvPenaltyRemotePlvF::TfrmInvPenaltyRemotePlvF(int penaltyPersonId, int kindId, int localCustId,
                                                   const QString& penaltyDbPath, int localPartida,
                                                   int remotePartida, int remoteAccount, int baseIndex,
                                                   QWidget* parent)
    : TfrmInvPenaltyF(TPenaltyModel::Remote(), penaltyPersonId, kindId, localCustId, parent),
      penaltyDbPath_(penaltyDbPath),
      localPartida_(localPartida),
      remotePartida_(remotePartida),
      remoteAccount_(remoteAccount),
      baseIndex_(baseIndex) {
    // Open later sets the title to kind_.name, which RemoteKind also makes kRemoteCaption.
    setWindowTitle(texts::kRemoteCaption);
    // kind_.accR7 is read when the row dialog opens, after ReadKind has set it to the local budget
    // account.
    askRow = [this](const TPenaltyRow& row, double taken, int& vatFlag) {
        return ShowRemotePenaltyRow(row, taken, vatFlag, kindId_, localPartida_, kind_.accR7);
    };
}

TfrmInvPenaltyRemotePlvF::~TfrmInvPenaltyRemotePlvF() {
    try {
        if (remoteDb_.isConnected())
            remoteDb_.close();
    } catch (const fb::Error&) {
    }
}

bool TfrmInvPenaltyRemotePlvF::ReadKind(fb::Transaction& tr) {
    // No PenaltyKind row: the base fixes the kind; the rows credit the local budget partida's account.
    kind_ = RemoteKind(kindId_, BudgetPartidaAccount(tr, localPartida_));
    return true;
}

bool TfrmInvPenaltyRemotePlvF::ConnectDatabases() {
    // The settings file is read again at every use: the remote database is the one it names now.
    const QString remote = Tremote_penalty.Remote_main_db;
    // The penalty database at penaltyDbPath_ is connected first, then the remote main database.
    // The first failure shows the name of that database and returns false. A db_ that was already
    // connected stays connected until the destructor.
    for (const auto& [db, name] : {std::pair<fb::Database*, QString>{&db_, penaltyDbPath_},
                                   std::pair<fb::Database*, QString>{&remoteDb_, remote}}) {
        try {
            ConnectRemoteDatabase(*db, name);
        } catch (const fb::Error& e) {
            ShowError(texts::kNoConnection.arg(name) + QStringLiteral("\n") + e.message());
            return false;
        }
    }
    return true;
}

std::optional<TPenaltyPosted> TfrmInvPenaltyRemotePlvF::PostRows(const TPenaltyPaymentInput& in) {
    // Adds the target that posts to the remote base: both partidas, the remote account and the
    // remote database.
    return PostPenaltyPayment(
        model_, kind_, in, rows_, db_,
        TRemotePenaltyTarget{localPartida_, remotePartida_, remoteAccount_, &remoteDb_});
}

void ShowRemotePenaltyPayment(int penaltyPersonId, int kindId, int localCustId, const QString& penaltyDbPath,
                              int localPartida, int remotePartida, int remoteAccount, int baseIndex) {
    TfrmInvPenaltyRemotePlvF f(penaltyPersonId, kindId, localCustId, penaltyDbPath, localPartida,
                               remotePartida, remoteAccount, baseIndex);
    ShowPayment(f);
}

}  // namespace penalty
