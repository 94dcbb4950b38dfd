#include "ledger/frmgrowinginterest.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/lhvcheck.h"
#include "foundation/viewers/textviewer.h"
#include "foundation/widgets/registerwidgets.h"
#include "ledger/growinginterest.h"
#include "ledger/interestrates.h"
#include "platform/fb/transaction.h"
#include "platform/report/format.h"
#include "platform/sys/system.h"
#include "platform/ui/uiservice.h"

namespace {

const QStringList kVariantCaptions = {
    QStringLiteral("Олихвяване само с ОЛП"),
    QStringLiteral("Олихвяване с ОЛП+наказателен ЛП по зак.държ.вземания"),
    QStringLiteral("Законова лихва"),
    QStringLiteral("Олихвяване с ОЛП+наказателен ЛП дефиниран от потребител"),
    QStringLiteral("Олихвяване с 1/2 от ОЛП / Закон за приватизация/"),
};

QString money(double x) {
    return report::formatNumber(x, QStringLiteral("#,##0.00"));
}

QDateEdit* dateBox(QWidget* parent, const char* name) {
    auto* e = new QDateEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    e->setCalendarPopup(true);
    return e;
}

QLineEdit* resultBox(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setAlignment(Qt::AlignRight);
    SetReadOnlyLook(e);
    return e;
}

}  // namespace

TLK3n::TLK3n(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Лихви автоматично с нарастваща главница"));
    resize(780, 660);
    edFrom = dateBox(this, "vdna");
    edTo = dateBox(this, "vdka");
    edCapital = LimitedEdit(this, 15, "Ekapital");
    edCapital->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*[.]?[0-9]*")), edCapital));
    edCapital->setAlignment(Qt::AlignRight);
    edDueDay = new QSpinBox(this);
    edDueDay->setObjectName(QStringLiteral("nday"));
    edDueDay->setRange(1, 31);
    edDueDay->setValue(20);
    // Only digits and a point can be typed; the value is read when computing.
    edUserRate = LimitedEdit(this, 8, "EnlUser");
    edUserRate->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), edUserRate));
    edUserRate->setAlignment(Qt::AlignRight);
    cbBasis = new QComboBox(this);
    cbBasis->setObjectName(QStringLiteral("YldCombo"));
    cbBasis->setEditable(true);
    cbBasis->addItems({QStringLiteral("360"), QStringLiteral("365")});
    edInterest = resultBox(this, "Elixva");
    edTotal = resultBox(this, "EtotLixva");

    auto* group = new QGroupBox(QStringLiteral("Избор на вариант за автоматично олихвяване"), this);
    auto* groupLayout = new QVBoxLayout(group);
    variants = new QButtonGroup(this);
    for (int i = 0; i < kVariantCaptions.size(); ++i) {
        auto* b = new QRadioButton(kVariantCaptions[i], group);
        variants->addButton(b, i);
        groupLayout->addWidget(b);
    }
    auto* userRow = new QHBoxLayout;
    userRow->addSpacing(24);
    userRow->addWidget(edUserRate);
    userRow->addStretch();
    groupLayout->addLayout(userRow);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("От дата"), this), 0, 0);
    fields->addWidget(edFrom, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("До дата"), this), 0, 2);
    fields->addWidget(edTo, 0, 3);
    fields->addWidget(new QLabel(QStringLiteral("Капитал за олихвяване"), this), 1, 0);
    fields->addWidget(edCapital, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("Ден на  падеж"), this), 1, 2);
    fields->addWidget(edDueDay, 1, 3);
    fields->addWidget(new QLabel(QStringLiteral("Годишни лихводни"), this), 2, 2);
    fields->addWidget(cbBasis, 2, 3);
    fields->addWidget(new QLabel(QStringLiteral("Лихва"), this), 3, 0);
    fields->addWidget(edInterest, 3, 1);
    fields->addWidget(new QLabel(QStringLiteral("Общо"), this), 3, 2);
    fields->addWidget(edTotal, 3, 3);

    memo = new QPlainTextEdit(this);
    memo->setObjectName(QStringLiteral("Memo1"));
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    memo->setFont(mono);
    memo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(memo, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("Директен Печат"), this, [this] { PrintDirect(); });
        menu.addAction(QStringLiteral("Шрифт"), this, [this] {
            QFontDialog dlg(memo->font(), this);
            if (ui::execDialog(dlg) == QDialog::Accepted)
                memo->setFont(dlg.selectedFont());
        });
        menu.addAction(QStringLiteral("Печат под ДОС"), this, [this] { ExportText(); });
        menu.addAction(QStringLiteral("Експорт в WORD"), this, [this] { ExportText(); });
        menu.exec(memo->mapToGlobal(at));
    });

    btnCalc = new QPushButton(QStringLiteral("Изчисли"), this);
    btnNew = new QPushButton(QStringLiteral("Нови данни"), this);
    btnReset = new QPushButton(QStringLiteral("Нулиране"), this);
    btnHelp = new QPushButton(QStringLiteral("Помощ"), this);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnCalc, btnNew, btnReset, btnHelp}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    btnExit->setAutoDefault(false);
    buttons->addWidget(btnExit);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(group);
    layout->addWidget(memo, 1);
    layout->addLayout(buttons);
    InstallEnterAsTab(this);

    connect(btnCalc, &QPushButton::clicked, this, [this] { Calculate(); });
    connect(btnNew, &QPushButton::clicked, this, [this] { NewData(); });
    connect(btnReset, &QPushButton::clicked, this, [this] { ResetAll(); });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [] {
        QApplication::beep();
        ShowInfo(QStringLiteral(
            "След изчислението кликнете с десен бутон на мишката в полето с изчислената лихва. "
            "Изберете от появилото се меню действие"));
    });
    connect(variants, &QButtonGroup::idClicked, this, [this](int id) { ChooseVariant(id); });

    const QDate today = QDate::currentDate();
    edFrom->setDate(today);
    edTo->setDate(today);
    variants->button(int(InterestVariant::Legal))->setChecked(true);
    edUserRate->setText(QStringLiteral("0"));
    edUserRate->setVisible(false);
    edUserRate->setEnabled(false);
    edCapital->setText(QStringLiteral("0"));
    edInterest->setText(QStringLiteral("0"));
    edTotal->setText(QStringLiteral("0"));
    tableFaulty = CheckLhvDates();
}

TLK3n::~TLK3n() = default;

void TLK3n::ChooseVariant(int variant) {
    memo->clear();
    runningTotal = 0;
    // Once shown, the user's surcharge stays visible.
    if (variant == int(InterestVariant::BaseUserRate)) {
        edUserRate->setVisible(true);
        edUserRate->setEnabled(true);
    }
}

void TLK3n::Calculate() {
    if (tableFaulty) {
        ShowWarning(ledger::kGrowingFaultyTableText);
        return;
    }
    const double capital = Round2(TextToFloat(edCapital->text()));
    if (capital == 0) {
        ShowWarning(ledger::kGrowingNoCapitalText);
        return;
    }
    const QDate from = edFrom->date(), to = edTo->date();
    if (to < from) {
        AppMessageBox(ledger::kGrowingDatesText);
        return;
    }
    if (variants->checkedId() < 0)
        return;
    const QString basisText = cbBasis->currentText().trimmed();
    bool basisOk = true, rateOk = true;
    const int basis = basisText.isEmpty() ? 360 : basisText.toInt(&basisOk);
    const QString rateText = edUserRate->text().trimmed();
    const double userRate = rateText.isEmpty() ? 0 : rateText.toDouble(&rateOk);
    if (!basisOk || basis <= 0 || !rateOk) {
        ShowWarning(ledger::kGrowingNotNumberText);
        return;
    }
    const QDate today = QDate::currentDate();
    ledger::ExtendLastRatePeriod(Datam->db, today);
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    const std::vector<RatePeriod> periods = ledger::LoadRatePeriods(tr);
    tr.commitIfActive();
    ledger::GrowingComputation c;
    try {
        c = ledger::ComputeGrowingInterest(capital, from, to, edDueDay->value(), periods,
                                           static_cast<InterestVariant>(variants->checkedId()), userRate,
                                           basis, today);
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return;
    }
    for (const QString& line : ledger::GrowingInterestReportLines(c, runningTotal))
        memo->appendPlainText(line);
    runningTotal += c.interest;
    edInterest->setText(money(runningTotal));
    edTotal->setText(money(c.lastPrincipal + runningTotal));
}

void TLK3n::NewData() {
    edCapital->setText(QStringLiteral("0"));
    edInterest->setText(QStringLiteral("0"));
    edTotal->setText(QStringLiteral("0"));
}

void TLK3n::ResetAll() {
    NewData();
    memo->clear();
    runningTotal = 0;
    edFrom->setFocus();
}

void TLK3n::ExportText() {
    const QString path = sys::programFile(QStringLiteral("L.Txt"));
    QFile::remove(path);
    if (!SaveTextLines(path, memo->toPlainText().split(QLatin1Char('\n'))) || !QFile::exists(path)) {
        CaptionedErrorBox(kAppTitle, QStringLiteral("Неуспешно създаване на файл за печат"));
        return;
    }
    ui::openDocument(path);
}

void TLK3n::PrintDirect() {
    QPrinter printer;
    QPrintDialog dlg(&printer, this);
    if (ui::execDialog(dlg) != QDialog::Accepted)
        return;
    memo->print(&printer);
}

void ShowGrowingInterestCalc() {
    TLK3n f;
    ui::execDialog(f);
}
