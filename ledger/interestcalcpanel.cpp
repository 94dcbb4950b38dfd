/*
 * Provides the parts shared by the interest-calculator dialogs. These are the radio buttons for
 * the calculation variants, a read-only monospaced report area with a right-click menu for
 * printing, font and export, and a row of action buttons. TInterestCalcWindow::BuildCalculator
 * puts these around a caller-supplied field layout and wires the buttons to Calculate, NewData,
 * ResetAll and ChooseVariant. RatePeriodsUpTo supplies the rate table that a calculation runs
 * over. The report text lives only in the memo, and export and printing read it from there.
 */
#include "ledger/interestcalcpanel.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QFile>
#include <QFontDialog>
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
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/lhvcheck.h"
#include "foundation/viewers/textviewer.h"
#include "ledger/interestrates.h"
#include "platform/fb/transaction.h"
#include "platform/sys/system.h"
#include "platform/ui/uiservice.h"

const QStringList& InterestVariantCaptions() {
    // The position of each caption becomes its radio button's id, and BuildCalculator looks
    // buttons up by int(InterestVariant). The order of this list therefore has to follow the
    // enum's numbering.
    static const QStringList captions = {
        QStringLiteral("Олихвяване само с ОЛП"),
        QStringLiteral("Олихвяване с ОЛП+наказателен ЛП по зак.държ.вземания"),
        QStringLiteral("Законова лихва"),
        QStringLiteral("Олихвяване с ОЛП+наказателен ЛП дефиниран от потребител"),
        QStringLiteral("Олихвяване с 1/2 от ОЛП / Закон за приватизация/"),
    };
    return captions;
}

QVBoxLayout* AddInterestVariants(QGroupBox* group, QButtonGroup* variants) {
    // The layout is returned so the caller can add more rows, such as the user-rate row, beneath
    // the buttons.
    auto* layout = new QVBoxLayout(group);
    const QStringList& captions = InterestVariantCaptions();
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QRadioButton(captions[i], group);
        variants->addButton(b, i);
        layout->addWidget(b);
    }
    return layout;
}

TInterestCalcPanel BuildInterestCalcPanel(QDialog* owner, const char* memoName) {
    TInterestCalcPanel p;
    // The memo is read-only and does not wrap, in a monospaced font, so that the column layout of
    // the report lines stays aligned.
    QPlainTextEdit* memo = p.memo = new QPlainTextEdit(owner);
    memo->setObjectName(QString::fromLatin1(memoName));
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    memo->setFont(mono);
    memo->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is rebuilt on every right-click and runs modally at the click point. Its actions
    // take the memo through the lambda's captures.
    QObject::connect(memo, &QWidget::customContextMenuRequested, owner, [owner, memo](const QPoint& at) {
        QMenu menu(owner);
        menu.addAction(QStringLiteral("Директен Печат"), owner, [memo] { PrintInterestReport(memo); });
        menu.addAction(QStringLiteral("Шрифт"), owner, [owner, memo] {
            QFontDialog dlg(memo->font(), owner);
            if (ui::execDialog(dlg) == QDialog::Accepted)
                memo->setFont(dlg.selectedFont());
        });
        menu.addAction(QStringLiteral("Печат под ДОС"), owner, [memo] { ExportInterestReport(memo); });
        menu.addAction(QStringLiteral("Експорт в WORD"), owner, [memo] { ExportInterestReport(memo); });
        menu.exec(memo->mapToGlobal(at));
    });

    p.btnCalc = new QPushButton(QStringLiteral("Изчисли"), owner);
    p.btnNew = new QPushButton(QStringLiteral("Нови данни"), owner);
    p.btnReset = new QPushButton(QStringLiteral("Нулиране"), owner);
    p.btnHelp = new QPushButton(QStringLiteral("Помощ"), owner);
    p.btnExit = new QPushButton(QStringLiteral("Изход"), owner);
    p.buttons = new QHBoxLayout;
    for (QPushButton* b : {p.btnCalc, p.btnNew, p.btnReset, p.btnHelp}) {
        // With autoDefault off, pressing Enter in a field of the dialog does not click one of
        // these buttons.
        b->setAutoDefault(false);
        p.buttons->addWidget(b);
    }
    // The stretch pushes Exit to the far right, apart from the action buttons.
    p.buttons->addStretch();
    p.btnExit->setAutoDefault(false);
    p.buttons->addWidget(p.btnExit);

    QObject::connect(p.btnExit, &QPushButton::clicked, owner, &QDialog::reject);
    QObject::connect(p.btnHelp, &QPushButton::clicked, owner, [] {
        QApplication::beep();
        ShowInfo(QStringLiteral(
            "След изчислението кликнете с десен бутон на мишката в полето с изчислената лихва. "
            "Изберете от появилото се меню действие"));
    });
    return p;
}

void ExportInterestReport(const QPlainTextEdit* memo) {
    const QString path = sys::programFile(QStringLiteral("L.Txt"));
    // Any old file is deleted before writing. This lets the existence check tell a fresh write
    // apart from a leftover file; on failure the user sees an error and nothing is opened.
    QFile::remove(path);
    if (!SaveTextLines(path, memo->toPlainText().split(QLatin1Char('\n'))) || !QFile::exists(path)) {
        CaptionedErrorBox(kAppTitle, QStringLiteral("Неуспешно създаване на файл за печат"));
        return;
    }
    ui::openDocument(path);
}

void PrintInterestReport(QPlainTextEdit* memo) {
    QPrinter printer;
    QPrintDialog dlg(&printer, memo->window());
    // If the print dialog is cancelled, nothing is printed.
    if (ui::execDialog(dlg) != QDialog::Accepted)
        return;
    memo->print(&printer);
}

TInterestCalcWindow::TInterestCalcWindow(QWidget* parent) : QDialog(parent) {}

TInterestCalcWindow::~TInterestCalcWindow() = default;

// edUserRate must already exist, because it is placed in the variant group here. The memo gets
// stretch factor 1 so it takes up any extra height. The Legal variant is checked at the start
// without emitting idClicked, so ChooseVariant is not called for this initial choice.
void TInterestCalcWindow::BuildCalculator(QLayout* fields, const QString& userRateCaption,
                                          const char* memoName) {
    auto* group = new QGroupBox(QStringLiteral("Избор на вариант за автоматично олихвяване"), this);
    variants = new QButtonGroup(this);
    QVBoxLayout* groupLayout = AddInterestVariants(group, variants);
    auto* userRow = new QHBoxLayout;
    userRow->addSpacing(24);
    if (!userRateCaption.isEmpty())
        userRow->addWidget(new QLabel(userRateCaption, group));
    userRow->addWidget(edUserRate);
    userRow->addStretch();
    groupLayout->addLayout(userRow);

    const TInterestCalcPanel panel = BuildInterestCalcPanel(this, memoName);
    memo = panel.memo;
    btnCalc = panel.btnCalc;
    btnNew = panel.btnNew;
    btnReset = panel.btnReset;
    btnHelp = panel.btnHelp;
    btnExit = panel.btnExit;

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(group);
    layout->addWidget(memo, 1);
    layout->addLayout(panel.buttons);
    InstallEnterAsTab(this);

    connect(btnCalc, &QPushButton::clicked, this, [this] { Calculate(); });
    connect(btnNew, &QPushButton::clicked, this, [this] { NewData(); });
    connect(btnReset, &QPushButton::clicked, this, [this] { ResetAll(); });
    connect(variants, &QButtonGroup::idClicked, this, [this](int id) { ChooseVariant(id); });
    variants->button(int(InterestVariant::Legal))->setChecked(true);
}

std::vector<RatePeriod> TInterestCalcWindow::RatePeriodsUpTo(const QDate& today) {
    // The last rate period is extended to today before anything is read, so the periods that are
    // loaded reach the current date. The read happens in a read-committed, no-wait transaction
    // that is committed right after loading.
    ledger::ExtendLastRatePeriod(Datam->db, today);
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    std::vector<RatePeriod> periods = ledger::LoadRatePeriods(tr);
    tr.commitIfActive();
    return periods;
}

void TInterestCalcWindow::ExportText() {
    ExportInterestReport(memo);
}

void TInterestCalcWindow::PrintDirect() {
    PrintInterestReport(memo);
}
