/*
 * Builds the shared document part of the entry windows: two read-only balance panels, the
 * document's own fields and the "Запис" / "Изход" buttons. The panels' captions and the statement
 * that fills them come from a TBalanceLines that BuildDocumentForm keeps as lines_, so
 * BuildDocumentForm must run before ShowBalances. The VAT and total fields are derived through
 * ComputeAmounts every time the kind or the net changes. TakeInput gathers the typed values
 * together with the identity held in token_, which DocumentSaved resets after a successful save.
 */
#include "rent/contractacc/docentryform.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>

#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "persons/frmrefregisters.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/report/format.h"
#include "platform/sys/clock.h"

namespace rentdoc {

// Column i of the statement fills the field captioned captions[i], so the caption order and the
// select list must stay in step; kOpeningLast lists the same five columns with the opening
// balances moved to the end.
const TBalanceLines kOpeningFirst = {
    {"Начално с-до ДТ", "Начално с-до КТ", "Дължими", "Платени", "Остатък"},
    "select DTS, KTS, NDEBIT, NKREDIT, NSALDO from Party where PART_ID = :id"};
const TBalanceLines kOpeningLast = {
    {"Дължими", "Платени", "Остатък", "Начално с-до ДТ", "Начално с-до КТ"},
    "select NDEBIT, NKREDIT, NSALDO, DTS, KTS from Party where PART_ID = :id"};

QLineEdit* TDocumentEntryForm::ReadOnlyLine(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    if (name)
        e->setObjectName(QLatin1String(name));
    // Shown only: Enter passes them by.
    e->setFocusPolicy(Qt::NoFocus);
    SetReadOnlyLook(e);
    return e;
}

// Only a pointer to `lines` is kept, so it must outlive the form, as the two namespace constants
// here do.
void TDocumentEntryForm::BuildDocumentForm(QDialog* w, const TBalanceLines& lines,
                                           std::function<void()> save) {
    lines_ = &lines;
    // Fills the caller's five-field array through the reference, so rentFields and lixFields hold
    // the created lines once the panels are built.
    const auto panel = [&](const QString& title, const char* name, QLineEdit*(&fields)[5]) {
        auto* box = new QGroupBox(title, w);
        box->setObjectName(QLatin1String(name));
        auto* form = new QFormLayout(box);
        for (int i = 0; i < 5; ++i) {
            fields[i] = ReadOnlyLine(box);
            fields[i]->setAlignment(Qt::AlignRight);
            form->addRow(QString::fromUtf8(lines.captions[i]), fields[i]);
        }
        return box;
    };
    pnlRent = panel(QStringLiteral("Финансово състояние на Документа"), "pnlRent", rentFields);
    pnlLix = panel(QStringLiteral("Лихви или неустойки по документа"), "pnlLix", lixFields);

    cbVidDoc = new QComboBox(w);
    cbVidDoc->setObjectName(QStringLiteral("cbVidDoc"));
    cbVidDoc->addItems(KindNames());
    edtInvNum = LimitedEdit(w, 10, "edtInvNum");
    // Digits and blanks only, as on the paper document's number.
    edtInvNum->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]*")), edtInvNum));
    edtInvDate = new QDateEdit(w);
    TakeDatesTypedWhole(edtInvDate);
    edtInvDate->setObjectName(QStringLiteral("edtInvDate"));
    edtInvDate->setCalendarPopup(true);
    edtInvDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edtOsn = LimitedEdit(w, 80, "edtOsn");
    vAmaunt_items = new QDoubleSpinBox(w);
    vAmaunt_items->setObjectName(QStringLiteral("vAmaunt_items"));
    vAmaunt_items->setDecimals(2);
    // Negative nets can be typed here; with no buttons the value changes only by typing.
    vAmaunt_items->setRange(-1e9, 1e9);
    vAmaunt_items->setButtonSymbols(QAbstractSpinBox::NoButtons);
    vAmaunt_items->setAlignment(Qt::AlignRight);
    vAmaunt_DDS = ReadOnlyLine(w, "vAmaunt_DDS");
    vAmaunt_DDS->setAlignment(Qt::AlignRight);
    vAmaunt_total = ReadOnlyLine(w, "vAmaunt_total");
    vAmaunt_total->setAlignment(Qt::AlignRight);
    edtNotes = LimitedEdit(w, 40, "edtNotes");
    edtApplyOsn = LimitedEdit(w, 40, "edtApplyOsn");
    SpeedButton2 = new QToolButton(w);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setText(QStringLiteral("..."));
    auto* applyRow = new QHBoxLayout;
    applyRow->addWidget(edtApplyOsn, 1);
    applyRow->addWidget(SpeedButton2);

    panelsRow = new QHBoxLayout;
    panelsRow->addWidget(pnlRent);
    panelsRow->addWidget(pnlLix);
    documentRows = new QFormLayout;
    documentRows->addRow(QStringLiteral("Вид на платежен документ"), cbVidDoc);
    documentRows->addRow(QStringLiteral("Номер на  документа"), edtInvNum);
    documentRows->addRow(QStringLiteral("Дата на  документа"), edtInvDate);
    documentRows->addRow(QStringLiteral("Текст на основанието за фактурата или  док."), edtOsn);
    documentRows->addRow(QStringLiteral("Сума на документа - нетна стойност(Без ДДС)"), vAmaunt_items);
    documentRows->addRow(QStringLiteral("Дължим ДДС"), vAmaunt_DDS);
    documentRows->addRow(QStringLiteral("Обща стойност на документа"), vAmaunt_total);
    documentRows->addRow(QStringLiteral("Забележка"), edtNotes);
    documentRows->addRow(QStringLiteral("Основание за прилагане"), applyRow);

    BitBtn2 = new QPushButton(QStringLiteral("Запис"), w);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn1 = new QPushButton(QStringLiteral("Изход"), w);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Without auto-default, pressing Enter in a field does not fire "Запис" through the dialog's
    // default-button handling.
    BitBtn2->setAutoDefault(false);
    BitBtn1->setAutoDefault(false);
    buttonsRow = new QHBoxLayout;
    buttonsRow->addStretch(1);
    buttonsRow->addWidget(BitBtn2);
    buttonsRow->addWidget(BitBtn1);

    // VAT and total follow the kind and the net at once, so what is shown is what is posted.
    QObject::connect(cbVidDoc, &QComboBox::currentIndexChanged, w, [this] { Recompute(); });
    QObject::connect(vAmaunt_items, &QDoubleSpinBox::valueChanged, w, [this] { Recompute(); });
    // A blank or empty pick leaves the legal basis that is already typed.
    QObject::connect(SpeedButton2, &QToolButton::clicked, w, [this] {
        const QString basis = PickApplyOsn().trimmed();
        if (!basis.isEmpty())
            edtApplyOsn->setText(basis);
    });
    // The lambda holds its own copy of `save`, so the caller's function object need not outlive
    // this call.
    QObject::connect(BitBtn2, &QPushButton::clicked, w, [save] { save(); });
    QObject::connect(BitBtn1, &QPushButton::clicked, w, &QDialog::reject);
}

void TDocumentEntryForm::ClearDocument() {
    // setCurrentIndex and setValue emit nothing when the value is already the same, so the
    // explicit Recompute at the end keeps VAT and total in step even then.
    cbVidDoc->setCurrentIndex(kFreeInvoice);
    edtInvNum->clear();
    edtOsn->clear();
    edtInvDate->setDate(sys::today());
    vAmaunt_items->setValue(0);
    Recompute();
}

void TDocumentEntryForm::ShowBalances(fb::Transaction& tr, int partidR, int partidL) {
    const auto fill = [&](int partida, QLineEdit*(&fields)[5]) {
        // The statement is run once per partida. A partida with no Party row, such as 0, blanks
        // all five of its fields instead of leaving the previous document's figures on screen.
        fb::Query q(tr, QString::fromUtf8(lines_->statement));
        q.bind(QStringLiteral("id"), partida).exec();
        const bool found = q.next();
        for (int i = 0; i < 5; ++i)
            fields[i]->setText(found ? report::formatNumber(q.value(i).toDouble(), QStringLiteral("##0.00"))
                                     : QString());
    };
    fill(partidR, rentFields);
    fill(partidL, lixFields);
}

void TDocumentEntryForm::Recompute() {
    // The rate comes from InstitutionConfig each time, so a changed setting shows on the next
    // change of kind or net.
    const Amounts a =
        ComputeAmounts(cbVidDoc->currentIndex(), vAmaunt_items->value(), InstitutionConfig.RDDSRATE);
    vAmaunt_DDS->setText(FormatSum(a.vat));
    vAmaunt_total->setText(FormatSum(a.total));
}

Input TDocumentEntryForm::TakeInput(int holderId) {
    Input in;
    in.holderId = holderId;
    in.kind = cbVidDoc->currentIndex();
    in.number = edtInvNum->text();
    in.date = edtInvDate->date();
    in.osn = edtOsn->text();
    in.net = vAmaunt_items->value();
    in.notes = edtNotes->text();
    in.applyOsn = edtApplyOsn->text();
    // The identity comes from token_, so repeated presses for one unsaved document carry the same
    // identity until DocumentSaved resets it.
    in.token = token_.take();
    return in;
}

}  // namespace rentdoc
