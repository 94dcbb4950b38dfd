#include "rentreport/frmrentreport.h"

#include <ibase.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEventLoop>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/settings.h"
#include "foundation/base/toolbox.h"
#include "foundation/base/ulog.h"
#include "foundation/data/basedbtr.h"
#include "foundation/data/datam.h"
#include "foundation/data/limborecovery.h"
#include "foundation/shell/startwait.h"
#include "foundation/viewers/waitwindows.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/sys/clock.h"
#include "platform/sys/system.h"
#include "platform/ui/uiservice.h"

namespace drusel {

namespace {

const QString kSelected = QStringLiteral("Избрано наемно отношение");
const QString kAll = QStringLiteral("За всички наемни отношения");

// Waits until the worker answers, while the window keeps painting.
std::optional<qint64> WaitForEventPumping(TBaseDb_Thread& worker, const std::function<void()>& request) {
    std::optional<qint64> count;
    bool answered = false;
    QEventLoop loop;
    QObject::connect(&worker, &TBaseDb_Thread::RecCountResult, &loop, [&](qint64 n) {
        count = n;
        answered = true;
        loop.quit();
    });
    // A failed count ends the wait too, with its message.
    QObject::connect(&worker, &TBaseDb_Thread::RecCountError, &loop, [&](const QString& text) {
        answered = true;
        loop.quit();
        CaptionedErrorBox(QStringLiteral("Error"), text);
    });
    request();
    while (!answered) loop.exec(QEventLoop::ExcludeUserInputEvents);
    return count;
}

// A start's read that failed while the server answers, with what the user is told.
struct UnreadAtStart {
    fb::Error error;
    QString text;
};

QString UnreadKindsText(const fb::Error& e) {
    return QStringLiteral(
               "Видовете наемни отношения (таблица VIDNA) не могат да бъдат прочетени:\n%1\n"
               "Програмата ще бъде затворена.")
        .arg(StartReadCause(e));
}

// Shows the progress window for a run and hides it however the run ends.
struct GaugeShown {
    explicit GaugeShown(int maximum) {
        CreateFGauge();
        FGauge->Bar->setRange(0, maximum);
        FGauge->Bar->setValue(0);
        FGauge->show();
    }
    ~GaugeShown() { FGauge->hide(); }
};

}  // namespace

TfrmGaugeF::TfrmGaugeF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrmGaugeF"));
    setWindowTitle(QStringLiteral("Моля изчакайте..."));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* text = new QLabel(QStringLiteral("Моля изчакайте..."), this);
    text->setAlignment(Qt::AlignCenter);
    QFont f = text->font();
    f.setBold(true);
    text->setFont(f);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->addWidget(text);
}

TfrmMainF::TfrmMainF(const rentrep::ReportIni& ini, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Справка за финансови отношения по наемни отношения"));
    wait_ = std::make_unique<TfrmGaugeF>(this);
    // The report outlives its server as the other programs do: a broken attachment connects again
    // at its next use, and the log says how that went.
    db_.setOnReconnected([](fb::Database&) { WriteLog(QStringLiteral("DB reconnected")); });
    db_.setOnReconnectFailed([](fb::Database&, const fb::Error& e) {
        WriteLog(QStringLiteral("DB reconnecting failed ") + e.engineText());
    });
    db_.open(ini.params());
    if (!ini.connectionString.trimmed().isEmpty()) {
        fb::ConnectParams p = ini.params();
        p.database = p.database.trimmed();
        worker_ = std::make_unique<TGetRecordCount_Thread>(fb::Isolation::Snapshot, p);
        worker_->setAnnounceResume(true);
    }

    cbKind = new QComboBox(this);
    cbKind->setObjectName(QStringLiteral("cbKind"));
    chkAll = new QCheckBox(kSelected, this);
    chkAll->setObjectName(QStringLiteral("chkAll"));
    deFrom = DayEdit(this, "deFrom");
    deTo = DayEdit(this, "deTo");
    cbAmount = new QComboBox(this);
    cbAmount->setObjectName(QStringLiteral("cbAmount"));
    cbAmount->addItems(rentrep::AmountKindTexts());
    lblCount = new QLabel(QStringLiteral("?"), this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    const QStringList models = rentrep::ModelTexts();
    rbModel0 = new QRadioButton(models.at(0), this);
    rbModel0->setObjectName(QStringLiteral("rbModel0"));
    rbModel1 = new QRadioButton(models.at(1), this);
    rbModel1->setObjectName(QStringLiteral("rbModel1"));
    rbModel0->setChecked(true);

    bool readingKinds = false;
    try {
        ReadAtStart(db_, [&] {
            {
                readingKinds = true;
                fb::Transaction tr(db_, fb::Isolation::ReadCommittedNoWait);
                FillComboFromQuery(cbKind, tr, QStringLiteral("select CODE, NAME from VIDNA order by CODE"),
                                   {}, QStringLiteral("CODE"), QStringLiteral("NAME"));
                tr.commitIfActive();
                readingKinds = false;
            }
            // The configuration row as last committed: a desk's commit over several databases that
            // waits for one out of reach keeps its invoice numbers in limbo (see TDatam's start).
            fb::Transaction tr(db_, fb::Isolation::ReadPastLimbo);
            owner_ = rentrep::LoadOwnerHeader(tr);
            tr.commitIfActive();
        });
    } catch (const fb::Error& e) {
        // The server went away (or a termination signal shut the connection under the read): the
        // start ends as a failed connection does.
        if (e.isConnectionLost() || fb::terminationSignalled())
            throw;
        throw UnreadAtStart{e, readingKinds ? UnreadKindsText(e) : UnreadConfigurationText(e)};
    }

    auto* kind = new QGridLayout;
    kind->addWidget(new QLabel(QStringLiteral("Наемно отношение"), this), 0, 0);
    kind->addWidget(cbKind, 0, 1);
    kind->addWidget(chkAll, 1, 1);
    kind->setColumnStretch(1, 1);
    auto* period = new QGroupBox(QStringLiteral("Период на извършени плащания по наемното отношение"), this);
    auto* dates = new QHBoxLayout(period);
    dates->addWidget(new QLabel(QStringLiteral("От дата"), period));
    dates->addWidget(deFrom);
    dates->addWidget(new QLabel(QStringLiteral("До дата"), period));
    dates->addWidget(deTo);
    dates->addStretch(1);
    auto* extra = new QGroupBox(QStringLiteral("Допълнително условие"), this);
    auto* extraLayout = new QVBoxLayout(extra);
    extraLayout->addWidget(cbAmount);
    auto* count = new QHBoxLayout;
    count->addWidget(new QLabel(QStringLiteral("Елементи за обработка:"), this));
    count->addWidget(lblCount, 1);
    auto* model = new QGroupBox(QStringLiteral("Избран модел на справката"), this);
    auto* modelLayout = new QVBoxLayout(model);
    modelLayout->addWidget(rbModel0);
    modelLayout->addWidget(rbModel1);
    const OkExitRow ok = MakeOkExitRow(this);
    btnOk = ok.btnOk;
    btnExit = ok.btnExit;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(kind);
    layout->addWidget(period);
    layout->addWidget(extra);
    layout->addLayout(count);
    layout->addWidget(model);
    layout->addLayout(ok.row);

    connect(chkAll, &QCheckBox::toggled, this, [this](bool on) { chkAll->setText(on ? kAll : kSelected); });
    connect(btnOk, &QPushButton::clicked, this, [this] { OkClick(); });
    InstallEnterAsTab(this);
    resize(560, 0);
    FitHeightToWidth(this);
}

TfrmMainF::~TfrmMainF() {
    worker_.reset();
    try {
        db_.close();
    } catch (const fb::Error&) {
    }
}

std::optional<qint64> TfrmMainF::CountOnWorker(const QString& sql, int kind) {
    if (!worker_)
        return std::nullopt;
    wait_->show();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const std::optional<qint64> count = WaitForEventPumping(*worker_, [&] {
        worker_->Request(sql, {{QStringLiteral("kind"), fb::Value(kind)}});
    });
    wait_->hide();
    return count;
}

void TfrmMainF::OkClick() {
    if (rbModel1->isChecked())
        ReportContractsWithOperations();
    else
        ReportSelectedContracts();
}

void TfrmMainF::ReportSelectedContracts() {
    if (cbKind->currentIndex() < 0) {
        AppMessageBox(QStringLiteral("Избери наемно отношение"));
        return;
    }
    const int kind = ComboCode(cbKind).toInt();
    const std::optional<qint64> count = CountOnWorker(rentrep::kCountSql, kind);
    if (!count)
        return;
    if (*count <= 0) {
        AppMessageBox(
            QStringLiteral("За избрания от Вас вид договорни отношения не намирам въвеждани в базата данни"));
        return;
    }
    lblCount->setText(QString::number(*count));
    const auto amount = static_cast<rentrep::AmountKind>(cbAmount->currentIndex());
    if (!rtf::TemplateFiller::templateExists(rentrep::kModel0Template, folder)) {
        ShowWarning(QStringLiteral("Не намирам файл RentExspr.Rtf"));
        return;
    }
    rtf::TemplateFiller f;
    f.setValue(QStringLiteral("Owner"), owner_);
    f.setValue(QStringLiteral("cTitle"),
               rentrep::SelectedContractsTitle(amount, deFrom->date(), deTo->date(), cbKind->currentText()));
    f.setValue(QStringLiteral("cToday"), rentrep::TodayText(sys::now()));
    // One snapshot for the contracts, their documents and operations.
    fb::Transaction tr(db_, fb::Isolation::Snapshot);
    std::optional<GaugeShown> gauge(std::in_place, int(*count));
    rentrep::PrepareSelectedContracts(f, tr, kind, deFrom->date(), deTo->date(), amount, [] {
        if (FGauge->Bar->value() < FGauge->Bar->maximum())
            FGauge->StepIt();
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    const bool done = f.fillAndOpen(rentrep::kModel0Template, rentrep::kModel0Output, folder);
    gauge.reset();
    tr.commitIfActive();
    if (!done)
        ShowWarning(QStringLiteral("Не намирам файл RentExspr.Rtf"));
}

void TfrmMainF::ReportContractsWithOperations() {
    const bool noKind = cbKind->currentIndex() < 0;
    if (noKind && !ConfirmDlg(QStringLiteral(
                      "Не сте селектирали вид наемно отношение! В този случай ще се създаде справка за "
                      "всички видове наемни отношения! Моля потвърдете за потвърждение?")))
        return;
    const bool all = noKind || chkAll->isChecked();
    const std::optional<int> kind = all ? std::nullopt : std::optional<int>(ComboCode(cbKind).toInt());
    const auto amount = static_cast<rentrep::AmountKind>(cbAmount->currentIndex());
    if (!rtf::TemplateFiller::templateExists(rentrep::kModel1Template, folder)) {
        ShowWarning(QStringLiteral("Не намирам файл RentNExspr.Rtf"));
        return;
    }
    rtf::TemplateFiller f;
    f.setValue(QStringLiteral("Owner"), owner_);
    f.setValue(QStringLiteral("cTitle"),
               rentrep::ContractsWithOperationsTitle(
                   amount, deFrom->date(), deTo->date(),
                   all ? std::nullopt : std::optional<QString>(cbKind->currentText())));
    f.setValue(QStringLiteral("cToday"), rentrep::TodayText(sys::now()));
    fb::Transaction tr(db_, fb::Isolation::Snapshot);
    std::optional<GaugeShown> gauge(std::in_place, 100);
    rentrep::PrepareContractsWithOperations(f, tr, kind, deFrom->date(), deTo->date(), amount, [] {
        if (FGauge->Bar->value() >= 100)
            FGauge->Bar->setValue(0);
        FGauge->StepIt();
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    const bool done = f.fillAndOpen(rentrep::kModel1Template, rentrep::kModel1Output, folder);
    gauge.reset();
    tr.commitIfActive();
    if (!done)
        ShowWarning(QStringLiteral("Не намирам файл RentNExspr.Rtf"));
}

int RunRentReportProgram() {
    const QString path = sys::findFileNoCase(sys::programFolder(), rentrep::kIniName);
    if (!QFile::exists(path)) {
        AppMessageBox(QStringLiteral("Липсва ") + path);
        return 1;
    }
    const rentrep::ReportIni ini = rentrep::ReadReportIni(path);
    SetLogFileName(ini.logFileName);
    SetLogBuffered(false);
    // A termination signal ends the program as its exit does.
    EndOnTerminationSignal();
    // Whatever a death or a cut link left in limbo is decided at each attachment, before the
    // report reads anything.
    InstallLimboRecovery();
    const auto recovery = qScopeGuard([] { InstallLimboRecovery(false); });
    std::unique_ptr<TfrmMainF> window;
    try {
        // The engine may keep a call waiting without end, the attachment or a read of the start:
        // the start says so, up to the window.
        const ScopedStartWait wait;
        window = std::make_unique<TfrmMainF>(ini);
    } catch (const UnreadAtStart& u) {
        // The settings are right: what the start reads cannot be read.
        WriteLog(QStringLiteral("Start-up read failed again: ") + u.error.engineText());
        ShowError(u.text);
        return 1;
    } catch (const fb::Error& e) {
        WriteLog(QStringLiteral("DB connecting failed ") + e.engineText());
        // Interrupted by a termination signal: nobody is there to read a message.
        if (fb::terminationSignalled()) {
            WriteLog(QStringLiteral("Start ended by a termination signal"));
            return 1;
        }
        // No server answered: the system's text. One that answered and would not open the database
        // (no such file, the database shut down, the login refused) is told as the other programs
        // tell it: the connection dialog on the settings file.
        if (e.isConnectionLost() && !e.hasCode(isc_shutdown)) {
            ShowError(fb::kConnectionLostText);
            return 1;
        }
        IniSettings settings;
        ReadIniSettings(path, settings);
        OfferConnectionSettings(path, settings);
        return 1;
    }
    // A termination signal during the start: the window is not shown.
    if (fb::terminationSignalled())
        return 0;
    WriteLog(QStringLiteral("Start done"));
    CreateFGauge();
    CreateUanimatedGaugeF();
    ui::execDialog(*window);
    window.reset();
    FreeUanimatedGaugeF();
    FreeFGauge();
    return 0;
}

}  // namespace drusel
