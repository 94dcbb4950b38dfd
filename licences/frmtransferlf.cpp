/*
 * Runs the licence fee transfer window, where three buttons start a check of the source rows, the
 * transfer itself and a repair of the fee register. Each action reports progress through step,
 * which also pumps the event loop so the window repaints. running_ is set for the length of each
 * action, so closeEvent and done refuse to close the window meanwhile, and a scope guard clears it
 * on every way out. Start is refused until one check has finished, and check and start first
 * connect the licences database on demand through licencesConnected. The fees the transfer reports
 * as changed are kept in changed_ and can be shown afterwards in their own window.
 */
#include "licences/frmtransferlf.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/base/ulog.h"
#include "foundation/data/datam.h"
#include "foundation/viewers/textviewer.h"
#include "foundation/widgets/registerwidgets.h"
#include "licences/frmlicchkf.h"
#include "platform/fb/error.h"
#include "platform/ui/uiservice.h"

TfrmTransferLF::TfrmTransferLF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmTransferLF"));
    setWindowTitle(QStringLiteral("Прехвърляне на данни"));
    auto* layout = new QVBoxLayout(this);
    SetPanelMargins(layout);
    line_ = new QLabel(this);
    line_->setObjectName(QStringLiteral("lblLine"));
    // The label is sized for the status text that start sets, plus 40 pixels, so setting that text
    // later does not resize the window.
    line_->setMinimumWidth(
        line_->fontMetrics().horizontalAdvance(QStringLiteral("Проверка и актуализация на лица")) + 40);
    layout->addWidget(line_);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("pbTransfer"));
    // 0..1000 is also the range step falls back to when it gets no total.
    bar_->setRange(0, 1000);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    layout->addWidget(bar_);
    auto* buttons = new QHBoxLayout;
    btnCheck_ = new QPushButton(QStringLiteral("Проверка на данни"), this);
    btnCheck_->setObjectName(QStringLiteral("btnCheck"));
    btnRepair_ = new QPushButton(QStringLiteral("Поправка"), this);
    btnRepair_->setObjectName(QStringLiteral("btnRepair"));
    btnStart_ = new QPushButton(QStringLiteral("Старт"), this);
    btnStart_->setObjectName(QStringLiteral("btnStart"));
    btnExit_ = new QPushButton(QStringLiteral("Изход"), this);
    btnExit_->setObjectName(QStringLiteral("btnExit"));
    for (QPushButton* b : {btnCheck_, btnRepair_, btnStart_, btnExit_}) {
        b->setAutoDefault(true);
        buttons->addWidget(b);
    }
    // Check is the default button because Start is refused until a check has run.
    btnCheck_->setDefault(true);
    layout->addLayout(buttons);
    connect(btnCheck_, &QPushButton::clicked, this, &TfrmTransferLF::check);
    connect(btnRepair_, &QPushButton::clicked, this, &TfrmTransferLF::repair);
    connect(btnStart_, &QPushButton::clicked, this, &TfrmTransferLF::start);
    connect(btnExit_, &QPushButton::clicked, this, &QDialog::reject);
    // A transaction left active on an already connected licences database is committed, so the
    // work here starts from committed data.
    if (Datam && Datam->IBDatabaselic.isConnected())
        Datam->IBTransactionlic.commitIfActive();
}

TfrmTransferLF::~TfrmTransferLF() = default;

void TfrmTransferLF::closeEvent(QCloseEvent* event) {
    // The loops let the window repaint; its close box waits for the end of the work.
    if (running_) {
        // The loops call processEvents, so a close can arrive in the middle of the work; ignoring
        // the event keeps the window open.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmTransferLF::done(int result) {
    // Exit, Escape and reject all pass through here; returning without calling the base keeps the
    // dialog open while work runs.
    if (running_)
        return;
    if (Datam) {
        Datam->trRead.commitIfActive();
        // On leaving, the licences transactions are abandoned and the licences database, which
        // licencesConnected may have opened, is closed; the next window opens it again on demand.
        if (Datam->IBDatabaselic.isConnected()) {
            Datam->IBTransactionlic.abandon();
            Datam->trLic_read.abandon();
            Datam->IBDatabaselic.close();
        }
    }
    QDialog::done(result);
}

bool TfrmTransferLF::licencesConnected() {
    if (Datam->IBDatabaselic.isConnected())
        return true;
    try {
        // A failure to open comes as fb::Error and is caught below.
        Datam->OpenLicDatabase();
        return true;
    } catch (const fb::Error& e) {
        // The transfer ends here; the desk goes on.
        WriteLog(QStringLiteral("Licences database not connected: ") + e.message());
        ShowError(QStringLiteral("Няма връзка с базата данни за лицензи:\n") + e.message());
        return false;
    }
}

void TfrmTransferLF::step(int done, int total) {
    // A total of 0 or less falls back to 1000 so the range is never empty; for example, done 5
    // with total 0 shows 5 of 1000.
    bar_->setRange(0, total > 0 ? total : 1000);
    bar_->setValue(done);
    QApplication::processEvents();
}

void TfrmTransferLF::check() {
    if (!licencesConnected())
        return;
    Datam->trRead.commitIfActive();
    std::optional<QStringList> problems;
    running_ = true;
    // The guard clears running_ on every return, including the error returns below.
    const auto finished = qScopeGuard([this] { running_ = false; });
    try {
        // The check's count is taken modulo 1000, so the bar cycles on a long check; for example,
        // 2350 rows shows as 350 of 1000.
        problems = lic::CheckSourceRows(Datam->IBDatabaselic, [this](int done) { step(done % 1000, 1000); });
    } catch (const fb::Error& e) {
        bar_->setValue(0);
        ShowError(e.message());
        return;
    }
    bar_->setValue(0);
    // Set whenever the check finished without a database error, whether or not it found data; this
    // lets Start run.
    checked_ = true;
    // An empty optional means there is nothing to transfer at all; any list goes to the viewer.
    if (!problems) {
        ShowInfo(QStringLiteral("Липсват данни по годишни такси за прехвърляне"));
        return;
    }
    ShowTextViewer(*problems, QStringLiteral("Проверка на данни за въведени годишни такси за прехвърляне"),
                   true, false);
}

void TfrmTransferLF::start() {
    if (!checked_) {
        ShowWarning(QStringLiteral("Първо стартирай проверка на данни за трансфер"));
        return;
    }
    if (!licencesConnected())
        return;
    Datam->trRead.commitIfActive();
    // Exit is enabled again on every way out below, but Start only after a RuleError, so after a
    // transfer or a database error Start stays disabled in this window.
    btnStart_->setEnabled(false);
    btnExit_->setEnabled(false);
    running_ = true;
    auto finished = qScopeGuard([this] { running_ = false; });
    int takenElsewhere = 0;
    try {
        lic::LicTransfer transfer(Datam->db, Datam->IBDatabaselic, InstitutionConfig.RRemoteLocationId);
        transfer.lock();
        line_->setText(QStringLiteral("Проверка и актуализация на лица"));
        QApplication::processEvents();
        const std::vector<lic::SourceRow> rows = transfer.readSource();
        line_->clear();
        if (rows.empty()) {
            ShowInfo(
                QStringLiteral("Липсват данни за трансфер по годишни такси за издадени документи! Можете да "
                               "проверите данните чрез бутон \"Проверка на данни\""));
            btnExit_->setEnabled(true);
            return;
        }
        const int total = static_cast<int>(rows.size());
        // Unlike the check, the bar here runs over the real number of source rows.
        transfer.transfer(rows, [this, total](int done) { step(done, total); });
        // Kept in the member, where changed() and ShowLicChanges read it after the transfer.
        changed_ = transfer.changed();
        takenElsewhere = transfer.takenElsewhere();
        WriteLog(QStringLiteral("Licence fees transferred: %1, new persons %2, present before %3, taken over "
                                "elsewhere %4")
                     .arg(transfer.inserted())
                     .arg(transfer.newPersons())
                     .arg(changed_.size())
                     .arg(takenElsewhere));
    } catch (const RuleError& e) {
        line_->clear();
        bar_->setValue(0);
        // A refusal by the rules writes nothing further; Start is enabled again so the transfer
        // can be retried.
        ShowWarning(e.message());
        btnStart_->setEnabled(true);
        btnExit_->setEnabled(true);
        return;
    } catch (const fb::Error& e) {
        // The fees before this one are taken over with their marks; this one and the rest are not.
        line_->clear();
        bar_->setValue(0);
        ShowError(e.message());
        // Start stays disabled: running the transfer again in this window would start from a
        // partly transferred source.
        btnExit_->setEnabled(true);
        return;
    }
    // The flag is cleared by hand before the message boxes and the changes window, so they run
    // with the transfer window closable.
    finished.dismiss();
    running_ = false;
    bar_->setValue(0);
    ShowInfo(QStringLiteral("Актуализацията извършена"));
    if (takenElsewhere > 0)
        ShowInfo(lic::kTakenElsewhereText.arg(takenElsewhere));
    btnExit_->setEnabled(true);
    // The changes window is offered only when some fees came back changed, and opens only when the
    // user confirms.
    if (!changed_.empty() &&
        ConfirmDlg(
            QStringLiteral("Регистрирам %1 бр.записи, които са променени в програма \"Тирвала\"! "
                           "Автоматична актуализация за тях не е извършена! Желаете ли да ги прегледате")
                .arg(changed_.size())))
        ShowLicChanges(changed_);
}

void TfrmTransferLF::repair() {
    Datam->trRead.commitIfActive();
    running_ = true;
    auto finished = qScopeGuard([this] { running_ = false; });
    try {
        // The repair needs neither a prior check nor the licences database; it works on the main
        // database with a reported total.
        lic::RepairLicReg(Datam->db, [this](int done, int total) { step(done, total); });
    } catch (const fb::Error& e) {
        bar_->setValue(0);
        ShowError(e.message());
        return;
    }
    finished.dismiss();
    running_ = false;
    bar_->setValue(0);
    ShowInfo(QStringLiteral("Поправката завърши"));
}

void ShowLicTransfer() {
    TfrmTransferLF f;
    ui::execDialog(f);
}

void ShowLicChanges(const std::vector<lic::ChangedFee>& changed) {
    // The changes window takes the list that start kept in changed_.
    TfrmLicChkF f(changed);
    ui::execDialog(f);
}
