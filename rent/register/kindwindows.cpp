/*
 * Builds the pieces shared by the kind registers and the kind add/edit forms. KindValueLabel,
 * AddKindValueGroup and LayOutKindRegister build the read-only panel beside a register's grid.
 * ShowKindAccounts fills that panel from the grid's current row. TKindAccountBoxes drives the
 * account lookups: OfferAccounts fills the first lists and Connect wires each account to its kind
 * of partida. UpdateNumbers shows codes beside the boxes. Read collects the result. All its
 * lookups run in the caller's transaction tr, which must be set before OfferAccounts.
 */
#include "rent/register/kindwindows.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/gridview.h"
#include "platform/grid/rowmodel.h"
#include "rent/register/kindaccounts.h"

namespace {

// These are the same conditions that WithdrawnKindAccount re-checks against Ans when the kind is
// written.
const QString kReceivableAccounts = QStringLiteral(
    "Select RCODE, trim(RNAME) || '  ' || trim(RANS) as RTEXT from Smp Where RPartId>0 and RIsAutoGen=1 and "
    "Rhar>1 order by RANS");
const QString kInterestAccounts = QStringLiteral(
    "Select RCODE, trim(RNAME) || '  ' || trim(RANS) as RTEXT from Smp Where RPartId>0 and RIsAutoGen=1 and "
    "Rhar>0 order by RANS");
// Every account with Rhar=0 is offered, the same set that kPassiveRevenueAccountSql counts.
const QString kRevenueAccounts = QStringLiteral(
    "Select RCODE, trim(RNAME) || '  ' || trim(RANS) as RTEXT from Smp where Rhar=0 order by RANS");
// The single kind of partida of an account.
const QString kPartOfAccount =
    QStringLiteral("Select ID, NAME from KindPart Where id=(Select PARTID from Ans where CODE=:code)");

}  // namespace

// The text can be selected and copied but not edited.
QLabel* KindValueLabel(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

QGroupBox* AddKindValueGroup(QWidget* owner, QVBoxLayout* column, const QString& title,
                             std::initializer_list<std::pair<QString, QLabel**>> rows) {
    auto* box = new QGroupBox(title, owner);
    auto* form = new QFormLayout(box);
    // Each label is parented to the box, and its pointer is written through the caller's QLabel**
    // so the window keeps it as a member.
    for (const auto& [label, target] : rows) {
        *target = KindValueLabel(box);
        form->addRow(label, *target);
    }
    column->addWidget(box);
    return box;
}

QVBoxLayout* LayOutKindRegister(QWidget* window, QWidget* toolBar, QWidget* grid, QVBoxLayout* column) {
    // The stretch keeps the groups packed at the top of the column; the grid takes the remaining
    // width through stretch 1.
    column->addStretch(1);
    column->setContentsMargins(0, 0, kPanelMargin, 0);
    auto* middle = new QHBoxLayout;
    middle->addWidget(grid, 1);
    middle->addLayout(column);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolBar);
    layout->addLayout(middle, 1);
    return layout;
}

int CurrentKindCode(const grid::GridView* grid) {
    const int row = grid->currentRow();
    // A row without RCODE, or a null RCODE, also gives -1.
    const QVariant code = row < 0 ? QVariant() : grid->rows().value(row, QStringLiteral("RCODE"));
    return code.isNull() ? -1 : code.toInt();
}

void ShowKindAccounts(const TKindAccountLabels& l, const grid::RowModel& m, int row) {
    const std::pair<QLabel*, const char*> fields[] = {
        {l.arAns, "RAR_ANS"},        {l.arName, "RAR_ANSNAME"}, {l.prNum, "RPR_NUM"},
        {l.prName, "RPR_NAME"},      {l.alAns, "RAL_ANS"},      {l.alName, "RAL_ANSNAME"},
        {l.plNum, "RPL_NUM"},        {l.plName, "RPL_NAME"},    {l.ar7Ans, "RAR7_ANS"},
        {l.ar7Name, "RAR7_ANSNAME"}, {l.al7Ans, "RAL7_ANS"},    {l.al7Name, "RAL7_ANSNAME"}};
    // A row below 0 clears every label, so an empty grid shows no stale accounts.
    for (const auto& [label, field] : fields)
        label->setText(row < 0 ? QString() : m.value(row, QString::fromLatin1(field)).toString().trimmed());
}

void TKindAccountBoxes::OfferAccounts() {
    // Whatever tr had open is committed before the lists are read.
    tr->commitIfActive();
    FillComboFromQuery(cbAr, *tr, kReceivableAccounts, {}, QStringLiteral("RCODE"), QStringLiteral("RTEXT"),
                       true);
    FillComboFromQuery(cbAr7, *tr, kRevenueAccounts, {}, QStringLiteral("RCODE"), QStringLiteral("RTEXT"),
                       true);
    // No kind of partida is offered until an account is chosen.
    cbPr->clear();
}

void TKindAccountBoxes::Connect(QObject* owner, const std::function<void(int)>& interestChanged) {
    // Choosing an account refills its own kind of partida; the other four boxes only refresh the
    // numbers.
    QObject::connect(cbAr, &QComboBox::currentIndexChanged, owner, [this] { AccountChanged(cbAr, cbPr); });
    QObject::connect(cbAl, &QComboBox::currentIndexChanged, owner, [this] { AccountChanged(cbAl, cbPl); });
    for (QComboBox* c : {cbPr, cbPl, cbAr7, cbAl7})
        QObject::connect(c, &QComboBox::currentIndexChanged, owner, [this] { UpdateNumbers(); });
    // QComboBox::activated fires only on a user's choice, so setting cbInterest from code does not
    // call interestChanged.
    QObject::connect(cbInterest, &QComboBox::activated, owner, interestChanged);
}

void TKindAccountBoxes::OfferInterestAccounts(bool allowed) {
    // When interest is forbidden, the boxes stay empty, so Read yields 0 for al, pl and al7.
    cbAl->clear();
    cbPl->clear();
    cbAl7->clear();
    if (allowed) {
        FillComboFromQuery(cbAl, *tr, kInterestAccounts, {}, QStringLiteral("RCODE"), QStringLiteral("RTEXT"),
                           true);
        FillComboFromQuery(cbAl7, *tr, kRevenueAccounts, {}, QStringLiteral("RCODE"), QStringLiteral("RTEXT"),
                           true);
    }
    for (QComboBox* c : {cbAl, cbPl, cbAl7}) c->setEnabled(allowed);
    UpdateNumbers();
}

void TKindAccountBoxes::AccountChanged(QComboBox* account, QComboBox* part) {
    const QVariant code = ComboCode(account);
    part->clear();
    // An account without a code leaves the kind of partida empty. Otherwise the first offered kind
    // is selected, so PR follows AR without a further click.
    if (!code.isNull()) {
        FillComboFromQuery(part, *tr, kPartOfAccount, {{QStringLiteral("code"), code.toInt()}},
                           QStringLiteral("ID"), QStringLiteral("NAME"), false);
        part->setCurrentIndex(part->count() > 0 ? 0 : -1);
    }
    UpdateNumbers();
}

void TKindAccountBoxes::UpdateNumbers() {
    auto show = [this](QComboBox* box, QLabel* label, const QString& sql) {
        const QVariant code = ComboCode(box);
        label->setVisible(!code.isNull());
        if (code.isNull()) {
            label->clear();
            return;
        }
        // The transaction is started here because OfferAccounts may have committed it.
        tr->ensureStarted();
        fb::Query q(*tr, sql);
        q.bind(QStringLiteral("code"), code.toInt());
        label->setText(q.scalar().toString().trimmed());
    };
    const QString ans = QStringLiteral("Select ANS from Ans where CODE=:code");
    const QString num = QStringLiteral("Select NUM from KindPart where ID=:code");
    show(cbAr, lbArNum, ans);
    // For example, with kind of partida 3 in cbPr, lbPrNum shows the trimmed NUM of KindPart row
    // 3.
    show(cbPr, lbPrNum, num);
    show(cbAl, lbAlNum, ans);
    show(cbPl, lbPlNum, num);
    show(cbAr7, lbAr7Num, ans);
    show(cbAl7, lbAl7Num, ans);
}

void TKindAccountBoxes::Read(TKindAccounts& in) const {
    in.name = edName->text();
    in.ar = ComboCodeOr(cbAr, 0);
    in.pr = ComboCodeOr(cbPr, 0);
    // Any index other than 1, including -1 for no choice, means interest is forbidden.
    in.hasL = cbInterest->currentIndex() == 1 ? 1 : 0;
    in.al = ComboCodeOr(cbAl, 0);
    in.pl = ComboCodeOr(cbPl, 0);
    in.ar7 = ComboCodeOr(cbAr7, 0);
    in.al7 = ComboCodeOr(cbAl7, 0);
}

void TKindAccountBoxes::Freeze() {
    // edName stays editable, matching CheckKindAccounts, which tests only the name of an existing
    // kind.
    for (QComboBox* c : {cbAr, cbPr, cbAl, cbPl, cbAr7, cbAl7, cbInterest}) c->setEnabled(false);
}
