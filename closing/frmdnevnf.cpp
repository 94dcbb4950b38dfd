/*
 * Collects a month, a year, the checked document kinds, a deal filter and an account switch,
 * builds the sales journal from them and opens the journal's view. The constructor reads the
 * document kinds and the counterparty book once through Datam's read transaction. Each press of
 * "Добре" then turns the controls into a request with Request and passes it, with that same book,
 * to the journal's build inside Build. While ShowSalesJournal runs the dialog, the global
 * SalesJournalForm points at it, so the view opened from Build can reach the journal it shows.
 */
#include "closing/frmdnevnf.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

#include "closing/frmviewddsf.h"
#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/viewers/waitwindows.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"

using namespace salesjournal;

// Set and cleared only by ShowSalesJournal, around the dialog's modal run; it points at a stack
// object.
TfrmDnevnF* SalesJournalForm = nullptr;

namespace {

const QString kCaptionOff = QStringLiteral("Без значение на счетоводните сметки");
const QString kCaptionOn = QStringLiteral("Само за определени счетоводните сметки");

}  // namespace

TfrmDnevnF::TfrmDnevnF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Дневник на продажбите"));
    auto* root = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    M1 = new QComboBox(this);
    M1->setObjectName(QStringLiteral("M1"));
    // Index 0 is the unchosen month, so indexes 1 to 12 line up with month numbers and Request can
    // pass the index on as the month.
    M1->addItem(QStringLiteral("<Неизбран>"));
    for (const char* m : {"Януари", "Февруари", "Март", "Април", "Май", "Юни", "Юли", "Август", "Септември",
                          "Октомври", "Ноември", "Декември"})
        M1->addItem(QString::fromUtf8(m));
    QFont bold = M1->font();
    bold.setBold(true);
    M1->setFont(bold);
    y1 = new QSpinBox(this);
    y1->setObjectName(QStringLiteral("y1"));
    y1->setRange(1900, 2999);
    const QDate today = sys::today();
    y1->setValue(today.year());
    // QDate months run from 1 to 12, so this picks the matching name: in March month() is 3, and
    // index 3 is "Март".
    M1->setCurrentIndex(today.month());
    auto* period = new QHBoxLayout;
    period->addWidget(M1);
    period->addWidget(new QLabel(QStringLiteral("Година"), this));
    period->addWidget(y1);
    period->addStretch();
    form->addRow(QStringLiteral("Месец"), period);
    root->addLayout(form);

    lv = new QTreeWidget(this);
    lv->setObjectName(QStringLiteral("lv"));
    lv->setRootIsDecorated(false);
    lv->setHeaderLabels({QStringLiteral("Док.N:"), QStringLiteral("Документ")});
    if (Datam) {
        // The list items below are made in the same order as kinds_, and Request relies on that
        // order to map row i back to kinds_[i].
        kinds_ = ReadJournalKinds(Datam->trRead);
        Datam->trRead.commitIfActive();
    }
    for (const TJournalKind& k : kinds_) {
        auto* item =
            new QTreeWidgetItem(lv, {k.idNull ? QStringLiteral("?") : QString::number(k.id), k.name});
        item->setCheckState(0, Qt::Unchecked);
    }
    lv->resizeColumnToContents(0);
    lv->header()->setStretchLastSection(true);
    lv->setColumnWidth(0, lv->columnWidth(0) + 30);
    // Leaves room for one of the longest kind names beside the number column, plus a margin.
    lv->setMinimumWidth(
        fontMetrics().horizontalAdvance(QStringLiteral("Дебитно известие - касова отчетност")) +
        lv->columnWidth(0) + 40);
    // About eight rows high, plus the header.
    lv->setMinimumHeight(lv->sizeHintForRow(0) * 8 + lv->header()->sizeHint().height());
    root->addWidget(lv);

    cb1 = new QCheckBox(kCaptionOff, this);
    cb1->setObjectName(QStringLiteral("cb1"));
    // The caption follows the state, and the minimum width below uses the longer caption, so the
    // box need not grow when it is ticked.
    connect(cb1, &QCheckBox::toggled, this, [this](bool on) { cb1->setText(on ? kCaptionOn : kCaptionOff); });
    cb1->setMinimumWidth(cb1->fontMetrics().horizontalAdvance(kCaptionOn) + 40);
    root->addWidget(cb1);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({QStringLiteral("Всички сделки"), QStringLiteral("Само облагаеми сделки"),
                         QStringLiteral("Само освободени от ДДС сделки")});
    root->addWidget(ComboBox1);

    auto* buttons = new QHBoxLayout;
    btnOnr = new QPushButton(QStringLiteral("Данни за регистрирано лице"), this);
    btnOnr->setObjectName(QStringLiteral("btnOnr"));
    btnOk = new QPushButton(QStringLiteral("Добре"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    buttons->addWidget(btnOnr);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnExit);
    root->addLayout(buttons);
    // Enter walks from the filter straight to "Добре".
    setTabOrder(ComboBox1, btnOk);
    setTabOrder(btnOk, btnExit);
    setTabOrder(btnExit, btnOnr);
    connect(btnOk, &QPushButton::clicked, this, [this] { Build(); });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnOnr, &QPushButton::clicked, this, [] {
        // The registered person's data opens only when RIsDDS is non-zero; otherwise the user gets
        // a warning.
        if (InstitutionConfig.RIsDDS == 0)
            ShowWarning(kNotVatRegistered);
        else
            ShowVatPersonData();
    });
    if (Datam) {
        // Loaded once, and every Build reuses this book.
        book_.load(Datam->trRead);
        Datam->trRead.commitIfActive();
    }
    InstallEnterAsTab(this);
}

TJournalRequest TfrmDnevnF::Request() const {
    TJournalRequest r;
    r.month = M1->currentIndex();
    r.year = y1->value();
    // The loop is bounded by both counts, so a list longer or shorter than kinds_ cannot index
    // past either.
    for (int i = 0; i < lv->topLevelItemCount() && i < int(kinds_.size()); ++i)
        if (lv->topLevelItem(i)->checkState(0) == Qt::Checked)
            r.kinds.push_back(kinds_[size_t(i)]);
    // The filter is cast straight from the combo's index, so the three items must stay in the
    // order DealFilter expects.
    r.deal = DealFilter(ComboBox1->currentIndex());
    r.byAccounts = cb1->isChecked();
    return r;
}

bool TfrmDnevnF::Build() {
    std::unique_ptr<TFGauge> gauge;
    int examined = 0;
    // The build calls this for each document it examines. The gauge is made on the first call
    // only, so a build that examines nothing shows no gauge.
    auto progress = [&] {
        if (!gauge) {
            gauge = std::make_unique<TFGauge>(this);
            gauge->Bar->setRange(0, 100);
            gauge->Bar->setValue(0);
            gauge->show();
        }
        // The bar wraps back to 0 near its end, so it keeps moving however many documents there
        // are.
        if (gauge->Bar->value() >= 99)
            gauge->Bar->setValue(0);
        gauge->StepIt();
        // A repaint every few documents keeps the bar moving without slowing a long month.
        if (++examined % 25 == 0)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    try {
        // Each press builds again into the same journal object.
        journal.build(Datam->Transaction, book_, Request(), progress);
    } catch (const RuleError& e) {
        // The gauge closes before the warning. A refused build returns false without committing
        // Datam->Transaction or opening the view.
        gauge.reset();
        ShowWarning(e.message());
        return false;
    }
    gauge.reset();
    Datam->Transaction.commitIfActive();
    // Documents the build left out are listed in one warning, and the view still opens.
    if (!journal.leftOut.isEmpty())
        ShowWarning(LeftOutWarning(journal.leftOut));
    ShowSalesJournalView(journal.title);
    return true;
}

void ShowSalesJournal() {
    // The dialog lives on this stack frame, so the global is cleared as soon as the modal run
    // ends.
    TfrmDnevnF f;
    SalesJournalForm = &f;
    ui::execDialog(f);
    SalesJournalForm = nullptr;
}
