/*
 * Builds the two pickers of an additional obligation of a rent contract, which differ only in
 * which partida they pay and whether monthly amounts are shown. The base constructor creates the
 * shared widgets and signal wiring. Each subclass constructor then creates its own fields and
 * calls Finish, which lays everything out, reads the contract header and loads the obligations. A
 * row change in the obligations grid refreshes both partida panels and the subclass fields, and a
 * row change in the watched partida sets the balance and the OK button. OK stores the pick only
 * when AcceptRentTaxPick agrees, and the free functions run a picker modally and copy its pick
 * into their output arguments.
 */
#include "rent/payment/frmtaxktf.h"

#include <QAction>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/shell/modules.h"
#include "foundation/viewers/waitwindows.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/query.h"
#include "platform/grid/gridview.h"
#include "platform/ui/uiservice.h"
#include "rent/payment/rentrowdialogs.h"

namespace {

// Display format shared by every money column of the partida grids.
const QString kMoney = QStringLiteral("##0.00");

// The picture of the "valid" column: green for an obligation whose accounts are in order.
QIcon ValidIcon(bool valid) {
    // A 12 by 12 transparent pixmap holding a grey-outlined circle, red when not valid; the circle
    // is drawn 9 pixels wide at offset 1 so the antialiased outline stays inside the pixmap.
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(valid ? QColor(0, 150, 0) : QColor(200, 0, 0));
    p.drawEllipse(1, 1, 9, 9);
    return QIcon(pm);
}

// Every widget of the panel is a child of its group box, and the box is a child of parent, so Qt
// deletes them with the dialog. The grid is keyed on RPART_ID, and its fixed height of 64 leaves
// room for only a few rows.
TTaxPartidaPanel MakePartidaPanel(QWidget* parent, const QString& title) {
    TTaxPartidaPanel p;
    p.box = new QGroupBox(title, parent);
    p.ans = new QLabel(p.box);
    p.par = new QLabel(p.box);
    p.name = new QLabel(p.box);
    p.grid = new grid::GridView(p.box);
    p.grid->setColumns({{QStringLiteral("RINTERNALACC"), QStringLiteral("Партида"), {}, 90},
                        {QStringLiteral("RNDEBIT"), QStringLiteral("Дължими"), kMoney, 90},
                        {QStringLiteral("RNKREDIT"), QStringLiteral("Платени"), kMoney, 90},
                        {QStringLiteral("RNSALDO"), QStringLiteral("Остатък"), kMoney, 90},
                        {QStringLiteral("RDTS"), QStringLiteral("Нач.салдо ДТ"), kMoney, 90},
                        {QStringLiteral("RKTS"), QStringLiteral("Нач.салдо КТ"), kMoney, 90}});
    SetupRegisterGrid(p.grid, QStringLiteral("RPART_ID"));
    p.grid->setFixedHeight(64);
    auto* head = new QHBoxLayout;
    head->addWidget(p.ans);
    head->addWidget(p.par);
    head->addWidget(p.name, 1);
    auto* layout = new QVBoxLayout(p.box);
    layout->addLayout(head);
    layout->addWidget(p.grid);
    return p;
}

// The validator accepts digits with at most one decimal separator, either a dot or a comma: "12,5"
// passes but "1.2.3" does not. OkClick turns the comma into a dot before converting.
QLineEdit* MoneyEdit(QWidget* parent) {
    auto* e = new QLineEdit(FormatSum(0), parent);
    e->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*([.,][0-9]*)?")), e));
    e->setAlignment(Qt::AlignRight);
    return e;
}

}  // namespace

// Two read-committed transactions share the one database: trTaxes for the contract and its
// obligations, and trPart for the partida reads. Only widgets and connections are made here;
// layout and data wait for Finish.
TfrmTaxKTBase::TfrmTaxKTBase(RentTaxPicker kind, int contractId, QWidget* parent)
    : QDialog(parent),
      kind_(kind),
      contractId_(contractId),
      trTaxes(Datam->db, fb::Isolation::ReadCommitted),
      trPart(Datam->db, fb::Isolation::ReadCommitted) {
    gridTaxes = new grid::GridView(this);
    grid::GridColumn valid{QStringLiteral("RISVALID"), QString(), {}, 24};
    const QIcon yes = ValidIcon(true), no = ValidIcon(false);
    // A row shows the green picture only when RISVALID is exactly 1. The cell text is empty so
    // only the icon shows, and the raw value is kept as the icon's text.
    valid.icon = [yes, no](const QVariant& v) { return v.toInt() == 1 ? yes : no; };
    valid.text = [](const QVariant&) { return QString(); };
    valid.iconText = [](const QVariant& v) { return v.toString(); };
    gridTaxes->setColumns({valid,
                           {QStringLiteral("RVIDNAME"), QStringLiteral("Вид финансово задължение"), {}, 220},
                           {QStringLiteral("RCUSTNAME"), QStringLiteral("Наемател/Задължено лице"), {}, 220},
                           {QStringLiteral("RCUSTEGN"), QStringLiteral("Дан.N:/Егн"), {}, 100},
                           {QStringLiteral("RCUSTBULSTAT"), QStringLiteral("Булстат"), {}, 100}});
    SetupRegisterGrid(gridTaxes, QStringLiteral("RID"));
    gridTaxes->setMinimumHeight(120);
    // With Qt::ActionsContextMenu, the grid's own actions become its right-click menu, so this is
    // the only entry of that menu.
    auto* balances = new QAction(
        QStringLiteral("Начално салдо, Въвеждане на финансови задължения чрез документи"), gridTaxes);
    gridTaxes->addAction(balances);
    gridTaxes->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(balances, &QAction::triggered, this, [this] { OpeningBalancesClick(); });

    lblNDog = new QLabel(this);
    lblDateOk = new QLabel(this);
    lblDateDo = new QLabel(this);

    partR = MakePartidaPanel(this, QStringLiteral("Партида на задължението"));
    partL = MakePartidaPanel(this, QStringLiteral("Партида на лихвите"));
    // Only the obligation's partida grid gets this menu, whatever the picker's kind; it runs the
    // same handler as BitBtn3.
    auto* payments = new QAction(QStringLiteral("Информация за дължими и платени суми "), partR.grid);
    partR.grid->addAction(payments);
    partR.grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(payments, &QAction::triggered, this, [this] { PaymentsClick(); });

    nsuma = MoneyEdit(this);
    Osn = LimitedEdit(this, 80, "Osn");
    BitBtn3 = new QPushButton(QStringLiteral("Дължими и платени суми"), this);
    connect(BitBtn3, &QPushButton::clicked, this, [this] { PaymentsClick(); });

    connect(gridTaxes, &grid::GridView::currentRowChanged, this, [this] { TaxChanged(); });
    // The obligation picker follows the obligation's partida and the interest picker follows the
    // interest partida. This matches the grid that PartidaRowChanged reads.
    const grid::GridView* watched = kind_ == RentTaxPicker::Obligation ? partR.grid : partL.grid;
    connect(watched, &grid::GridView::currentRowChanged, this, [this] { PartidaRowChanged(); });
}

// Must run at the end of each subclass constructor, after that subclass has created its own
// widgets. AddOwnFields is virtual, and from the base constructor it would reach only the empty
// base version.
void TfrmTaxKTBase::Finish() {
    auto* contract = new QHBoxLayout;
    for (auto [caption, label] :
         {std::pair{QStringLiteral("Дог. N:"), lblNDog}, std::pair{QStringLiteral("От дата:"), lblDateOk},
          std::pair{QStringLiteral("До дата:"), lblDateDo}}) {
        contract->addWidget(new QLabel(caption, this));
        contract->addWidget(label);
        contract->addSpacing(12);
    }
    contract->addStretch(1);

    auto* entry = new QFormLayout;
    entry->addRow(QStringLiteral("Сума за плащане "), nsuma);
    entry->addRow(QStringLiteral("Основание за плащането [80 символа]"), Osn);

    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;
    buttons.row->insertWidget(0, BitBtn3);
    connect(btnOk, &QPushButton::clicked, this, [this] { OkClick(); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(contract);
    layout->addWidget(gridTaxes, 1);
    layout->addWidget(partR.box);
    layout->addWidget(partL.box);
    AddOwnFields(layout);
    layout->addLayout(entry);
    layout->addLayout(buttons.row);
    // Wide enough for the grids' columns.
    resize(780, sizeHint().height());

    // The opening state: nothing chosen, no amount, no basis.
    pick_ = {};
    nsuma->setText(FormatSum(0));
    Osn->clear();
    btnOk->setEnabled(false);
    {
        // Restarting gives the header read a fresh read-committed view.
        trTaxes.commitIfActive();
        trTaxes.start();
        fb::Query q(trTaxes, QStringLiteral("Select * from DogRent where id=:nId;"));
        q.bind(QStringLiteral("nId"), contractId_);
        q.exec();
        // When the contract id matches no row, the three labels stay empty.
        if (q.next()) {
            lblNDog->setText(q.value(QStringLiteral("N_DOG")).toString().trimmed());
            for (auto [column, label] : {std::pair{QStringLiteral("DATE_OK"), lblDateOk},
                                         std::pair{QStringLiteral("DATE_DO"), lblDateDo}}) {
                const fb::Value v = q.value(column);
                // A null date leaves the label empty; otherwise it shows day.month.year with
                // two-digit day and month.
                label->setText(v.isNull() ? QString()
                                          : v.toVariant().toDate().toString(QStringLiteral("dd.MM.yyyy")));
            }
        }
    }
    // Key 0 means no obligation to keep, so the first row becomes current.
    ReloadTaxes(0);
}

// Restarting trTaxes lets the reload see what other windows have committed, such as opening
// balances entered in OpeningBalancesClick.
void TfrmTaxKTBase::ReloadTaxes(int keepId) {
    trTaxes.commitIfActive();
    trTaxes.start();
    fb::Query q(trTaxes,
                QStringLiteral("Select * from VIEWTAXESBYDOG_ID (:NDOG_ID,:NREGTYPE)\nOrder by Rid;"));
    q.bind(QStringLiteral("NDOG_ID"), contractId_);
    q.bind(QStringLiteral("NREGTYPE"), 1);
    q.exec();
    gridTaxes->rows().load(q);
    // The key is searched only when positive. A negative result falls back to the first row, or to
    // -1 when the grid is empty.
    const int row = keepId > 0 ? gridTaxes->rows().findKey(keepId) : -1;
    gridTaxes->setCurrentRow(row >= 0 ? row : (gridTaxes->rows().rowCount() > 0 ? 0 : -1));
    // Called directly, so the panels and fields follow the reloaded rows whether or not setting
    // the current row emits currentRowChanged.
    TaxChanged();
}

int TfrmTaxKTBase::CurrentTaxId() const {
    const int row = gridTaxes->currentRow();
    // 0 when no row is current.
    return row < 0 ? 0 : gridTaxes->rows().value(row, QStringLiteral("RID")).toInt();
}

// Both panels are cleared first, so a null partida id, or an id with no account rows, leaves the
// panel empty. The query runs on trPart, which TaxChanged has just restarted.
void TfrmTaxKTBase::ShowPartida(TTaxPartidaPanel& panel, const QVariant& partidaId) {
    panel.grid->rows().clear();
    panel.ans->clear();
    panel.par->clear();
    panel.name->clear();
    if (partidaId.isNull())
        return;
    fb::Query q(trPart, QStringLiteral("Select * from Part_Acc_Personal(:nId);"));
    q.bind(QStringLiteral("nId"), partidaId.toInt());
    q.exec();
    panel.grid->rows().load(q);
    if (panel.grid->rows().rowCount() == 0)
        return;
    // The account, kind and name labels come from the first row only.
    auto text = [&](const char* column) {
        return panel.grid->rows().value(0, QString::fromLatin1(column)).toString().trimmed();
    };
    panel.ans->setText(text("RANS"));
    panel.par->setText(text("RPAR"));
    panel.name->setText(text("RPARTNAME"));
    panel.grid->setCurrentRow(0);
}

// Restarting trPart gives each newly chosen obligation a fresh view of its partidas.
void TfrmTaxKTBase::TaxChanged() {
    trPart.commitIfActive();
    trPart.start();
    const int row = gridTaxes->currentRow();
    const bool own = kind_ == RentTaxPicker::Obligation;
    auto value = [&](const char* column) {
        return row < 0 ? QVariant() : gridTaxes->rows().value(row, QString::fromLatin1(column));
    };
    // The obligation picker takes the R columns and the interest picker takes the L columns. With
    // no current row every value is null, so the ids come out as 0.
    codeAns_ = value(own ? "RCODEANSR" : "RCODEANSL").toInt();
    partyId_ = value(own ? "RPARTIDR" : "RPARTIDL").toInt();
    vatDue_ = value("RISDDS").toInt();
    // Cleared before the panels load, so no value from the previous obligation survives when the
    // watched partida is empty.
    part_.clear();
    balance_ = 0;
    ShowPartida(partR, value("RPARTIDR"));
    ShowPartida(partL, value("RPARTIDL"));
    ShowOwnFields(row);
    // Called at the end so balance_, part_ and the OK button match the watched panel once both
    // panels are filled.
    PartidaRowChanged();
}

void TfrmTaxKTBase::PartidaRowChanged() {
    const grid::GridView* g = kind_ == RentTaxPicker::Obligation ? partR.grid : partL.grid;
    const int row = g->currentRow();
    // The balance stays absent when there is no row or RNSALDO is null, so RentTaxPickEnabled can
    // tell "no balance" from a zero balance. balance_ stores 0 in both cases.
    std::optional<double> balance;
    if (row >= 0) {
        part_ = g->rows().value(row, QStringLiteral("RINTERNALACC")).toString();
        const QVariant saldo = g->rows().value(row, QStringLiteral("RNSALDO"));
        if (!saldo.isNull())
            balance = saldo.toDouble();
    } else {
        part_.clear();
    }
    balance_ = balance.value_or(0);
    btnOk->setEnabled(RentTaxPickEnabled(kind_, balance));
}

void TfrmTaxKTBase::OkClick() {
    TRentTaxPick p;
    p.codeAns = codeAns_;
    p.vatDue = vatDue_;
    // A comma typed as the decimal separator becomes a dot, so "12,50" is read as 12.50.
    p.amount = TextToFloat(QString(nsuma->text()).replace(u',', u'.'));
    p.part = part_;
    p.basis = Osn->text();
    p.partyId = partyId_;
    // When the pick is refused the dialog stays open and the previous pick_ is kept.
    if (!AcceptRentTaxPick(kind_, p, balance_))
        return;
    pick_ = p;
    accept();
}

void TfrmTaxKTBase::PaymentsClick() {
    const int taxId = CurrentTaxId();
    // Requires a current obligation and an obligation partida whose first row has a non-null
    // balance; otherwise the click does nothing. The interest picker also checks the obligation
    // partida here.
    if (taxId == 0 || partR.grid->rows().rowCount() == 0 ||
        partR.grid->rows().value(0, QStringLiteral("RNSALDO")).isNull())
        return;
    QDate from, to;
    int condition = 0;
    // Cancelling the period choice stops here, before any wait animation.
    if (!modules::PickDueOrPaidPeriod(from, to, condition))
        return;
    ShowWaitAnimation();
    modules::ShowTaxPayments(taxId, condition, from, to);
    HideWaitAnimation();
}

void TfrmTaxKTBase::OpeningBalancesClick() {
    const int taxId = CurrentTaxId();
    if (taxId == 0)
        return;
    modules::ShowTaxOpeningBalances(taxId);
    // Reloads with the same obligation current, so balances entered in that window show at once.
    ReloadTaxes(taxId);
}

void TfrmTaxKTBase::done(int result) {
    // Every way of closing, whether accept, reject or the exit button, commits both read
    // transactions first.
    trPart.commitIfActive();
    trTaxes.commitIfActive();
    QDialog::done(result);
}

// ---------------------------------------------------------------- the obligation

TfrmTaxKTF::TfrmTaxKTF(int contractId, QWidget* parent)
    : TfrmTaxKTBase(RentTaxPicker::Obligation, contractId, parent) {
    setWindowTitle(QStringLiteral("Допълнителни финансови отношения по наема"));
    // The fields are created before Finish because AddOwnFields places them. Looping by reference
    // fills the array itself.
    for (QLineEdit*& e : RD) {
        e = new QLineEdit(this);
        e->setAlignment(Qt::AlignRight);
        SetReadOnlyLook(e);
    }
    RYEARSUMA = new QLineEdit(this);
    RYEARSUMA->setAlignment(Qt::AlignRight);
    SetReadOnlyLook(RYEARSUMA);
    Finish();
}

void TfrmTaxKTF::AddOwnFields(QVBoxLayout* layout) {
    auto* months = new QGridLayout;
    // Months are laid out in two bands of six, each band a label row over an edit row. Month 8 (m
    // = 7) puts its label at grid row 2, its edit at row 3, column 1.
    for (int m = 0; m < 12; ++m) {
        months->addWidget(new QLabel(QString::number(m + 1), this), (m / 6) * 2, m % 6, Qt::AlignCenter);
        months->addWidget(RD[size_t(m)], (m / 6) * 2 + 1, m % 6);
    }
    layout->addLayout(months);
    auto* year = new QFormLayout;
    year->addRow(QStringLiteral("Годишна такса смет"), RYEARSUMA);
    layout->addLayout(year);
}

void TfrmTaxKTF::ShowOwnFields(int row) {
    auto show = [&](QLineEdit* e, const QString& column) {
        const QVariant v = row < 0 ? QVariant() : gridTaxes->rows().value(row, column);
        // A null column, or no current obligation, leaves the field empty rather than showing 0.
        e->setText(v.isNull() ? QString() : FormatSum(v.toDouble()));
    };
    // Column names RD1 to RD12 match array slots 0 to 11.
    for (int m = 0; m < 12; ++m) show(RD[size_t(m)], QStringLiteral("RD%1").arg(m + 1));
    show(RYEARSUMA, QStringLiteral("RYEARSUMA"));
}

// ---------------------------------------------------------------- its interest

TfrmTaxKTLiF::TfrmTaxKTLiF(int contractId, QWidget* parent)
    : TfrmTaxKTBase(RentTaxPicker::Interest, contractId, parent) {
    setWindowTitle(QStringLiteral("Лихви по допълнителни финансови отношения по наема"));
    // The interest picker has no fields of its own, so the base's empty hooks apply.
    Finish();
}

// ---------------------------------------------------------------- routines

namespace {

void RunPicker(TfrmTaxKTBase& f, int& codeAns, int& vatDue, double& amount, QString& part, QString& basis,
               int& partyId) {
    // Cancelling yields a default-constructed pick, so every output is overwritten either way.
    const TRentTaxPick p = ui::execDialog(f) == QDialog::Accepted ? f.Pick() : TRentTaxPick{};
    codeAns = p.codeAns;
    vatDue = p.vatDue;
    amount = p.amount;
    part = p.part;
    basis = p.basis;
    partyId = p.partyId;
}

}  // namespace

// The double argument is not read.
void PickRentTax(int contractId, double, int& codeAns, int& vatDue, double& amount, QString& part,
                 QString& basis, int& partyId) {
    TfrmTaxKTF f(contractId);
    RunPicker(f, codeAns, vatDue, amount, part, basis, partyId);
}

void PickRentTaxInterest(int contractId, double, int& codeAns, int& vatDue, double& amount, QString& part,
                         QString& basis, int& partyId) {
    TfrmTaxKTLiF f(contractId);
    RunPicker(f, codeAns, vatDue, amount, part, basis, partyId);
}
