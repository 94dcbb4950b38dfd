#include "rent/contractacc/frmadddoctorentf.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "persons/frmrefregisters.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/report/format.h"
#include "platform/ui/uiservice.h"
#include "rent/contract/deed/dogrent.h"
#include "rent/contractacc/rentdocentry.h"

namespace {

const char* const kPanelLabels[5] = {"Начално с-до ДТ", "Начално с-до КТ", "Дължими", "Платени", "Остатък"};

QGroupBox* BalancePanel(QWidget* parent, const QString& title, QLineEdit* (&fields)[5]) {
    auto* box = new QGroupBox(title, parent);
    auto* form = new QFormLayout(box);
    for (int i = 0; i < 5; ++i) {
        fields[i] = new QLineEdit(box);
        fields[i]->setAlignment(Qt::AlignRight);
        fields[i]->setFocusPolicy(Qt::NoFocus);
        SetReadOnlyLook(fields[i]);
        form->addRow(QString::fromUtf8(kPanelLabels[i]), fields[i]);
    }
    return box;
}

QLineEdit* ReadOnlyLine(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    // Shown only: Enter passes them by.
    e->setFocusPolicy(Qt::NoFocus);
    SetReadOnlyLook(e);
    return e;
}

}  // namespace

TfrmAddDocToRentF::TfrmAddDocToRentF(int contractId, int side, int subject, QWidget* parent)
    : QDialog(parent), contractId_(contractId), side_(side), subject_(subject) {
    setWindowTitle(QStringLiteral("Въвеждане на счетоводни документи по наемното отношение"));
    lblContract = new QLabel(this);
    lblContract->setObjectName(QStringLiteral("lblContract"));
    edtPurpose = ReadOnlyLine(this, "edtPurpose");
    edtSubject = ReadOnlyLine(this, "edtSubject");
    pnlRent = BalancePanel(this, QStringLiteral("Финансово състояние на Документа"), rentFields);
    pnlRent->setObjectName(QStringLiteral("pnlRent"));
    pnlLix = BalancePanel(this, QStringLiteral("Лихви или неустойки по документа"), lixFields);
    pnlLix->setObjectName(QStringLiteral("pnlLix"));

    cbVidDoc = new QComboBox(this);
    cbVidDoc->setObjectName(QStringLiteral("cbVidDoc"));
    cbVidDoc->addItems(rentdoc::KindNames());
    edtInvNum = LimitedEdit(this, 10, "edtInvNum");
    // Digits and blanks only, as on the paper document's number.
    edtInvNum->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]*")), edtInvNum));
    edtInvDate = new QDateEdit(this);
    edtInvDate->setObjectName(QStringLiteral("edtInvDate"));
    edtInvDate->setCalendarPopup(true);
    edtInvDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edtOsn = LimitedEdit(this, 80, "edtOsn");
    vAmaunt_items = new QDoubleSpinBox(this);
    vAmaunt_items->setObjectName(QStringLiteral("vAmaunt_items"));
    vAmaunt_items->setDecimals(2);
    vAmaunt_items->setRange(-1e9, 1e9);
    vAmaunt_items->setButtonSymbols(QAbstractSpinBox::NoButtons);
    vAmaunt_items->setAlignment(Qt::AlignRight);
    vAmaunt_DDS = ReadOnlyLine(this, "vAmaunt_DDS");
    vAmaunt_DDS->setAlignment(Qt::AlignRight);
    vAmaunt_total = ReadOnlyLine(this, "vAmaunt_total");
    vAmaunt_total->setAlignment(Qt::AlignRight);
    edtNotes = LimitedEdit(this, 40, "edtNotes");
    edtApplyOsn = LimitedEdit(this, 40, "edtApplyOsn");
    SpeedButton2 = new QToolButton(this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setText(QStringLiteral("..."));
    auto* applyRow = new QHBoxLayout;
    applyRow->addWidget(edtApplyOsn, 1);
    applyRow->addWidget(SpeedButton2);

    auto* panels = new QHBoxLayout;
    panels->addWidget(pnlRent);
    panels->addWidget(pnlLix);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Вид на платежен документ"), cbVidDoc);
    form->addRow(QStringLiteral("Номер на  документа"), edtInvNum);
    form->addRow(QStringLiteral("Дата на  документа"), edtInvDate);
    form->addRow(QStringLiteral("Текст на основанието за фактурата или  док."), edtOsn);
    form->addRow(QStringLiteral("Сума на документа - нетна стойност(Без ДДС)"), vAmaunt_items);
    form->addRow(QStringLiteral("Дължим ДДС"), vAmaunt_DDS);
    form->addRow(QStringLiteral("Обща стойност на документа"), vAmaunt_total);
    form->addRow(QStringLiteral("Забележка"), edtNotes);
    form->addRow(QStringLiteral("Основание за прилагане"), applyRow);

    BitBtn2 = new QPushButton(QStringLiteral("Запис"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn1 = new QPushButton(QStringLiteral("Изход"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2->setAutoDefault(false);
    BitBtn1->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblContract);
    layout->addWidget(edtPurpose);
    layout->addWidget(edtSubject);
    layout->addLayout(panels);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(640, 0);
    FitHeightToWidth(this);

    connect(cbVidDoc, &QComboBox::currentIndexChanged, this, [this] { Recompute(); });
    connect(vAmaunt_items, &QDoubleSpinBox::valueChanged, this, [this] { Recompute(); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] {
        const QString basis = PickApplyOsn().trimmed();
        if (!basis.isEmpty())
            edtApplyOsn->setText(basis);
    });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { Save(); });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    InstallEnterAsTab(this);
}

void TfrmAddDocToRentF::Load() {
    // Only dues are entered here, whichever side the caller's box showed.
    side_ = 0;
    edtPurpose->setText(QStringLiteral("Въвеждане на задължения към момента"));
    edtSubject->setText(subject_ == 1 ? QStringLiteral("Лихви или неустойки по договора")
                                      : QStringLiteral("По договора"));
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    tr.start();
    const std::optional<Dogrent> d = ReadDogrent(tr, contractId_);
    tr.commit();
    if (d) {
        partidR_ = d->partidR;
        partidL_ = d->partidL;
        lblContract->setText(QStringLiteral("Договор N: %1 от %2")
                                 .arg(d->nDog.trimmed(), d->dateOk.toString(QStringLiteral("dd.MM.yyyy"))));
    }
    edtNotes->clear();
    edtApplyOsn->clear();
    Reset();
}

void TfrmAddDocToRentF::ShowPanels() {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    tr.start();
    const auto fill = [&tr](int partida, QLineEdit*(&fields)[5]) {
        fb::Query q(
            tr, QStringLiteral("select DTS, KTS, NDEBIT, NKREDIT, NSALDO from Party where PART_ID = :id"));
        q.bind(QStringLiteral("id"), partida).exec();
        const bool found = q.next();
        for (int i = 0; i < 5; ++i)
            fields[i]->setText(found ? report::formatNumber(q.value(i).toDouble(), QStringLiteral("##0.00"))
                                     : QString());
    };
    fill(partidR_, rentFields);
    fill(partidL_, lixFields);
    tr.commit();
}

void TfrmAddDocToRentF::Reset() {
    cbVidDoc->setCurrentIndex(rentdoc::kFreeInvoice);
    edtInvNum->clear();
    edtOsn->clear();
    edtInvDate->setDate(QDate::currentDate());
    vAmaunt_items->setValue(0);
    Recompute();
    ShowPanels();
}

void TfrmAddDocToRentF::Recompute() {
    const rentdoc::Amounts a =
        rentdoc::ComputeAmounts(cbVidDoc->currentIndex(), vAmaunt_items->value(), InstitutionConfig.RDDSRATE);
    vAmaunt_DDS->setText(FormatSum(a.vat));
    vAmaunt_total->setText(FormatSum(a.total));
}

void TfrmAddDocToRentF::Save() {
    rentdoc::Input in;
    in.holderId = contractId_;
    in.kind = cbVidDoc->currentIndex();
    in.number = edtInvNum->text();
    in.date = edtInvDate->date();
    in.osn = edtOsn->text();
    in.net = vAmaunt_items->value();
    in.notes = edtNotes->text();
    in.applyOsn = edtApplyOsn->text();
    in.token = token_.take();
    rentdoc::SaveRentDocument(in, [this] {
        token_.reset();
        Reset();
        cbVidDoc->setFocus();
    });
}

void ShowRentDocEntry(int contractId, int side, int subject) {
    TfrmAddDocToRentF f(contractId, side, subject, QApplication::activeWindow());
    f.Load();
    ui::execDialog(f);
}
