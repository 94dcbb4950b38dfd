/*
 * Lists the contracts whose rent is in a foreign currency, computes monthly leva amounts at a
 * chosen date's rates, lets the user correct each amount and writes them into the financial plans.
 * A snapshot transaction tr_ lives as long as the dialog and serves both the contract read and the
 * computation. Compute commits it first so that newly entered rates are seen, and done commits it
 * on every close. contracts_ backs the upper grid and the detail labels by row index. rows_ backs
 * the lower grid and edAmount, and ShowAmounts rebuilds that grid from rows_ after each change.
 * Apply writes rows_ through the separate Datam->trWrite.
 */
#include "rent/contract/mass/frmdogrentvalf.h"

#include <QApplication>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/viewers/textviewer.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/grid/gridview.h"
#include "platform/ui/uiservice.h"
#include "rent/register/currencyrates.h"

namespace {

// Indexed by month minus one, so Print expects months from 1 to 12.
const char* const kMonthNames[12] = {"Януари", "Февруари", "Март",      "Април",    "Май",     "Юни",
                                     "Юли",    "Август",   "Септември", "Октомври", "Ноември", "Декември"};

}  // namespace

// The snapshot keeps every read in this transaction consistent with the moment it started, until
// it is committed.
TfrmDogRentValF::TfrmDogRentValF(QWidget* parent) : QDialog(parent), tr_(Datam->db, fb::Isolation::Snapshot) {
    setWindowTitle(QStringLiteral("Договори във валута"));
    resize(960, 640);

    gridContracts = new grid::GridView(this);
    gridContracts->setObjectName(QStringLiteral("gridContracts"));
    // The status column shows only an icon. RISEND equal to 1 gets the cancel icon, and any other
    // value gets the apply icon.
    grid::GridColumn status{QStringLiteral("RISEND"), QStringLiteral("Статус"), {}, 50};
    status.text = [](const QVariant&) { return QString(); };
    status.icon = [](const QVariant& v) {
        return QApplication::style()->standardIcon(v.toInt() == 1 ? QStyle::SP_DialogCancelButton
                                                                  : QStyle::SP_DialogApplyButton);
    };
    status.iconText = [](const QVariant& v) { return QString::number(v.toInt()); };
    gridContracts->setColumns(
        {status,
         {QStringLiteral("RN_DOG"), QStringLiteral("Договор N:"), {}, 100},
         {QStringLiteral("RDATE_OK"), QStringLiteral("От дата"), QStringLiteral("dd.MM.yyyy"), 85},
         {QStringLiteral("RDATE_DO"), QStringLiteral("До дата"), QStringLiteral("dd.MM.yyyy"), 85},
         {QStringLiteral("RRENT"), QStringLiteral("Мес.наем [лв.]"), QStringLiteral("##0.00"), 100},
         {QStringLiteral("RCUSTNAME"), QStringLiteral("Наемател"), {}, 250},
         {QStringLiteral("RCUSTEGN"), QStringLiteral("Егн [Дан.N:]"), {}, 100},
         {QStringLiteral("RCUSTBULSTAT"), QStringLiteral("Булстат"), {}, 100}});
    // RID is the first value of each data row but has no visible column; it serves only as the row
    // key.
    gridContracts->rows().setKeyField(QStringLiteral("RID"));
    gridContracts->setMultiSelect(false);

    lblVidName = new QLabel(this);
    lblVal = new QLabel(this);
    lblValRent = new QLabel(this);
    auto* details = new QFormLayout;
    details->addRow(QStringLiteral("Вид договор:"), lblVidName);
    details->addRow(QStringLiteral("Валута"), lblVal);
    details->addRow(QStringLiteral("Вал.мес.наем"), lblValRent);

    // This column has no format string: its text is FormatSum of the value followed by " лв.".
    grid::GridColumn bglRent{QStringLiteral("BGLRENT"), QStringLiteral("Левова равностойност"), {}, 165};
    bglRent.text = [](const QVariant& v) { return FormatSum(v.toDouble()) + QStringLiteral(" лв."); };
    gridAmounts = new grid::GridView(this);
    gridAmounts->setObjectName(QStringLiteral("gridAmounts"));
    gridAmounts->setColumns(
        {{QStringLiteral("N_DOG"), QStringLiteral("Договор  N:"), {}, 100},
         {QStringLiteral("DATE_OK"), QStringLiteral("От дата"), QStringLiteral("dd.MM.yyyy"), 85},
         {QStringLiteral("DATE_DO"), QStringLiteral("До дата"), QStringLiteral("dd.MM.yyyy"), 85},
         {QStringLiteral("VALRENT"), QStringLiteral("Мес.наем във валута"), QStringLiteral("##0.00"), 130},
         {QStringLiteral("VAL"), QStringLiteral("Валута"), {}, 60},
         {QStringLiteral("NM"), QStringLiteral("За месец"), {}, 70},
         {QStringLiteral("CURRRATE"), QStringLiteral("По курс"), QStringLiteral("##0.0000"), 80},
         {QStringLiteral("RATE_FOR"), QStringLiteral("За"), {}, 40},
         {QStringLiteral("RATE_DATE"), QStringLiteral("За дата"), QStringLiteral("dd.MM.yyyy"), 85},
         bglRent});
    gridAmounts->setMultiSelect(false);

    // The amount of the current row, which the user may correct before the write.
    edAmount = new QDoubleSpinBox(this);
    edAmount->setObjectName(QStringLiteral("edAmount"));
    edAmount->setDecimals(2);
    edAmount->setRange(0, 999999999.99);
    // Stays disabled until the amounts grid has a valid current row.
    edAmount->setEnabled(false);
    auto* amountRow = new QFormLayout;
    amountRow->addRow(QStringLiteral("Левова равностойност"), edAmount);

    d1 = new QDateEdit(this);
    TakeDatesTypedWhole(d1);
    d1->setObjectName(QStringLiteral("d1"));
    d1->setCalendarPopup(true);
    d1->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    // The computation date starts at the server's date, not the client's.
    d1->setDate(Datam->ServerDate());

    BitBtn1 = new QPushButton(QStringLiteral("Преизчисли месечни вноски"), this);
    BitBtn3 = new QPushButton(QStringLiteral("Актуализирай финансови планове"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Печат"), this);
    BitBtn5 = new QPushButton(QStringLiteral("Валутни курсове"), this);
    BitBtn4 = new QPushButton(QStringLiteral("Изход"), this);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(new QLabel(QStringLiteral("За дата"), this));
    dateRow->addWidget(d1);
    dateRow->addWidget(BitBtn1);
    dateRow->addWidget(BitBtn5);
    dateRow->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn3);
    buttons->addWidget(BitBtn2);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn4);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gridContracts, 3);
    layout->addLayout(details);
    layout->addLayout(dateRow);
    layout->addWidget(gridAmounts, 2);
    layout->addLayout(amountRow);
    layout->addLayout(buttons);

    connect(gridContracts, &grid::GridView::currentRowChanged, this, [this] { ShowCurrentContract(); });
    // Enabled only when the row indexes rows_. An empty grid reports -1, which disables the field.
    connect(gridAmounts, &grid::GridView::currentRowChanged, this, [this](int row) {
        const bool valid = row >= 0 && size_t(row) < rows_.size();
        edAmount->setEnabled(valid);
        if (valid)
            edAmount->setValue(rows_[size_t(row)].bglRent);
    });
    // Compared with the rounded stored amount because the spin box holds two decimals. A stored
    // 123.456 shows as 123.46, and merely leaving the field must not overwrite it.
    connect(edAmount, &QDoubleSpinBox::editingFinished, this, [this] {
        const int row = gridAmounts->currentRow();
        if (row < 0 || size_t(row) >= rows_.size() || Round2(rows_[size_t(row)].bglRent) == edAmount->value())
            return;
        rows_[size_t(row)].bglRent = edAmount->value();
        // Rebuilding the grid from rows_ shows the new amount, and the current row is then set
        // back to the edited one.
        ShowAmounts();
        gridAmounts->setCurrentRow(row);
    });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { Compute(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { Apply(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { Print(); });
    // The rates register opens modally. Its new rates reach the computation only through the
    // commit at the start of Compute.
    connect(BitBtn5, &QPushButton::clicked, this, [] { ShowCurrencyRates(); });
    connect(BitBtn4, &QPushButton::clicked, this, &QDialog::reject);

    LoadContracts();
}

void TfrmDogRentValF::LoadContracts() {
    contracts_ = ReadCurrencyContracts(tr_);
    std::vector<QVariantList> data;
    // The value order must match the column-name list below, position by position.
    for (const CurrencyContract& c : contracts_)
        data.push_back(
            {c.id, c.isEnd, c.nDog, c.dateOk, c.dateDo, c.rent, c.custName, c.custEgn, c.custBulstat});
    gridContracts->rows().setRows(
        {QStringLiteral("RID"), QStringLiteral("RISEND"), QStringLiteral("RN_DOG"),
         QStringLiteral("RDATE_OK"), QStringLiteral("RDATE_DO"), QStringLiteral("RRENT"),
         QStringLiteral("RCUSTNAME"), QStringLiteral("RCUSTEGN"), QStringLiteral("RCUSTBULSTAT")},
        std::move(data));
    // Selecting the first row fills the labels. With no contracts, ShowCurrentContract clears them
    // instead.
    if (!contracts_.empty())
        gridContracts->setCurrentRow(0);
    ShowCurrentContract();
}

void TfrmDogRentValF::ShowCurrentContract() {
    const int row = gridContracts->currentRow();
    if (row < 0 || size_t(row) >= contracts_.size()) {
        lblVidName->clear();
        lblVal->clear();
        lblValRent->clear();
        return;
    }
    const CurrencyContract& c = contracts_[size_t(row)];
    lblVidName->setText(c.vidName);
    lblVal->setText(c.val);
    lblValRent->setText(FormatSum(c.valRent));
}

void TfrmDogRentValF::ShowAmounts() {
    std::vector<QVariantList> data;
    // DOGRENT_ID travels with each row but has no column. The order of values again matches the
    // name list.
    for (const CurrencyInstallmentRow& r : rows_)
        data.push_back({r.dogRentId, r.nDog, r.dateOk, r.dateDo, r.valRent, r.val, r.month, r.currRate,
                        r.rateFor, r.rateDate, r.bglRent});
    gridAmounts->rows().setRows(
        {QStringLiteral("DOGRENT_ID"), QStringLiteral("N_DOG"), QStringLiteral("DATE_OK"),
         QStringLiteral("DATE_DO"), QStringLiteral("VALRENT"), QStringLiteral("VAL"), QStringLiteral("NM"),
         QStringLiteral("CURRRATE"), QStringLiteral("RATE_FOR"), QStringLiteral("RATE_DATE"),
         QStringLiteral("BGLRENT")},
        std::move(data));
}

void TfrmDogRentValF::Compute() {
    QStringList missing;
    // Rates entered since the window opened ("Валутни курсове", other desks) must count.
    tr_.commitIfActive();
    // Fills rows_ with the computed installments and missing with the names of the rates not found
    // for the date.
    const CurrencyComputeOutcome outcome =
        ComputeCurrencyInstallments(tr_, contracts_, d1->date(), rows_, missing);
    // When rates are missing, the list is shown and the grid is not rebuilt.
    if (outcome == CurrencyComputeOutcome::MissingRates) {
        ShowTextViewer(missing, QStringLiteral("Регистрирани грешки за преизчисляване на валутни мес.вноски"),
                       true, false);
        return;
    }
    // Only a Computed outcome refreshes the grid. Any other outcome leaves it as it was.
    if (outcome == CurrencyComputeOutcome::Computed) {
        ShowAmounts();
        // Puts the last row into edAmount. With rows_ empty, this asks for row -1.
        gridAmounts->setCurrentRow(int(rows_.size()) - 1);
    }
}

void TfrmDogRentValF::Apply() {
    // Writes rows_ as shown, user corrections included. It uses the shared write transaction
    // rather than tr_, and passes WorkYear as the year.
    ApplyCurrencyInstallments(Datam->trWrite, rows_, WorkYear);
}

void TfrmDogRentValF::Print() {
    if (rows_.empty()) {
        ShowWarning(QStringLiteral("Няма изчислени месечни вноски по финансови планове"));
        return;
    }
    // The filter month in the printout is taken from the last computed row.
    const int month = rows_.back().month;
    gridAmounts->print(
        {InstitutionHeader, QStringLiteral("Левова равностойност за финансови планове по валутни договори"),
         QStringLiteral("Филтър: За месец %1").arg(QString::fromUtf8(kMonthNames[month - 1])), true});
}

// done handles acceptance and rejection alike, so tr_ is committed on every way out of the window.
void TfrmDogRentValF::done(int result) {
    tr_.commitIfActive();
    QDialog::done(result);
}

void ShowCurrencyDogRents() {
    TfrmDogRentValF dlg;
    ui::execDialog(dlg);
}
