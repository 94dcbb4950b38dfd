/*
 * Builds the window that creates a new obligation of a chosen kind for a contract, or changes the
 * yearly fee of an existing one. The constructor lays out read-only group boxes of account labels
 * and fills the kind list from ViewVidTax for register type 1. For an existing obligation it also
 * selects the saved kind and yearly sum from Taxes and locks the kind. KindChanged then fills the
 * labels from the kind's row and enables the yearly sum only for kinds flagged RISTRASH. "Добре"
 * hands the result to TRentTaxRules (Edit for an existing id, Create for a new one) and closes
 * only when that call succeeds; closing commits the shared read transaction.
 */
#include "obligations/frmaddtax.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "obligations/obligation.h"
#include "platform/fb/query.h"
#include "platform/ui/uiservice.h"

namespace {

// A value label whose text the user can select and copy but not edit; each row of every group gets
// one.
QLabel* valueLabel(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

}  // namespace

// Runs the window modally and returns nothing, so callers such as the obligations list reload
// afterwards whatever the outcome.
void ShowRentTaxEdit(int contractId, int regType, int obligationId, int personId) {
    TfrmAddTaxf f(contractId, regType, obligationId, personId);
    ui::execDialog(f);
}

TfrmAddTaxf::TfrmAddTaxf(int contractId, int regType, int obligationId, int personId, QWidget* parent)
    : QDialog(parent),
      contractId_(contractId),
      regType_(regType),
      obligationId_(obligationId),
      personId_(personId) {
    setWindowTitle(QStringLiteral("Финансово задължение"));

    lbRegister = new QLabel(RegTypeName(regType), this);
    lbRegister->setFrameStyle(QFrame::Panel | QFrame::Raised);
    lbRegister->setAlignment(Qt::AlignCenter);
    QFont bold = lbRegister->font();
    bold.setBold(true);
    lbRegister->setFont(bold);

    auto* kindForm = new QFormLayout;
    cbKind = new QComboBox(this);
    cbKind->setObjectName(QStringLiteral("cbKind"));
    cbKind->setMinimumWidth(380);
    kindForm->addRow(QStringLiteral("Вид финансово задължение"), cbKind);

    // Makes one titled group with a form row per pair, creating each value label and storing it
    // through the given member pointer, so all label members exist before KindChanged writes to
    // them.
    auto group = [this](const QString& title, std::initializer_list<std::pair<QString, QLabel**>> rows) {
        auto* box = new QGroupBox(title, this);
        auto* form = new QFormLayout(box);
        for (const auto& [label, target] : rows) {
            *target = valueLabel(box);
            form->addRow(label, *target);
        }
        return box;
    };
    QGroupBox* principal = group(QStringLiteral("Сметка на задължението "),
                                 {{QStringLiteral("По сметка:"), &lbArAns},
                                  {QStringLiteral("Наименование:"), &lbArName},
                                  {QStringLiteral("Партида:"), &lbPrNum},
                                  {QStringLiteral("Наименование:"), &lbPrName},
                                  {QStringLiteral("Сделките са облагаеми:"), &lbDds}});
    QGroupBox* interest = group(QStringLiteral("Сметка за лихви за задължението"),
                                {{QStringLiteral("Начисляване на лихви по неплатени задължения:"), &lbHasL},
                                 {QStringLiteral("По сметка:"), &lbAlAns},
                                 {QStringLiteral("Наименование:"), &lbAlName},
                                 {QStringLiteral("Партида:"), &lbPlNum},
                                 {QStringLiteral("Наименование:"), &lbPlName}});
    QGroupBox* revenue =
        group(QStringLiteral("Счетоводна сметка за реализирани приходи "),
              {{QStringLiteral("По сметка:"), &lbAr7Ans}, {QStringLiteral("Наименование:"), &lbAr7Name}});
    QGroupBox* interestRevenue =
        group(QStringLiteral("Счетоводна сметка за реализирани приходи от лихви"),
              {{QStringLiteral("По сметка:"), &lbAl7Ans}, {QStringLiteral("Наименование:"), &lbAl7Name}});

    auto* trashRow = new QHBoxLayout;
    lbYearSuma = new QLabel(QStringLiteral("Годишен размер на такса смет"), this);
    edYearSuma = new QDoubleSpinBox(this);
    edYearSuma->setObjectName(QStringLiteral("edYearSuma"));
    edYearSuma->setDecimals(2);
    edYearSuma->setRange(0, 999999999.99);
    edYearSuma->setMinimumWidth(140);
    trashRow->addWidget(lbYearSuma);
    trashRow->addWidget(edYearSuma);
    trashRow->addStretch(1);

    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbRegister);
    layout->addLayout(kindForm);
    layout->addWidget(principal);
    layout->addWidget(interest);
    layout->addWidget(revenue);
    layout->addWidget(interestRevenue);
    layout->addLayout(trashRow);
    layout->addLayout(buttons.row);

    // The kinds of contract obligations; the window always lists register type 1.
    fb::Transaction& tr = Datam->trRead;
    // Commits whatever the shared read transaction still holds, so the kind list below reads
    // current data.
    tr.commitIfActive();
    FillComboFromQuery(cbKind, tr,
                       QStringLiteral("Select * from ViewVidTax where rregtype=:regtype Order By Rcode;"),
                       {{QStringLiteral("regtype"), 1}}, QStringLiteral("RCODE"), QStringLiteral("RNAME"));
    // The list starts with nothing selected; only an existing obligation gets its kind selected
    // below.
    cbKind->setCurrentIndex(-1);
    if (obligationId_ > 0) {
        // The commit above ended the transaction, so it is started again for the single-row read
        // of the obligation.
        tr.ensureStarted();
        fb::Query q(tr, QStringLiteral("Select * from Taxes where id=:nId;"));
        q.bind(QStringLiteral("nId"), obligationId_).exec();
        if (q.next()) {
            SelectComboCode(cbKind, q.value(QStringLiteral("VIDTAX")).toInt());
            const fb::Value sum = q.value(QStringLiteral("YEARSUMA"));
            // A null YEARSUMA leaves the spin box at its minimum of 0.
            if (!sum.isNull())
                edYearSuma->setValue(sum.toDouble());
        }
    }
    // The kind of a saved obligation is fixed; only a new one may choose.
    cbKind->setEnabled(obligationId_ <= 0);
    // Called once by hand so the labels and the yearly-sum state match the kind the load selected;
    // the signal is connected only afterwards, so later user choices refresh the panel.
    KindChanged();
    connect(cbKind, &QComboBox::currentIndexChanged, this, [this] { KindChanged(); });
    (obligationId_ > 0 ? static_cast<QWidget*>(btnOk) : static_cast<QWidget*>(cbKind))->setFocus();

    connect(btnOk, &QPushButton::clicked, this, [this] {
        TRentTaxRules rules(Datam->trWrite);
        // The sum counts only while the kind enables the field; otherwise 0 is passed. An enabled
        // value is rounded to cents.
        const double sum = edYearSuma->isEnabled() ? Round2(edYearSuma->value()) : 0.0;
        if (obligationId_ > 0) {
            // Edit also receives whether the field was enabled; when it returns false the dialog
            // stays open for another try.
            if (rules.Edit(obligationId_, personId_, edYearSuma->isEnabled(), sum))
                accept();
            return;
        }
        // Create must return a positive id for the window to close; the kind is passed as 0 when
        // none is chosen.
        if (rules.Create(contractId_, regType_, personId_, ComboCodeOr(cbKind, 0), sum) > 0)
            accept();
    });
}

// Shows the accounts and partidas of the chosen kind and decides whether the yearly fee may be
// entered.
void TfrmAddTaxf::KindChanged() {
    const int kind = ComboCodeOr(cbKind, 0);
    QStringList fields = {
        QStringLiteral("RAR_ANS"),      QStringLiteral("RAR_ANSNAME"), QStringLiteral("RPR_NUM"),
        QStringLiteral("RPR_NAME"),     QStringLiteral("RAL_ANS"),     QStringLiteral("RAL_ANSNAME"),
        QStringLiteral("RPL_NUM"),      QStringLiteral("RPL_NAME"),    QStringLiteral("RAR7_ANS"),
        QStringLiteral("RAR7_ANSNAME"), QStringLiteral("RAL7_ANS"),    QStringLiteral("RAL7_ANSNAME")};
    // Labels pair with the fields above by position, so both lists must keep the same order and
    // the same twelve entries.
    QLabel* labels[] = {lbArAns, lbArName, lbPrNum,  lbPrName,  lbAlAns,  lbAlName,
                        lbPlNum, lbPlName, lbAr7Ans, lbAr7Name, lbAl7Ans, lbAl7Name};
    // Everything is cleared first, so no kind, or a kind with no row in ViewVidTax, leaves blank
    // labels and a disabled fee.
    for (QLabel* l : labels) l->clear();
    lbDds->clear();
    lbHasL->clear();
    bool trash = false;
    if (kind > 0) {
        fb::Transaction& tr = Datam->trRead;
        tr.ensureStarted();
        fb::Query q(tr, QStringLiteral("Select * from ViewVidTax where Rcode=:Rcode"));
        q.bind(QStringLiteral("Rcode"), kind).exec();
        if (q.next()) {
            for (int i = 0; i < fields.size(); ++i)
                labels[i]->setText(q.value(fields[i]).toString().trimmed());
            // A flag counts as set only when it is non-null and exactly 1; null or any other value
            // shows "НЕ".
            const auto yes = [&q](const char* c) {
                const fb::Value v = q.value(QString::fromLatin1(c));
                return !v.isNull() && v.toInt() == 1;
            };
            lbDds->setText(yes("RHASDDS") ? QStringLiteral("ДА") : QStringLiteral("НЕ"));
            lbHasL->setText(yes("RHASL") ? QStringLiteral("ДА") : QStringLiteral("НЕ"));
            trash = yes("RISTRASH");
        }
    }
    // Only kinds with RISTRASH set enable the yearly fee, and the Ok handler reads that enabled
    // state to decide whether the sum applies.
    lbYearSuma->setEnabled(trash);
    edYearSuma->setEnabled(trash);
}

// Every way of closing commits the read transaction that the constructor and KindChanged may have
// left open.
void TfrmAddTaxf::done(int result) {
    Datam->trRead.commitIfActive();
    QDialog::done(result);
}
