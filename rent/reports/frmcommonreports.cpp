/*
 * Offers four rent-contract reports in one dialog, each group with its own Печат: active contracts
 * past their validity, ended contracts, contracts expiring within some days or a period, and a
 * detailed financial report as of a date. The constructor loads the contract kinds once into
 * kinds_ and into all three kind lookups, so a lookup's index is an index into kinds_. The first
 * two reports print through commonrep on the dialog's own transaction. The last two build a
 * selection and hand it to the replaceable showPreventDays or showPrevent.
 */
#include "rent/reports/frmcommonreports.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/longdate.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"
#include "rent/reports/frmprevent.h"

namespace {

// The kind box reads kAllKinds while unticked and kOneKind once ticked, switched by its toggle
// handler.
const QString kAllKinds = QStringLiteral("За всички видове договори");
const QString kOneKind = QStringLiteral("За избран вид договори за наем");

}  // namespace

// trREad serves the reports, while Datam->trRead only loads the kinds.
TfrmRentCommonSprF::TfrmRentCommonSprF(QWidget* parent)
    : QDialog(parent),
      showPreventDays(ShowPreventDays),
      showPrevent(ShowPrevent),
      trREad(std::make_unique<fb::Transaction>(Datam->db)) {
    setObjectName(QStringLiteral("TfrmRentCommonSprF"));
    setWindowTitle(QStringLiteral("Общи справки по договорни отношения"));

    auto* header = new QLabel(QStringLiteral("ОБЩИ СПРАВКИ"), this);
    header->setAlignment(Qt::AlignCenter);
    QFont hf = header->font();
    hf.setBold(true);
    hf.setPointSize(hf.pointSize() + 4);
    header->setFont(hf);
    header->setMargin(8);

    // A kind box with its lookup: unticked means every kind.
    const auto kindRow = [this](QWidget* owner, QCheckBox*& box, QComboBox*& lookup, const char* name) {
        box = new QCheckBox(kAllKinds, owner);
        box->setObjectName(QStringLiteral("chk") + QLatin1String(name));
        lookup = new QComboBox(owner);
        lookup->setObjectName(QStringLiteral("cb") + QLatin1String(name));
        lookup->setEnabled(false);
        lookup->setMinimumContentsLength(30);
        connect(box, &QCheckBox::toggled, this, [box, lookup](bool on) {
            box->setText(on ? kOneKind : kAllKinds);
            lookup->setEnabled(on);
        });
        auto* row = new QHBoxLayout;
        row->addWidget(box);
        row->addWidget(lookup, 1);
        return row;
    };
    // With autoDefault off, a focused Печат does not become the dialog's default button, and Enter
    // is left to the Enter-as-tab handling.
    const auto printButton = [](QWidget* owner, const char* name) {
        auto* b = new QPushButton(QStringLiteral("Печат"), owner);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };

    auto* g1 = new QGroupBox(QStringLiteral("Действащи договори с изтекли срокове на валидност"), this);
    auto* l1 = new QVBoxLayout(g1);
    l1->addLayout(kindRow(g1, chkKindExpired, cbKindExpired, "KindExpired"));
    btnExpired = printButton(g1, "btnExpired");
    l1->addWidget(btnExpired, 0, Qt::AlignRight);

    auto* g2 = new QGroupBox(QStringLiteral("Прекратени договори"), this);
    auto* l2 = new QVBoxLayout(g2);
    btnEnded = printButton(g2, "btnEnded");
    l2->addWidget(btnEnded, 0, Qt::AlignRight);

    auto* g3 = new QGroupBox(QStringLiteral("Превантивен контрол по договори за наем"), this);
    auto* l3 = new QVBoxLayout(g3);
    l3->addLayout(kindRow(g3, chkKindPrevent, cbKindPrevent, "KindPrevent"));
    edDays = new QSpinBox(g3);
    edDays->setObjectName(QStringLiteral("edDays"));
    // The days run from 1 to 360 and set the end of the window when no period is ticked.
    edDays->setRange(1, 360);
    edDays->setValue(1);
    auto* days = new QHBoxLayout;
    days->addWidget(new QLabel(QStringLiteral("Покажи ми договорите изтичащи след "), g3));
    days->addWidget(edDays);
    days->addWidget(new QLabel(QStringLiteral("дни"), g3));
    days->addStretch(1);
    l3->addLayout(days);
    chkPeriod = new QCheckBox(QStringLiteral("Покажи ми договори изтичащи през периода"), g3);
    chkPeriod->setObjectName(QStringLiteral("chkPeriod"));
    l3->addWidget(chkPeriod);
    edFrom = DayEdit(g3, "edFrom");
    edTo = DayEdit(g3, "edTo");
    auto* period = new QHBoxLayout;
    period->addWidget(new QLabel(QStringLiteral("от"), g3));
    period->addWidget(edFrom);
    period->addWidget(new QLabel(QStringLiteral("до"), g3));
    period->addWidget(edTo);
    period->addStretch(1);
    btnPrevent = printButton(g3, "btnPrevent");
    period->addWidget(btnPrevent);
    l3->addLayout(period);

    auto* g4 =
        new QGroupBox(QStringLiteral("Детайлна финансова справка за договори с изтекли срокове"), this);
    auto* l4 = new QVBoxLayout(g4);
    l4->addLayout(kindRow(g4, chkKindDetailed, cbKindDetailed, "KindDetailed"));
    edDate = DayEdit(g4, "edDate");
    ShowDateLong(edDate, LongDate::WithoutWeekday);
    auto* date = new QHBoxLayout;
    date->addWidget(new QLabel(QStringLiteral("Към дата"), g4));
    date->addWidget(edDate);
    date->addStretch(1);
    btnDetailed = printButton(g4, "btnDetailed");
    date->addWidget(btnDetailed);
    l4->addLayout(date);

    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    btnExit->setAutoDefault(false);
    auto* exitRow = new QHBoxLayout;
    exitRow->addStretch(1);
    exitRow->addWidget(btnExit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    for (QGroupBox* g : {g1, g2, g3, g4}) layout->addWidget(g);
    layout->addLayout(exitRow);

    // Enter walks the fields of a group and presses its "Печат".
    InstallEnterAsTab(this);

    connect(btnExpired, &QPushButton::clicked, this, &TfrmRentCommonSprF::PrintExpired);
    connect(btnEnded, &QPushButton::clicked, this, &TfrmRentCommonSprF::PrintEnded);
    connect(btnPrevent, &QPushButton::clicked, this, &TfrmRentCommonSprF::PrintPrevent);
    connect(btnDetailed, &QPushButton::clicked, this, &TfrmRentCommonSprF::PrintDetailed);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);

    // Showing: the kinds read afresh, the dates today, no period.
    Datam->trRead.commitIfActive();
    kinds_ = commonrep::LoadKinds(Datam->trRead);
    for (QComboBox* lookup : {cbKindExpired, cbKindPrevent, cbKindDetailed}) {
        // Each item keeps its kind's code as data, in the order of kinds_. No item is current at
        // first, so a ticked box without a choice is refused.
        for (const commonrep::TKind& k : kinds_) lookup->addItem(k.name, k.code);
        lookup->setCurrentIndex(-1);
    }
    const QDate today = sys::today();
    for (QDateEdit* d : {edDate, edFrom, edTo}) d->setDate(today);
    chkPeriod->setChecked(false);
}

// Ends both the dialog's transaction and Datam's read transaction.
TfrmRentCommonSprF::~TfrmRentCommonSprF() {
    trREad->commitIfActive();
    Datam->trRead.commitIfActive();
}

// An unticked box returns nullopt with refused false, meaning all kinds. A ticked box with index
// -1, or with an index outside kinds_, sets refused, and callers then skip the print.
std::optional<commonrep::TKind> TfrmRentCommonSprF::Kind(QCheckBox* box, QComboBox* lookup,
                                                         bool* refused) const {
    *refused = false;
    if (!box->isChecked())
        return std::nullopt;
    const int i = lookup->currentIndex();
    if (i < 0 || i >= int(kinds_.size())) {
        *refused = true;
        return std::nullopt;
    }
    return kinds_[size_t(i)];
}

void TfrmRentCommonSprF::PrintExpired() {
    bool refused = false;
    const auto kind = Kind(chkKindExpired, cbKindExpired, &refused);
    if (refused)
        return;
    commonrep::PrintExpired(*trREad, sys::today(), kind);
}

void TfrmRentCommonSprF::PrintEnded() {
    commonrep::PrintEnded(*trREad, sys::today());
}

void TfrmRentCommonSprF::PrintPrevent() {
    bool refused = false;
    const auto kind = Kind(chkKindPrevent, cbKindPrevent, &refused);
    if (refused)
        return;
    const int days = edDays->value();
    const bool period = chkPeriod->isChecked();
    const QDate today = sys::today();
    // Without a period the window runs from today to today plus the days; for example, 30 days
    // from March 1 ends on March 31. With a period the two edits are taken as they are, and the
    // days are passed on in both cases.
    const QDate from = period ? edFrom->date() : today;
    const QDate to = period ? edTo->date() : today.addDays(days);
    showPreventDays(commonrep::PreventSelection(from, to, period, days, kind), days);
}

void TfrmRentCommonSprF::PrintDetailed() {
    // Committing first makes the last closed day read afresh. A date before it is refused with a
    // warning before the kind is checked.
    trREad->commitIfActive();
    const QDate lastClosed = commonrep::LastClosedDay(*trREad, sys::today());
    const QDate date = edDate->date();
    if (date < lastClosed) {
        ShowWarning(commonrep::kBeforeLastClosedDay);
        return;
    }
    bool refused = false;
    const auto kind = Kind(chkKindDetailed, cbKindDetailed, &refused);
    if (refused)
        return;
    showPrevent(commonrep::DetailedSelection(date, kind));
}

void ShowRentCommonReports() {
    TfrmRentCommonSprF f;
    ui::execDialog(f);
}
