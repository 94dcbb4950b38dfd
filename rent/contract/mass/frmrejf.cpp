/*
 * Shows and records a contract's utility costs: electricity, heat and water. TfrmRejF lays out
 * each kind's monthly dues and payments from ReadRejPersonal, with grand totals and per-kind VAT
 * settings that TRejRules saves. Its buttons open the dues or payment entry with the VAT flags of
 * the last read overview, then reload. TfrmRejEntryF takes a month and one amount per kind and
 * computes VAT and totals as values change. In payment mode it prefills what each kind still owes
 * and refuses overpayment. After a confirmation it saves through TRejRules on the shared write
 * transaction.
 */
#include "rent/contract/mass/frmrejf.h"

#include <QComboBox>
#include <QDate>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"
#include "rent/register/rentbase.h"

namespace {

// monthName indexes this table with month minus one, so it expects 1 to 12.
const char* const kMonthNames[12] = {"Януари", "Февруари", "Март",      "Април",    "Май",     "Юни",
                                     "Юли",    "Август",   "Септември", "Октомври", "Ноември", "Декември"};
// Kind order is electricity, heat, water. The same index selects the table, VAT combo, amount
// field and flag in both dialogs.
const char* const kBlockTitles[kRejKinds] = {"ЕЛЕКТРОЕНЕРГИЯ", "ТОПЛОЕНЕРГИЯ", "ВОДА"};

QString monthName(int month) {
    return QString::fromUtf8(kMonthNames[month - 1]);
}

// Used for computed sums, hence the right alignment.
QLineEdit* readOnly(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    SetReadOnlyLook(e);
    e->setAlignment(Qt::AlignRight);
    return e;
}

// Each call opens a fresh read-committed transaction, so entries committed from other desks show
// on the next read.
RejOverview readOverview(int contractId) {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    return ReadRejPersonal(tr, contractId);
}

}  // namespace

// ---------------------------------------------------------------- the overview

TfrmRejF::TfrmRejF(int contractId, QWidget* parent) : QDialog(parent), contractId_(contractId) {
    setWindowTitle(QStringLiteral("Режийни разходи"));
    resize(900, 540);

    memo = new QPlainTextEdit(this);
    memo->setObjectName(QStringLiteral("memo"));
    SetReadOnlyLook(memo);
    // Four text lines plus a 12-pixel margin.
    memo->setFixedHeight(memo->fontMetrics().lineSpacing() * 4 + 12);

    auto* blocksRow = new QHBoxLayout;
    for (int k = 0; k < kRejKinds; ++k) {
        auto* box = new QGroupBox(QString::fromUtf8(kBlockTitles[k]), this);
        // Twelve month rows plus a totals row, each with a due column and a paid column.
        auto* table = new QTableWidget(13, 2, box);
        table->setHorizontalHeaderLabels({QStringLiteral("Дължими"), QStringLiteral("Платени")});
        QStringList months;
        for (int m = 1; m <= 12; ++m) months << monthName(m);
        months << QStringLiteral("Общо");
        table->setVerticalHeaderLabels(months);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        auto* l = new QVBoxLayout(box);
        l->addWidget(table);
        blocks[size_t(k)] = table;
        blocksRow->addWidget(box);
    }

    auto* totalBox = new QGroupBox(QStringLiteral("ОБЩО"), this);
    auto* totals = new QHBoxLayout(totalBox);
    totalDue = readOnly(totalBox);
    totalPaid = readOnly(totalBox);
    totals->addWidget(new QLabel(QStringLiteral("Дължими"), totalBox));
    totals->addWidget(totalDue);
    totals->addWidget(new QLabel(QStringLiteral("Платени"), totalBox));
    totals->addWidget(totalPaid);

    auto* vatBox = new QGroupBox(QStringLiteral("Настройка за ДДС"), this);
    auto* vatRow = new QHBoxLayout(vatBox);
    const char* const vatLabels[kRejKinds] = {"Ел Енергия", "Топлоенерг.", "Вода:"};
    for (int k = 0; k < kRejKinds; ++k) {
        auto* combo = new QComboBox(vatBox);
        // Index 0 means no VAT and index 1 means VAT. SaveVat passes the index as the flag, and
        // Reload maps hasDds of 1 to index 1 and anything else to 0.
        combo->addItems({QStringLiteral("Без ДДС"), QStringLiteral("Със ДДС")});
        vatRow->addWidget(new QLabel(QString::fromUtf8(vatLabels[k]), vatBox));
        vatRow->addWidget(combo);
        vatBoxes[size_t(k)] = combo;
    }
    btnSetHasDds = new QPushButton(QStringLiteral("Запис"), vatBox);
    vatRow->addWidget(btnSetHasDds);

    BitBtn1 = new QPushButton(QStringLiteral("Въвеждане на задължение"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Отразяване на плащане"), this);
    BitBtn3 = new QPushButton(QStringLiteral("Изход"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn3);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(memo);
    layout->addLayout(blocksRow, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(totalBox);
    bottom->addWidget(vatBox);
    layout->addLayout(bottom);
    layout->addLayout(buttons);

    // The flags are read from overview_ at click time, so they follow the last Reload. This means
    // the saved VAT setting is used, not unsaved combo choices.
    const auto flags = [this] {
        return std::array<int, kRejKinds>{overview_.kinds[0].hasDds, overview_.kinds[1].hasDds,
                                          overview_.kinds[2].hasDds};
    };
    connect(BitBtn1, &QPushButton::clicked, this, [this, flags] {
        const auto f = flags();
        ShowRejDuty(contractId_, f[0], f[1], f[2]);
        Reload();
    });
    connect(BitBtn2, &QPushButton::clicked, this, [this, flags] {
        const auto f = flags();
        ShowRejPay(contractId_, f[0], f[1], f[2]);
        Reload();
    });
    connect(btnSetHasDds, &QPushButton::clicked, this, [this] { SaveVat(); });
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);

    {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        fb::Query q(tr, QStringLiteral("Select * from DogRent where id=:nId;"));
        q.bind(QStringLiteral("nId"), contractId_).exec();
        // The memo stays empty when no contract row is found or its number is null.
        if (q.next() && !q.value(QStringLiteral("N_DOG")).isNull()) {
            const int cust = q.value(QStringLiteral("CUST_ID")).toInt();
            memo->setPlainText(
                QStringLiteral("Договор N:%1/%2\n\n%3")
                    .arg(q.value(QStringLiteral("N_DOG")).toString().trimmed(),
                         q.value(QStringLiteral("DATE_OK")).toDate().toString(QStringLiteral("dd.MM.yyyy")),
                         CustLineText(cust)));
        }
    }
    Reload();
}

void TfrmRejF::Reload() {
    // The whole overview is replaced, so later flag reads see only this result.
    overview_ = readOverview(contractId_);
    for (int k = 0; k < kRejKinds; ++k) {
        const RejKindMonths& m = overview_.kinds[size_t(k)];
        QTableWidget* t = blocks[size_t(k)];
        for (int row = 0; row < 13; ++row) {
            // Row 12 is the totals row, filled from dueAll and paidAll instead of a month slot.
            const double due = row < 12 ? m.due[size_t(row)] : m.dueAll;
            const double paid = row < 12 ? m.paid[size_t(row)] : m.paidAll;
            for (int col = 0; col < 2; ++col) {
                // A kind with no data shows blank cells rather than zeros.
                auto* item = new QTableWidgetItem(m.present ? FormatSum(col == 0 ? due : paid) : QString());
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                t->setItem(row, col, item);
            }
        }
        vatBoxes[size_t(k)]->setCurrentIndex(m.hasDds == 1 ? 1 : 0);
    }
    totalDue->setText(FormatSum(overview_.totalDue));
    totalPaid->setText(FormatSum(overview_.totalPaid));
}

void TfrmRejF::SaveVat() {
    try {
        // A RuleError is shown as an error. Reload runs either way, so after a failure the combos
        // show the stored setting again.
        TRejRules rules(Datam->trWrite);
        rules.SaveVatSetting(contractId_, vatBoxes[0]->currentIndex(), vatBoxes[1]->currentIndex(),
                             vatBoxes[2]->currentIndex());
    } catch (const RuleError& e) {
        ShowError(e.message());
    }
    Reload();
}

// ---------------------------------------------------------------- dues and payments

TfrmRejEntryF::TfrmRejEntryF(bool payment, int contractId, const std::array<int, kRejKinds>& vatFlags,
                             QWidget* parent)
    : QDialog(parent), payment_(payment), contractId_(contractId), vatFlags_(vatFlags) {
    setWindowTitle(payment ? QStringLiteral("Издължаване на режийни задължения ")
                           : QStringLiteral("Режийни задължения "));
    // The payment form is wider to make room for the remainder column.
    resize(payment ? 700 : 560, 260);

    // The year comes from the institution configuration and cannot be edited. It appears only in
    // the confirmation text, because the saves pass just the month.
    edYear = new QLineEdit(QString::number(InstitutionConfig.RNYear), this);
    edYear->setObjectName(QStringLiteral("edYear"));
    SetReadOnlyLook(edYear);
    edYear->setMaximumWidth(80);
    MCombo = new QComboBox(this);
    MCombo->setObjectName(QStringLiteral("MCombo"));
    // The placeholder takes index 0, so each month's index equals its number and month() returns 0
    // when none is chosen.
    MCombo->addItem(QStringLiteral("<Невъведен>"));
    for (int m = 1; m <= 12; ++m) MCombo->addItem(monthName(m));
    auto* period = new QHBoxLayout;
    period->addWidget(new QLabel(QStringLiteral("Година"), this));
    period->addWidget(edYear);
    period->addWidget(new QLabel(QStringLiteral("Месец"), this));
    period->addWidget(MCombo);
    period->addStretch(1);

    auto* grid = new QGridLayout;
    // col steps across the headers. Payment mode adds a fourth header for the remainder.
    int col = 1;
    grid->addWidget(new QLabel(payment ? QStringLiteral("Плащане") : QStringLiteral("Сума"), this), 0, col++);
    grid->addWidget(new QLabel(QStringLiteral("ДДС"), this), 0, col++);
    grid->addWidget(new QLabel(QStringLiteral("Всичко"), this), 0, col++);
    if (payment)
        grid->addWidget(new QLabel(QStringLiteral("Дължим остатък за периода"), this), 0, col++);
    const char* const names[kRejKinds] = {"Ел. енергия", "Топлоенергия", "Вода"};
    const char* const objects[kRejKinds] = {"e", "h", "w"};
    for (int k = 0; k < kRejKinds; ++k) {
        const size_t i = size_t(k);
        grid->addWidget(new QLabel(QString::fromUtf8(names[k]), this), k + 1, 0);
        amounts[i] = new QDoubleSpinBox(this);
        amounts[i]->setObjectName(QString::fromLatin1(objects[k]));
        amounts[i]->setDecimals(2);
        amounts[i]->setRange(0, 999999999.99);
        amounts[i]->setAlignment(Qt::AlignRight);
        vats[i] = readOnly(this);
        totals[i] = readOnly(this);
        grid->addWidget(amounts[i], k + 1, 1);
        grid->addWidget(vats[i], k + 1, 2);
        grid->addWidget(totals[i], k + 1, 3);
        // Remainders exist only in payment mode. MonthChanged returns early otherwise, so these
        // null entries are never used.
        remainders[i] = nullptr;
        if (payment) {
            remainders[i] = readOnly(this);
            grid->addWidget(remainders[i], k + 1, 4);
        }
        // Every amount change recomputes each kind's line and the totals.
        connect(amounts[i], &QDoubleSpinBox::valueChanged, this, [this] { Recompute(); });
    }
    sumNet = readOnly(this);
    sumVat = readOnly(this);
    sumTotal = readOnly(this);
    grid->addWidget(new QLabel(QStringLiteral("ОБЩО:"), this), kRejKinds + 1, 0);
    grid->addWidget(sumNet, kRejKinds + 1, 1);
    grid->addWidget(sumVat, kRejKinds + 1, 2);
    grid->addWidget(sumTotal, kRejKinds + 1, 3);

    BitBtn2 = new QPushButton(QStringLiteral("Запис"), this);
    BitBtn1 = new QPushButton(QStringLiteral("Изход"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(period);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(BitBtn2, &QPushButton::clicked, this, [this] { Save(); });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(MCombo, &QComboBox::currentIndexChanged, this, [this] { MonthChanged(); });
    // Today's month is preselected.
    MCombo->setCurrentIndex(sys::today().month());
    MonthChanged();
    Recompute();
}

int TfrmRejEntryF::month() const {
    return MCombo->currentIndex();
}

void TfrmRejEntryF::Recompute() {
    std::array<RejAmountLine, kRejKinds> lines;
    for (size_t k = 0; k < size_t(kRejKinds); ++k) {
        // RejLine turns the amount, the kind's VAT flag and the configured VAT rate into net, VAT
        // and total.
        lines[k] = RejLine(amounts[k]->value(), vatFlags_[k], InstitutionConfig.RDDSRATE);
        vats[k]->setText(FormatSum(lines[k].vat));
        totals[k]->setText(FormatSum(lines[k].total));
    }
    const RejAmountLine all = RejTotalLine(lines);
    sumNet->setText(FormatSum(all.net));
    sumVat->setText(FormatSum(all.vat));
    sumTotal->setText(FormatSum(all.total));
}

void TfrmRejEntryF::MonthChanged() {
    // Only payment mode with a real month refreshes the remainders.
    if (!payment_ || month() < 1)
        return;
    // left_ is what each kind still owes for the month in a freshly read overview. Save later
    // checks payments against it.
    left_ = RejRemainders(readOverview(contractId_), month());
    for (size_t k = 0; k < size_t(kRejKinds); ++k) {
        // The prefill is clamped at zero. A remainder of -5.00 shows as -5.00 in its field while
        // the amount starts at 0.00.
        amounts[k]->setValue(std::max(Round2(left_[k]), 0.0));
        remainders[k]->setText(FormatSum(left_[k]));
    }
}

void TfrmRejEntryF::Save() {
    const int m = month();
    // With the placeholder month chosen, nothing is saved and no message is shown.
    if (m < 1)
        return;
    const std::array<double, kRejKinds> values{amounts[0]->value(), amounts[1]->value(), amounts[2]->value()};
    if (payment_) {
        // A non-negative result is the index of a kind paid beyond its remainder. That kind's
        // warning is shown and nothing is saved.
        const int overpaid = RejOverpaidKind(values, left_);
        if (overpaid >= 0) {
            ShowWarning(RejOverpaidText(overpaid));
            return;
        }
    }
    // Made of the month name, the year field and " г.".
    const QString period = monthName(m) + QLatin1Char(' ') + edYear->text() + QStringLiteral(" г.");
    if (!ConfirmYesNo(
            (payment_ ? QStringLiteral("Потвърдете въведените суми по договора за месец: ")
                      : QStringLiteral("Потвърдете въведените режийни задължения по договора за месец: ")) +
            period))
        return;
    try {
        TRejRules rules(Datam->trWrite);
        if (payment_)
            rules.AddPayment(contractId_, m, values);
        else
            rules.AddDues(contractId_, m, values);
    } catch (const RuleError& e) {
        // The dialog stays open after a rule failure. In payment mode the remainders and prefilled
        // amounts are reread first.
        ShowWarning(e.message());
        if (payment_)
            MonthChanged();  // what the month owes now, another desk's payment counted
        return;
    }
    // Closes with OK only after a successful save. The overview reloads after either outcome.
    accept();
}

void ShowRejCosts(int contractId) {
    TfrmRejF f(contractId);
    ui::execDialog(f);
}

void ShowRejDuty(int contractId, int electricityVat, int heatVat, int waterVat) {
    // The three flags are packed in kind order: electricity, heat, water.
    TfrmRejDutyF f(contractId, {electricityVat, heatVat, waterVat});
    ui::execDialog(f);
}

void ShowRejPay(int contractId, int electricityVat, int heatVat, int waterVat) {
    TfrmRejPayF f(contractId, {electricityVat, heatVat, waterVat});
    ui::execDialog(f);
}
