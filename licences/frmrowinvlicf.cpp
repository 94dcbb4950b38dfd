/*
 * Lets the user take one due licence fee, or its interest, for a customer and turn it into a
 * temporary invoice row. Load reads the fees into fees_, and ShowList copies them into the grid
 * with two tick columns. A click on a tick cell runs Tick, which fixes chosenRow_ and Part, locks
 * the grid, and fills in the amount and the basis. OkClick checks the amount against the fee's
 * settings and against what the document has already taken, then builds Ttemp and accepts. Unmark,
 * and a removal or edit from the context menu, reload the fees and clear the choice.
 */
#include "licences/frmrowinvlicf.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "cashdesk/invoicerowrules.h"
#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/viewers/textviewer.h"
#include "foundation/widgets/registerwidgets.h"
#include "licences/frmadddutiesf.h"
#include "licences/licfees.h"
#include "licences/licsettings.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"

namespace {

// The basis is limited to this many characters through LimitedEdit.
constexpr int kBasisWidth = 150;

const QString kHelp = QStringLiteral(
    "Избират се последователно , а не едновременно отделните редове от тази таблица.Когато лицето заплаща "
    "годишна такса маркирайте чек бокса върху реда за такса. Въведете основание и осчетоводете. Когато "
    "лицето "
    "дължи лихва отделно маркирайте чек бокса за лихва и осчетоводете отделно.");

// The tick columns show "Да" for true and nothing otherwise.
QString TickText(const QVariant& v) {
    return v.toBool() ? QStringLiteral("Да") : QString();
}

// These read-only boxes show the balances of the current fee; they are wide enough for -999999.99.
QLineEdit* Balance(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    SetReadOnlyLook(e);
    WideEnoughFor(e, QStringLiteral("-999999.99"));
    return e;
}

}  // namespace

TfrmRowInvLicF::TfrmRowInvLicF(int custId, const lic::TLicRows* document, QWidget* parent)
    : QDialog(parent), custId_(custId), document_(document), trRead(Datam->db, fb::Isolation::ReadCommitted) {
    setWindowTitle(QStringLiteral("Дължими годишни такси за лицето"));

    Grid = new grid::GridView(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    auto column = [](const char* field, const char* title, const char* format = "") {
        grid::GridColumn c;
        c.field = QString::fromUtf8(field);
        c.title = QString::fromUtf8(title);
        c.format = QString::fromUtf8(format);
        return c;
    };
    auto tick = [&column](const char* field, const char* title) {
        grid::GridColumn c = column(field, title);
        c.align = Qt::AlignCenter;
        c.text = TickText;
        return c;
    };
    Grid->setColumns({column("ny", "За год."), column("SumatoPay", "Дължима сума", "##0.00"),
                      tick("checked", "? Такса"), column("PayableTodate", "Платима до", "dd.MM.yyyy"),
                      column("SumaLix", "Начислена лихва", "##0.00"), tick("CheckedLix", "? лихва"),
                      column("Docnum", "Док.N:"), column("docdate", "От дата"),
                      column("KinddocName", "Издаден документ")});
    // Rows are keyed by the fee's id, which ShowList puts in the first value of each row.
    Grid->rows().setKeyField(QStringLiteral("id"));
    Grid->setMinimumSize(940, 180);
    Grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* remove = new QAction(QStringLiteral("Премахни годишна такса"), Grid);
    auto* edit = new QAction(QStringLiteral("Редакция на годишна такса"), Grid);
    auto* object = new QAction(QStringLiteral("Данни за обекта по документа"), Grid);
    Grid->addAction(remove);
    Grid->addAction(edit);
    Grid->addAction(object);
    connect(remove, &QAction::triggered, this, [this] { RemoveFee(); });
    connect(edit, &QAction::triggered, this, [this] { EditFee(); });
    connect(object, &QAction::triggered, this, [this] { ShowObject(); });

    nd = Balance(this);
    nk = Balance(this);
    ns = Balance(this);
    nld = Balance(this);
    nlk = Balance(this);
    nls = Balance(this);
    btnHistory = new QPushButton(QStringLiteral("..."), this);
    btnHistory->setObjectName(QStringLiteral("btnHistory"));
    auto* balances = new QGridLayout;
    const QString titles[] = {QStringLiteral("Дължими"),       QStringLiteral("Платени"),
                              QStringLiteral("Остатък"),       QStringLiteral("Дължими лихви"),
                              QStringLiteral("Платени лихви"), QStringLiteral("Остатък")};
    // The order of these boxes must match the titles above and the values that ShowRow writes.
    QLineEdit* const boxes[] = {nd, nk, ns, nld, nlk, nls};
    for (int i = 0; i < 6; ++i) {
        balances->addWidget(new QLabel(titles[i], this), 0, i);
        balances->addWidget(boxes[i], 1, i);
    }
    balances->addWidget(btnHistory, 1, 6);

    edtSum = new QLineEdit(this);
    edtSum->setObjectName(QStringLiteral("edtSum"));
    // The validator accepts an optional minus, up to nine digits, and a comma or point with up to
    // two decimals; "12,5" is accepted and "1.234" is not. OkClick turns the comma into a point.
    edtSum->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9]{0,9}([.,][0-9]{0,2})?")), edtSum));
    edtSum->setAlignment(Qt::AlignRight);
    WideEnoughFor(edtSum, QStringLiteral("-999999999.99"));
    edtOsn = LimitedEdit(this, kBasisWidth, "edtOsn");
    edtOsn->setMinimumWidth(560);
    lblPosition = new QLabel(this);
    auto* help = new QLabel(kHelp, this);
    help->setWordWrap(true);
    cbDDS = new QCheckBox(QStringLiteral("Начисли ДДС"), this);
    cbDDS->setObjectName(QStringLiteral("cbDDS"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Платена сума"), edtSum);
    form->addRow(QStringLiteral("Основание:"), edtOsn);
    form->addRow(QString(), lblPosition);
    form->addRow(cbDDS);

    btnUnmark = new QPushButton(QStringLiteral("Отмаркирай"), this);
    btnUnmark->setObjectName(QStringLiteral("btnUnmark"));
    btnUnmark->setAutoDefault(false);
    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;
    buttons.row->insertWidget(0, btnUnmark);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Grid, 1);
    layout->addLayout(balances);
    layout->addLayout(form);
    layout->addWidget(help);
    layout->addLayout(buttons.row);
    FitHeightToWidth(this);

    // Tick cells are found by field name, not by column number, so the order of the columns can
    // change without breaking the clicks.
    connect(Grid, &QTableView::clicked, this, [this](const QModelIndex& index) {
        const QString field = Grid->rows().column(index.column()).field;
        if (field == QStringLiteral("checked"))
            Tick(index.row(), lic::LicPart::Fee);
        else if (field == QStringLiteral("CheckedLix"))
            Tick(index.row(), lic::LicPart::Interest);
    });
    connect(Grid, &grid::GridView::currentRowChanged, this, [this] { ShowRow(); });
    connect(btnHistory, &QPushButton::clicked, this, [this] { ShowHistory(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(btnUnmark, &QPushButton::clicked, this, [this] { Unmark(); });
    connect(edtOsn, &QLineEdit::textChanged, this,
            [this] { lblPosition->setText(InvRowPositionLabel(edtOsn->text())); });

    cbDDS->setChecked(false);
    // VAT can only be charged when the institution's RIsDDS is 1; the box starts unchecked.
    cbDDS->setEnabled(InstitutionConfig.RIsDDS == 1);
    Load();
}

// Rebuilds every row from fees_. Only chosenRow_ shows a tick, and only in the column that matches
// Part. The values of each row follow the order of the field names below.
void TfrmRowInvLicF::ShowList() {
    std::vector<QVariantList> rows;
    for (size_t i = 0; i < fees_.size(); ++i) {
        const lic::LicFee& f = fees_[i];
        const bool chosen = int(i) == chosenRow_;
        rows.push_back({f.id, f.ny, f.sumaToPay, chosen && Part == lic::LicPart::Fee, f.payableToDate,
                        f.sumaLix, chosen && Part == lic::LicPart::Interest, f.docNum, f.docDate,
                        f.kindDocName});
    }
    Grid->rows().setRows(
        {QStringLiteral("id"), QStringLiteral("ny"), QStringLiteral("SumatoPay"), QStringLiteral("checked"),
         QStringLiteral("PayableTodate"), QStringLiteral("SumaLix"), QStringLiteral("CheckedLix"),
         QStringLiteral("Docnum"), QStringLiteral("docdate"), QStringLiteral("KinddocName")},
        std::move(rows));
}

void TfrmRowInvLicF::Load() {
    // Any read still open is committed before a new one starts, so each load sees the current
    // fees.
    trRead.commitIfActive();
    trRead.start();
    fees_ = lic::LoadLicFees(trRead, custId_);
    trRead.commit();
    // A reload always drops the choice: no row is chosen, the ceiling is 0, the fields are empty
    // and the grid is unlocked.
    chosenRow_ = -1;
    ceiling_ = 0;
    ShowList();
    edtSum->clear();
    edtOsn->clear();
    EnableChoice(false);
    if (!fees_.empty())
        Grid->setCurrentRow(0);
    // This is called even with no fees, so the balances show zeros instead of the values of a fee
    // that is gone.
    ShowRow();
}

const lic::LicFee* TfrmRowInvLicF::Current() const {
    const int row = Grid->currentRow();
    // Returns null when there is no current row or the grid and fees_ disagree in length.
    if (row < 0 || row >= int(fees_.size()))
        return nullptr;
    return &fees_[size_t(row)];
}

void TfrmRowInvLicF::ShowRow() {
    const lic::LicFee* f = Current();
    QLineEdit* const boxes[] = {nd, nk, ns, nld, nlk, nls};
    const double values[] = {f ? f->nd : 0,  f ? f->nk : 0,  f ? f->ns : 0,
                             f ? f->nld : 0, f ? f->nlk : 0, f ? f->nls : 0};
    // With no current fee, all six boxes show 0.00.
    for (int i = 0; i < 6; ++i) boxes[i]->setText(FormatSum(Round2(values[i])));
}

void TfrmRowInvLicF::EnableChoice(bool chosen) {
    // The grid is locked while a row is chosen, so the choice cannot change except through Unmark.
    Grid->setEnabled(!chosen);
    edtSum->setEnabled(chosen);
    edtOsn->setEnabled(chosen);
    btnOk->setEnabled(chosen);
    if (chosen)
        edtSum->setFocus();
}

void TfrmRowInvLicF::Tick(int row, lic::LicPart part) {
    // Only one part of one fee can be chosen at a time; further clicks are ignored until Unmark.
    if (chosenRow_ >= 0 || row < 0 || row >= int(fees_.size()))
        return;
    const lic::LicFee& f = fees_[size_t(row)];
    chosenRow_ = row;
    Part = part;
    ChosenId = f.id;
    const bool fee = part == lic::LicPart::Fee;
    ShowList();
    Grid->setCurrentRow(row);
    // The document may be null, in which case nothing counts as already taken.
    const double taken = document_ ? document_->Taken(f.id, part) : 0;
    // The amount offered is what is due less what the document already takes. For example, a fee
    // of 120.00 of which the document takes 50.00 offers 70.00; for interest, SumaLix is used
    // instead.
    ceiling_ = Round2((fee ? f.sumaToPay : f.sumaLix) - taken);
    edtSum->setText(FormatSum(ceiling_));
    edtOsn->setText(lic::LicRowBasis(f, part));
    EnableChoice(true);
}

void TfrmRowInvLicF::Unmark() {
    ChosenId = 0;
    Load();
}

void TfrmRowInvLicF::OkClick() {
    if (chosenRow_ < 0)
        return;
    const lic::LicFee& f = fees_[size_t(chosenRow_)];
    TLicSettings settings;
    {
        // The fee's own settings are read in a short transaction of their own.
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        tr.start();
        settings = lic::LicSettingsOfFee(tr, f.id);
        tr.commit();
    }
    // "12,50" becomes "12.50" before conversion, giving 12.5.
    const double amount = TextToFloat(QString(edtSum->text()).replace(u',', u'.'));
    const double taken = document_ ? document_->Taken(f.id, Part) : 0;
    const QString refusal = lic::LicRowRefusal(settings, f, Part, amount, taken);
    if (!refusal.isEmpty()) {
        ShowWarning(refusal);
        return;
    }
    // VAT counts only when the box is both enabled and checked.
    const bool vat = cbDDS->isEnabled() && cbDDS->isChecked();
    // When the settings call for the VAT question and the user declines, nothing is built and the
    // window stays open.
    if (lic::LicRowAsksVat(settings, vat) && !ConfirmDlg(lic::texts::kVatQuestion))
        return;
    // The temporary row is reset before Ttemp is built from the settings, the part, the amount,
    // the basis and the VAT rate.
    InitTemp();
    Ttemp = lic::LicRowTemp(settings, Part, amount, edtOsn->text(), vat, InstitutionConfig.RDDSRATE);
    VatFlag = vat ? 1 : 0;
    accept();
}

void TfrmRowInvLicF::RemoveFee() {
    const lic::LicFee* f = Current();
    // Rows with id 0 cannot be removed, edited, shown or traced.
    if (!f || f->id == 0 || !ConfirmDlg(lic::feetexts::kConfirmRemove))
        return;
    try {
        lic::RemoveLicFee(Datam->db, f->id);
    } catch (const RuleError& e) {
        // A rule that forbids the removal is shown as a warning, and the list is not reloaded.
        ShowWarning(e.message());
        return;
    }
    Load();
}

void TfrmRowInvLicF::EditFee() {
    const lic::LicFee* f = Current();
    if (!f || f->id == 0)
        return;
    ShowLicFeeEdit(f->id);
    Load();
}

void TfrmRowInvLicF::ShowObject() {
    const lic::LicFee* f = Current();
    if (!f || f->id == 0)
        return;
    // The object's data lives in the licences database, which must already be connected; no
    // connection is tried here.
    if (!Datam->IBDatabaselic.isConnected()) {
        ShowWarning(lic::texts::kLicDbUnreachable);
        return;
    }
    fb::Transaction tr(Datam->IBDatabaselic, fb::Isolation::ReadCommitted);
    tr.start();
    const QString text = lic::LicObjectText(tr, f->docId);
    tr.commit();
    if (text.isEmpty())
        ShowWarning(lic::feetexts::kNoObject);
    else
        ShowInfo(text);
}

void TfrmRowInvLicF::ShowHistory() {
    const lic::LicFee* f = Current();
    if (!f || f->id == 0)
        return;
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    tr.start();
    // The payment history of the fee is read up to the current time.
    QStringList lines = lic::LicPaymentsOfFee(tr, f->id, f->docNum, f->docDate, sys::now());
    tr.commit();
    if (lines.isEmpty()) {
        ShowWarning(lic::feetexts::kNoFeeOperations);
        return;
    }
    ShowTextViewer2(lines, QStringLiteral("Справка"), true, true);
}

void TfrmRowInvLicF::keyPressEvent(QKeyEvent* event) {
    // Enter confirms once a row is chosen, from any field.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && btnOk->isEnabled()) {
        OkClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Commits any read still open before the window closes.
void TfrmRowInvLicF::done(int result) {
    trRead.commitIfActive();
    QDialog::done(result);
}

// The return value is inverted: true means the user cancelled and the outputs are untouched. false
// means a row was accepted, and id, vatFlag and part are filled in from the window.
bool PickLicFeeRow(int custId, int& id, int& vatFlag, lic::LicPart& part, const lic::TLicRows* document) {
    TfrmRowInvLicF f(custId, document);
    if (ui::execDialog(f) != QDialog::Accepted)
        return true;
    id = f.ChosenId;
    vatFlag = f.VatFlag;
    part = f.Part;
    return false;
}
