/*
 * Walks the user through closing the financial year on three pages of one stacked widget:
 * instructions to read and print, a run of checks on the work year, and the start of the new year
 * with its follow-up settings. UpdateButtons works out, from the current page and the state
 * fields, which wizard buttons are enabled and which is the default, so every step that changes
 * that state calls it. Reading far enough in the instructions, or having none, opens page 2; a
 * finished check run opens page 3. Once RunYearEnd succeeds, yearEnded_ locks Back, Cancel and
 * Start and shows the follow-up panel, and the dialog then ends only through FinishClick, which
 * terminates the application.
 */
#include "closing/frmendyearf.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTextBlock>
#include <QVBoxLayout>
#include <stdexcept>

#include "closing/yearend.h"
#include "foundation/base/application.h"
#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/viewers/waitwindows.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"
#include "platform/sys/system.h"
#include "platform/ui/uiservice.h"
#include "rent/contract/mass/rentmass.h"

namespace {

// Labels are word-wrapped so the long notes fit the page width.
QLabel* wrapped(QWidget* parent, const QString& text, const char* name) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setWordWrap(true);
    return l;
}

QLabel* heading(QWidget* parent, const QString& text, const char* name) {
    QLabel* l = wrapped(parent, text, name);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QPushButton* button(QWidget* parent, const QString& text, const char* name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Prints the lines as plain lines in the font given, page after page.
void printLines(QPrinter& printer, const QStringList& lines, const QFont& font) {
    QPainter p;
    if (!p.begin(&printer))
        throw std::runtime_error("Printer not found");
    // Rebuilding the font against the printer device sizes it for the printer's resolution rather
    // than the screen's.
    p.setFont(QFont(font, p.device()));
    const QFontMetrics fm = p.fontMetrics();
    const int pageHeight = p.viewport().height();
    int y = 0;
    for (const QString& line : lines) {
        // A new page starts when the next line would pass the bottom and the page already holds a
        // line. With pageHeight 1000 and line spacing 40, lines sit at 0, 40, up to 960, so 25 fit
        // on a page. The y > 0 test keeps a line taller than a page from being preceded by an
        // empty page.
        if (y + fm.lineSpacing() > pageHeight && y > 0) {
            printer.newPage();
            y = 0;
        }
        // drawText takes the baseline, so the ascent is added to the line's top.
        p.drawText(0, y + fm.ascent(), line);
        y += fm.lineSpacing();
    }
    p.end();
}

}  // namespace

TfrmEndYearF::TfrmEndYearF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Годишно приключване"));
    pages = new QStackedWidget(this);
    pages->setObjectName(QStringLiteral("pages"));

    // ---- page 1: the instructions
    auto* read = new QWidget(pages);
    memo = new QPlainTextEdit(read);
    memo->setObjectName(QStringLiteral("memo"));
    memo->setReadOnly(true);
    // Read-only but selectable, so the text cursor still moves and cursorPositionChanged can track
    // how far the user has read.
    memo->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    btnPrint = button(read, QStringLiteral("Печат"), "btnPrint");
    auto* readLayout = new QVBoxLayout(read);
    readLayout->addWidget(heading(read, yearend::kReadTitle, "lblRead"));
    readLayout->addWidget(memo, 1);
    auto* printRow = new QHBoxLayout;
    printRow->addStretch();
    printRow->addWidget(btnPrint);
    readLayout->addLayout(printRow);
    pages->addWidget(read);

    // ---- page 2: the check list
    auto* check = new QWidget(pages);
    lbCheck = new QListWidget(check);
    lbCheck->setObjectName(QStringLiteral("lbCheck"));
    pbCheck = new QProgressBar(check);
    pbCheck->setObjectName(QStringLiteral("pbCheck"));
    // The check run fills ten steps, and Next on page 2 needs at least 9.
    pbCheck->setRange(0, 10);
    pbCheck->setValue(0);
    btnCheck = button(check, QStringLiteral("Старт"), "btnCheck");
    auto* checkLayout = new QVBoxLayout(check);
    checkLayout->addWidget(heading(check, yearend::CheckTitle(WorkYear), "lblCheck"));
    checkLayout->addWidget(wrapped(check, QStringLiteral("%1 г.").arg(WorkYear), "lblYear"));
    checkLayout->addWidget(lbCheck, 1);
    checkLayout->addWidget(pbCheck);
    auto* checkRow = new QHBoxLayout;
    checkRow->addStretch();
    checkRow->addWidget(btnCheck);
    checkLayout->addLayout(checkRow);
    pages->addWidget(check);

    // ---- page 3: the new year and the follow-ups
    auto* run = new QWidget(pages);
    seYear = new QSpinBox(run);
    seYear->setObjectName(QStringLiteral("seYear"));
    // The new year can be at most two past the work year; it starts at the next one.
    seYear->setRange(WorkYear, WorkYear + 2);
    seYear->setValue(WorkYear + 1);
    deFirstDay = DayEdit(run, "deFirstDay");
    deFirstDay->setDate(yearend::ProposedFirstWorkingDay(WorkYear + 1));
    btnStart = button(run, QStringLiteral("Старт"), "btnStart");
    pbRun = new QProgressBar(run);
    pbRun->setObjectName(QStringLiteral("pbRun"));
    // The bar rests at 1, its minimum, when idle; StartClick puts it at 50 while the year end
    // runs.
    pbRun->setRange(1, 100);
    pbRun->setValue(1);
    // Wide enough for the whole date also while disabled.
    const int fieldWidth = fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 48;
    seYear->setMinimumWidth(fieldWidth);
    deFirstDay->setMinimumWidth(fieldWidth);
    auto* runForm = new QFormLayout;
    runForm->addRow(QStringLiteral("Нова финансова година"), seYear);
    runForm->addRow(QStringLiteral("Първи работен ден"), deFirstDay);
    auto* runLayout = new QVBoxLayout(run);
    QLabel* backup = heading(run,
                             QStringLiteral("Направихте ли архивно копие на базата данни? Преди годишното "
                                            "приключване направете архив! След приключването няма да имате "
                                            "възможност да се върнете към изтеклата година за работа."),
                             "lblBackup");
    backup->setStyleSheet(QStringLiteral("color: red"));
    runLayout->addWidget(backup);
    auto* startRow = new QHBoxLayout;
    startRow->addLayout(runForm);
    startRow->addStretch();
    startRow->addWidget(btnStart, 0, Qt::AlignBottom);
    runLayout->addLayout(startRow);
    runLayout->addWidget(pbRun);

    pnlFollow = new QWidget(run);
    pnlFollow->setObjectName(QStringLiteral("pnlFollow"));
    edInvoiceNum = new QLineEdit(pnlFollow);
    edInvoiceNum->setObjectName(QStringLiteral("edInvoiceNum"));
    edMonthlyNum = new QLineEdit(pnlFollow);
    edMonthlyNum->setObjectName(QStringLiteral("edMonthlyNum"));
    for (QLineEdit* e : {edInvoiceNum, edMonthlyNum}) {
        // Only whole numbers from 0 to the largest 32-bit int can be typed, and each field is made
        // wide enough for the widest of them.
        e->setValidator(new QIntValidator(0, 2147483647, e));
        WideEnoughFor(e, QStringLiteral("2147483647"));
    }
    btnInvoiceNum = button(pnlFollow, QStringLiteral("Актуализирай"), "btnInvoiceNum");
    btnMonthlyNum = button(pnlFollow, QStringLiteral("Актуализирай"), "btnMonthlyNum");
    chkPlans = new QCheckBox(
        QStringLiteral(
            "Желая автоматично да бъдат актуализирани финансови планове по наемни отношения за новата "
            "год."),
        pnlFollow);
    chkPlans->setObjectName(QStringLiteral("chkPlans"));
    btnPlans = button(pnlFollow, QStringLiteral("Актуализирай автоматично финансови планове"), "btnPlans");
    auto* follow = new QGridLayout(pnlFollow);
    follow->setContentsMargins(0, 0, 0, 0);
    follow->addWidget(
        wrapped(pnlFollow, QStringLiteral("От новата година желая фактурите да започнат от номер :"),
                "lblInvoice"),
        0, 0);
    follow->addWidget(edInvoiceNum, 0, 1);
    follow->addWidget(btnInvoiceNum, 0, 2);
    follow->addWidget(
        wrapped(pnlFollow,
                QStringLiteral("Ако оставите номера без промяна и не натиснете бутона, номерацията "
                               "на фактурите продължава от досегашния номер."),
                "lblInvoiceNote"),
        1, 0, 1, 3);
    follow->addWidget(
        wrapped(pnlFollow,
                QStringLiteral("За новата година желая месечните неплатени фактури да започнат от "
                               "номер:"),
                "lblMonthly"),
        2, 0);
    follow->addWidget(edMonthlyNum, 2, 1);
    follow->addWidget(btnMonthlyNum, 2, 2);
    follow->addWidget(
        wrapped(pnlFollow,
                QStringLiteral("Ако оставите номера без промяна и не натиснете бутона, номерацията "
                               "на месечните фактури продължава от досегашния номер."),
                "lblMonthlyNote"),
        3, 0, 1, 3);
    follow->addWidget(chkPlans, 4, 0, 1, 3);
    follow->addWidget(btnPlans, 5, 0, 1, 3, Qt::AlignLeft);
    follow->addWidget(
        wrapped(pnlFollow,
                QStringLiteral("Плановете, които не бъдат актуализирани, трябва да се актуализират "
                               "ръчно, иначе първото месечно приключване на новата година няма да "
                               "начисли нищо по тези договори."),
                "lblPlansNote"),
        6, 0, 1, 3);
    follow->setColumnStretch(0, 1);
    runLayout->addWidget(pnlFollow);
    runLayout->addStretch();
    // Hidden until the year end succeeds; its visibility is what enables Finish.
    pnlFollow->hide();
    pages->addWidget(run);

    // ---- the wizard's buttons
    btnBack = button(this, QStringLiteral("< Назад"), "btnBack");
    btnNext = button(this, QStringLiteral("Напред >"), "btnNext");
    btnFinish = button(this, QStringLiteral("Край"), "btnFinish");
    btnCancel = button(this, QStringLiteral("Отказ"), "btnCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {btnBack, btnNext, btnFinish, btnCancel}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages, 1);
    layout->addLayout(buttons);

    connect(btnBack, &QPushButton::clicked, this, [this] { BackClick(); });
    connect(btnNext, &QPushButton::clicked, this, [this] { NextClick(); });
    connect(btnFinish, &QPushButton::clicked, this, [this] { FinishClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { PrintClick(); });
    connect(btnCheck, &QPushButton::clicked, this, [this] { CheckClick(); });
    connect(btnStart, &QPushButton::clicked, this, [this] { StartClick(); });
    connect(btnInvoiceNum, &QPushButton::clicked, this, [this] { InvoiceNumberClick(); });
    connect(btnMonthlyNum, &QPushButton::clicked, this, [this] { MonthlyNumberClick(); });
    connect(btnPlans, &QPushButton::clicked, this, [this] { PlansClick(); });
    // btnPlans works only while the box is ticked, and PlansClick checks the box again.
    connect(chkPlans, &QCheckBox::toggled, this, [this](bool on) { btnPlans->setEnabled(on); });
    connect(seYear, &QSpinBox::valueChanged, this,
            [this](int year) { deFirstDay->setDate(yearend::ProposedFirstWorkingDay(year)); });
    connect(memo, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        // Each cursor move works out the reading position again from the current block and the
        // block count, and that position decides whether Next is open on page 1.
        position_ = yearend::ReadingPosition(memo->textCursor().blockNumber(), memo->blockCount());
        UpdateButtons();
    });

    // The instructions shipped beside the programs.
    const QString path = sys::findFileNoCase(sys::programFolder(), yearend::kInstructionsFile);
    QFile file(path);
    // When the file is missing or unreadable, hasInstructions_ stays false and Next is open at
    // once, with a warning when the user leaves the page.
    if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly)) {
        hasInstructions_ = true;
        memo->setPlainText(QString::fromUtf8(file.readAll()));
        memo->moveCursor(QTextCursor::Start);
    }
    // Reading is counted from zero, whatever the loading did to the cursor.
    position_ = 0;
    // The plans button stays off until chkPlans is ticked.
    btnPlans->setEnabled(false);
    InstallEnterAsTab(this);
    resize(720, 520);
    ShowPage(0);
}

void TfrmEndYearF::ShowPage(int index) {
    pages->setCurrentIndex(index);
    UpdateButtons();
    if (index == 0)
        memo->setFocus();
    else if (index == 1)
        btnCheck->setFocus();
    else if (seYear->isEnabled())
        seYear->setFocus();
}

void TfrmEndYearF::UpdateButtons() {
    const int page = pages->currentIndex();
    // Back is off on page 1, and on every page once the year has ended.
    btnBack->setEnabled(page > 0 && !yearEnded_);
    bool next = false;
    if (page == 0)
        next = !hasInstructions_ || yearend::ReadEnough(position_);
    else if (page == 1)
        next = pbCheck->value() >= 9;
    btnNext->setEnabled(next);
    // Finish is open only on page 3 with the follow-up panel shown, which means after the year
    // end.
    btnFinish->setEnabled(page == 2 && pnlFollow->isVisibleTo(this));
    btnCancel->setEnabled(!yearEnded_);
    btnStart->setEnabled(!yearEnded_);
    QPushButton* preferred =
        page == 2 ? (yearEnded_ ? btnFinish : btnStart) : (page == 1 && !next ? btnCheck : btnNext);
    for (QPushButton* b : {btnNext, btnFinish, btnStart, btnCheck}) b->setDefault(b == preferred);
}

void TfrmEndYearF::NextClick() {
    const int page = pages->currentIndex();
    if (page == 0) {
        if (!hasInstructions_) {
            // Missing instructions only warn; the wizard still goes on to page 2.
            ShowWarning(yearend::kNoInstructionsText);
        } else if (!yearend::ReadEnough(position_)) {
            return;
        }
        ShowPage(1);
    } else if (page == 1 && pbCheck->value() >= 9) {
        ShowPage(2);
    }
}

void TfrmEndYearF::BackClick() {
    if (!yearEnded_ && pages->currentIndex() > 0)
        ShowPage(pages->currentIndex() - 1);
}

void TfrmEndYearF::PrintClick() {
    QPrinter printer;
    QPrintDialog dlg(&printer, this);
    if (ui::execDialog(dlg) != QDialog::Accepted)
        return;
    try {
        // Each memo line is printed as it stands, in the memo's font; a printer failure comes back
        // as std::exception and is shown after the failure text.
        printLines(printer, memo->toPlainText().split(QLatin1Char('\n')), memo->font());
    } catch (const std::exception& e) {
        ShowError(yearend::kPrintFailedText + QLatin1Char(' ') + QString::fromUtf8(e.what()));
    }
}

void TfrmEndYearF::CheckClick() {
    // Each run starts from an empty list and an empty bar.
    lbCheck->clear();
    pbCheck->setValue(0);
    btnCheck->setEnabled(false);
    // Re-enables btnCheck when this function leaves, also when RunChecks throws.
    struct Enable {
        QPushButton* b;
        ~Enable() { b->setEnabled(true); }
    } enable{btnCheck};
    fb::Transaction tr(Datam->db, fb::Isolation::Snapshot);
    int steps = 0;
    yearend::RunChecks(tr, WorkYear, [&](const QString& line) {
        lbCheck->addItem(line);
        // The title line is no step of the bar.
        if (steps++ > 0)
            pbCheck->setValue(std::min(pbCheck->value() + 1, 10));
        // Lets the list and the bar repaint between lines without taking user input.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    // A run that returns fills the bar, so Next opens whatever the step count was; if RunChecks
    // throws, the bar keeps its partial value.
    pbCheck->setValue(10);
    UpdateButtons();
}

void TfrmEndYearF::StartClick() {
    // The year can be ended only once per dialog.
    if (yearEnded_)
        return;
    const int year = seYear->value();
    const QDate first = deFirstDay->date();
    // An empty text means the year and the first day are accepted; any other text is the reason
    // shown.
    const QString refusal = yearend::NewYearRefusal(year, WorkYear, first);
    if (!refusal.isEmpty()) {
        ShowWarning(refusal);
        return;
    }
    if (!ConfirmYesNo(yearend::kConfirmText))
        return;
    seYear->setEnabled(false);
    deFirstDay->setEnabled(false);
    // A halfway mark, painted by the processEvents call before the long run starts.
    pbRun->setValue(50);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    try {
        // Runs on Datam->trWrite. A RuleError restores the controls and the bar, and the dialog
        // stays ready for another try.
        yearend::RunYearEnd(Datam->trWrite, year, first);
    } catch (const RuleError& e) {
        pbRun->setValue(1);
        seYear->setEnabled(true);
        deFirstDay->setEnabled(true);
        ShowWarning(e.message());
        return;
    }
    yearEnded_ = true;
    // Kept for PlansClick, which updates the plans for this year.
    newYear_ = year;
    pbRun->setValue(1);
    chkPlans->setChecked(false);
    btnPlans->setEnabled(false);
    fb::Transaction read(Datam->db, fb::Isolation::ReadCommitted);
    // The current numbers are read in a fresh read-committed transaction and shown as starting
    // values to edit.
    const yearend::FollowUpNumbers numbers = yearend::ReadFollowUpNumbers(read);
    edInvoiceNum->setText(QString::number(numbers.invoiceFrom));
    edMonthlyNum->setText(QString::number(numbers.monthlyInvoice));
    pnlFollow->show();
    UpdateButtons();
    btnFinish->setFocus();
}

void TfrmEndYearF::InvoiceNumberClick() {
    // Saved through Datam->trWrite as soon as the button is pressed; these buttons sit on the
    // panel that shows only after the year end.
    yearend::SetInvoiceFromNumber(Datam->trWrite, yearend::WholeNumberOrZero(edInvoiceNum->text()));
    ShowInfo(yearend::kInvoiceNumberDoneText);
}

void TfrmEndYearF::MonthlyNumberClick() {
    yearend::SetMonthlyInvoiceNumber(Datam->trWrite, yearend::WholeNumberOrZero(edMonthlyNum->text()));
    ShowInfo(yearend::kInvProNumberDoneText);
}

void TfrmEndYearF::PlansClick() {
    // Needs both the ended year and the ticked box.
    if (!yearEnded_ || !chkPlans->isChecked())
        return;
    AppMessageBox(yearend::kPlanWarningText);
    ShowWaitFan();
    try {
        // Only fb::Error is handled here; the wait fan is hidden on both the error path and the
        // success path.
        UpdateFinPlansForNewYear(Datam->trWrite, newYear_, [](int) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const fb::Error& e) {
        HideWaitFan();
        ShowError(yearend::kPlanFailedText + QStringLiteral("\n") + e.message());
        return;
    }
    HideWaitFan();
    ShowInfo(yearend::kPlansDoneText);
}

void TfrmEndYearF::FinishClick() {
    if (!yearEnded_)
        return;
    ShowInfo(yearend::kFinishedText);
    // Accepts first, which sets the dialog's result, then ends the whole application.
    QDialog::accept();
    AppTerminate();
}

void TfrmEndYearF::reject() {
    // The old year is closed: the program cannot go on with it.
    if (yearEnded_) {
        // Escape calls reject as well, so after the year end it also goes through FinishClick.
        FinishClick();
        return;
    }
    QDialog::reject();
}

void ShowYearEnd() {
    // Runs the wizard modally on the stack.
    TfrmEndYearF f;
    ui::execDialog(f);
}
