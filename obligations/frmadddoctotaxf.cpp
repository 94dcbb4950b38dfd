#include "obligations/frmadddoctotaxf.h"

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
#include "obligations/taxdocentry.h"
#include "persons/frmrefregisters.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/report/format.h"
#include "platform/ui/uiservice.h"

namespace {

const char* const kPanelLabels[5] = {"Дължими", "Платени", "Остатък", "Начално с-до ДТ", "Начално с-до КТ"};

QLineEdit* ReadOnlyLine(QWidget* parent, const char* name = nullptr) {
    auto* e = new QLineEdit(parent);
    if (name)
        e->setObjectName(QLatin1String(name));
    // Shown only: Enter passes them by.
    e->setFocusPolicy(Qt::NoFocus);
    SetReadOnlyLook(e);
    return e;
}

QGroupBox* BalancePanel(QWidget* parent, const QString& title, QLineEdit* (&fields)[5]) {
    auto* box = new QGroupBox(title, parent);
    auto* form = new QFormLayout(box);
    for (int i = 0; i < 5; ++i) {
        fields[i] = ReadOnlyLine(box);
        fields[i]->setAlignment(Qt::AlignRight);
        form->addRow(QString::fromUtf8(kPanelLabels[i]), fields[i]);
    }
    return box;
}

}  // namespace

TfrmAddDocToTaxF::TfrmAddDocToTaxF(int obligationId, int mode, int side, QWidget* parent)
    : QDialog(parent), obligationId_(obligationId), mode_(mode), side_(side) {
    setWindowTitle(QStringLiteral("Въвеждане на счетоводни документи по вземането"));
    edtNDog = ReadOnlyLine(this, "edtNDog");
    edtDateOk = ReadOnlyLine(this, "edtDateOk");
    edtKind = ReadOnlyLine(this, "edtKind");
    edtPurpose = ReadOnlyLine(this, "edtPurpose");
    edtSubject = ReadOnlyLine(this, "edtSubject");
    pnlRent = BalancePanel(this, QStringLiteral("Финансово състояние на Документа"), rentFields);
    pnlRent->setObjectName(QStringLiteral("pnlRent"));
    pnlLix = BalancePanel(this, QStringLiteral("Лихви или неустойки по документа"), lixFields);
    pnlLix->setObjectName(QStringLiteral("pnlLix"));

    auto* heading = new QLabel(
        QStringLiteral("Въвеждане на  счетоводен документ отразяващ плащане или задължение по документа"),
        this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setWordWrap(true);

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
    SpeedButton2->setFocusPolicy(Qt::NoFocus);
    auto* applyRow = new QHBoxLayout;
    applyRow->addWidget(edtApplyOsn, 1);
    applyRow->addWidget(SpeedButton2);

    auto* head = new QFormLayout;
    auto* contractRow = new QHBoxLayout;
    contractRow->addWidget(edtNDog, 1);
    contractRow->addWidget(new QLabel(QStringLiteral("От дата"), this));
    contractRow->addWidget(edtDateOk);
    head->addRow(QStringLiteral("Към договор, разрешително или друг документ N:"), contractRow);
    head->addRow(QStringLiteral("Вид финансово отношение"), edtKind);
    head->addRow(QStringLiteral("Вид на операциите "), edtPurpose);
    head->addRow(QStringLiteral("За"), edtSubject);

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
    layout->addLayout(head);
    layout->addLayout(panels);
    layout->addWidget(heading);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(720, 0);
    FitHeightToWidth(this);

    // VAT and total follow the kind and the net at once, so what is shown is what is posted.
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

void TfrmAddDocToTaxF::Load() {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    tr.start();
    const taxdoc::State s = taxdoc::ReadState(tr, obligationId_);
    tr.commit();
    partidR_ = s.partidR;
    partidL_ = s.partidL;
    edtNDog->setText(s.contractNumber);
    edtDateOk->setText(s.contractDate.isValid() ? s.contractDate.toString(QStringLiteral("dd.MM.yyyy"))
                                                : QString());
    edtKind->setText(s.kindName);
    edtNotes->clear();
    edtApplyOsn->clear();
    Reset();
}

void TfrmAddDocToTaxF::Reset() {
    cbVidDoc->setCurrentIndex(rentdoc::kFreeInvoice);
    edtInvNum->clear();
    edtOsn->clear();
    edtInvDate->setDate(QDate::currentDate());
    vAmaunt_items->setValue(0);
    Recompute();
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    tr.start();
    const auto fill = [&tr](int partida, QLineEdit*(&fields)[5]) {
        fb::Query q(
            tr, QStringLiteral("select NDEBIT, NKREDIT, NSALDO, DTS, KTS from Party where PART_ID = :id"));
        q.bind(QStringLiteral("id"), partida).exec();
        const bool found = q.next();
        for (int i = 0; i < 5; ++i)
            fields[i]->setText(found ? report::formatNumber(q.value(i).toDouble(), QStringLiteral("##0.00"))
                                     : QString());
    };
    fill(partidR_, rentFields);
    fill(partidL_, lixFields);
    const taxdoc::State s = taxdoc::ReadState(tr, obligationId_);
    tr.commit();
    mode_ = taxdoc::NextMode(mode_, s.dts, s.kts);
    edtPurpose->setText(taxdoc::PurposeText(mode_));
    edtSubject->setText(taxdoc::SubjectText(side_));
}

void TfrmAddDocToTaxF::Recompute() {
    const rentdoc::Amounts a =
        rentdoc::ComputeAmounts(cbVidDoc->currentIndex(), vAmaunt_items->value(), InstitutionConfig.RDDSRATE);
    vAmaunt_DDS->setText(FormatSum(a.vat));
    vAmaunt_total->setText(FormatSum(a.total));
}

void TfrmAddDocToTaxF::Save() {
    rentdoc::Input in;
    in.holderId = obligationId_;
    in.kind = cbVidDoc->currentIndex();
    in.number = edtInvNum->text();
    in.date = edtInvDate->date();
    in.osn = edtOsn->text();
    in.net = vAmaunt_items->value();
    in.notes = edtNotes->text();
    in.applyOsn = edtApplyOsn->text();
    in.token = token_.take();
    taxdoc::SaveTaxDocument(mode_, in, [this] {
        token_.reset();
        Reset();
        cbVidDoc->setFocus();
    });
}

void ShowTaxDocEntry(int obligationId, int mode, int side) {
    TfrmAddDocToTaxF f(obligationId, mode, side, QApplication::activeWindow());
    f.Load();
    ui::execDialog(f);
}
