/*
 * Holds the menu handlers that check something before opening a module. Licence items verify
 * configured accounts and connect the separate licences database. The penalty item picks a local
 * or a remote flow from the settings. The administrator and calculator items start external
 * programs. Each handler stops, silently or with a message, when a check fails, so the module
 * entry point is reached only once its conditions are met. The remote flow first reads an INI file
 * into the global Tremote_penalty and then asks for a payer.
 */
#include "foundation/shell/mainmenu.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "foundation/base/inifile.h"
#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "foundation/shell/frmmainf.h"
#include "foundation/shell/modules.h"
#include "platform/sys/system.h"
#include "platform/ui/uiservice.h"

namespace {

const QString kNoLicAccounts =
    QStringLiteral("Не сте указали счетоводни сметки за отчитане на приходи от годишни такси!");

// Connects the licences database when it is not connected; false when that failed
// (the connection step has then told the user and asked the program to end).
bool ensureLicDatabase() {
    if (!Datam->IBDatabaselic.isConnected())
        Datam->ConnectLicDatabase();
    return Datam->IBDatabaselic.isConnected();
}

void closeLicDatabase() {
    if (!Datam->IBDatabaselic.isConnected())
        return;
    // The pending licence transaction is committed and the read transaction abandoned before the
    // database closes.
    Datam->IBTransactionlic.commitIfActive();
    Datam->trLic_read.abandon();
    Datam->IBDatabaselic.close();
}

}  // namespace

void RunLicPaymentItem() {
    // A build without the module says so before the licences database is touched.
    if (!modules::ShowLicPayment.installed())
        return modules::ShowLicPayment();
    // The settings are reloaded on every call, so changes from the licence settings window count
    // at once.
    Datam->LoadLicSettings();
    // With multiple_lic_acc at 0, both AccByLic and AccByLix must be non-zero. Any other value
    // skips the check. For example, 0 with AccByLic 12 and AccByLix 0 warns.
    if (LicSettings.multiple_lic_acc == 0 && (LicSettings.AccByLic == 0 || LicSettings.AccByLix == 0)) {
        ShowWarning(kNoLicAccounts);
        return;
    }
    if (!ensureLicDatabase())
        return;
    // Anything still open on the licence transaction is committed before the payment window opens.
    Datam->IBTransactionlic.commitIfActive();
    modules::ShowLicPayment();
}

void RunLicInvoiceStornoItem() {
    if (!modules::ShowLicInvoiceStorno.installed())
        return modules::ShowLicInvoiceStorno();
    Datam->LoadLicSettings();
    // Here a per-kind set of accounts does not count.
    if (LicSettings.AccByLic == 0 || LicSettings.AccByLix == 0) {
        ShowWarning(kNoLicAccounts);
        return;
    }
    if (!ensureLicDatabase())
        return;
    // The licences database is closed on every way out of this function, including an exception
    // from the module. An exception while closing is swallowed, so it cannot leave the destructor.
    struct Closer {
        ~Closer() {
            try {
                closeLicDatabase();
            } catch (...) {
            }
        }
    } closer;
    modules::ShowLicInvoiceStorno();
}

void RunLicSettingsItem() {
    // CfgHasLic gates the whole licence configuration. Without it nothing is loaded or opened.
    if (!CfgHasLic) {
        AppMessageBox(
            QStringLiteral("Не са въведени настройки за тази функционалност на продукта! Първо уведомете "
                           "администратора на системата."));
        return;
    }
    Datam->LoadLicSettings();
    // 0 opens the single set of accounts and a positive value opens the per-kind window. A
    // negative value opens nothing.
    if (LicSettings.multiple_lic_acc == 0)
        modules::ShowLicSettings();
    else if (LicSettings.multiple_lic_acc > 0)
        modules::ShowLicSettingsByKind();
}

void RunLicTransferItem() {
    // Without the licence configuration this item does nothing and shows no message.
    if (CfgHasLic)
        modules::ShowLicTransfer();
}

void RunRentInvProSearchItem() {
    // Any non-zero rIsDdsInMend enables the search.
    if (InstitutionConfig.rIsDdsInMend != 0)
        modules::ShowRentInvProSearch();
    else
        ShowWarning(QStringLiteral("Не сте направили настройка за този модел на работа с продукта"));
}

void RunRentInvoiceCreationItem() {
    QString kinds;
    QDate date;
    // The ask step fills kinds and date through references. Empty kinds stop here, so the creation
    // window opens only with something chosen.
    modules::AskRentInvoiceKinds(kinds, date);
    if (!kinds.isEmpty())
        modules::ShowRentInvoiceCreation(kinds, date);
}

void RunInvProRegisterItem() {
    QString kinds, description;
    int year = 0, month = 0;
    // year and month start at 0 and are filled only by the ask step. Empty kinds skip the
    // register.
    modules::AskInvProKinds(kinds, description, year, month);
    if (!kinds.isEmpty())
        modules::ShowInvProRegister(kinds, description, year, month);
}

void LoadRemotePenaltySettings(const QString& path) {
    // All fields of the global Tremote_penalty are overwritten on every call, so edits to the file
    // count the next time the item runs.
    const IniFile ini(path);
    TRemotePenalty& r = Tremote_penalty;
    auto text = [&](const char* key) {
        return ini.readString(QStringLiteral("RemoteDb"), QString::fromLatin1(key));
    };
    r.Remote_fish_db = text("Remote_fish_db");
    r.Remote_zdp_db = text("Remote_zdp_db");
    r.Remote_nar_db = text("Remote_nar_db");
    r.Remote_sales_db = text("Remote_sales_db");
    r.Remote_main_db = text("Remote_main_db");
    // Only the user name is trimmed. The password is kept exactly as read.
    r.user_name = text("user_name").trimmed();
    r.Password = text("Password");
    auto local = [&](const char* key) {
        return ini.readInteger(QStringLiteral("LocalPenalty"), QString::fromLatin1(key));
    };
    r.fish_id = local("fish_id");
    r.zdp_id = local("zdp_id");
    r.nar_id = local("nar_id");
    r.sales_id = local("sales_id");
    auto remote = [&](const char* key) {
        return ini.readInteger(QStringLiteral("Rpenalty"), QString::fromLatin1(key));
    };
    r.rfish_id = remote("rfish_id");
    r.rfish_7_id = remote("rfish_7_id");
    r.rzdp_id = remote("rzdp_id");
    r.rzdp_7_id = remote("rzdp_7_id");
    r.rnar_id = remote("rnar_id");
    r.rnar_7_id = remote("rnar_7_id");
    r.rsales_id = remote("rsales_id");
    r.rSales_7_id = remote("rSales_7_id");
}

namespace {

void runRemotePenalty() {
    if (!QFileInfo::exists(RemotePenaltyIniPath)) {
        ShowWarning(QStringLiteral("Липсва файл %1 за процеса").arg(RemotePenaltyIniPath));
        return;
    }
    LoadRemotePenaltySettings(RemotePenaltyIniPath);
    int personId = 0, kindId = 0, localId = 0, baseIndex = 0;
    QString baseText;
    // A false return from the picker stops here with no message.
    if (!modules::PickRemotePenaltyPayer(personId, kindId, localId, baseText, baseIndex))
        return;
    if (baseText.trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("Неразпозната база данни за отдалечен досъп"));
        return;
    }
    const TRemotePenalty& r = Tremote_penalty;
    int localPartId = 0, remotePartId = 0, account7Id = 0;
    // baseIndex picks one group of ids. For example, 1 takes zdp_id, rzdp_id and rzdp_7_id. Any
    // index outside 0–3 passes zeros for all three.
    switch (baseIndex) {
        case 0:
            localPartId = r.fish_id, remotePartId = r.rfish_id, account7Id = r.rfish_7_id;
            break;
        case 1:
            localPartId = r.zdp_id, remotePartId = r.rzdp_id, account7Id = r.rzdp_7_id;
            break;
        case 2:
            localPartId = r.nar_id, remotePartId = r.rnar_id, account7Id = r.rnar_7_id;
            break;
        case 3:
            localPartId = r.sales_id, remotePartId = r.rsales_id, account7Id = r.rSales_7_id;
            break;
        default:
            break;
    }
    modules::ShowRemotePenaltyPayment(personId, kindId, localId, baseIndex, account7Id, remotePartId,
                                      localPartId, baseText);
}

}  // namespace

void RunPenaltyItem() {
    // A remote setting of 1 takes precedence over the penalty model.
    if (Datam->settings.hasRemotePenalty == 1)
        return runRemotePenalty();
    const int model = Datam->settings.penaltyModel;
    int personId = 0, kindId = 0, localId = 0;
    // With a model other than 0 or 1 no picker runs, so the ids stay 0 and the check below shows
    // them.
    if (model == 0 && !modules::PickPenaltyPayer(personId, kindId, localId))
        return;
    if (model == 1 && !modules::PickPenaltyPayerModel1(personId, kindId, localId))
        return;
    // When a value is under its limit (person or local id below 1, kind below 20), the raw values
    // are shown instead of the payment window.
    if (personId < 1 || kindId < 20 || localId < 1) {
        AppMessageBox(QStringLiteral("nRemoteCust_Id:%1\r\nPenaltyKind_Id:%2\r\nnAccCust_Id:%3")
                          .arg(personId)
                          .arg(kindId)
                          .arg(localId));
        return;
    }
    // Model 1 has its own payment window. Every other model that gets this far uses the standard
    // one.
    if (model == 1)
        modules::ShowPenaltyPaymentModel1(personId, kindId, localId);
    else
        modules::ShowPenaltyPayment(personId, kindId, localId);
}

void RunYearEndItem() {
    // Any open main transaction is committed before the year-end window opens.
    Datam->Transaction.commitIfActive();
    modules::ShowYearEnd();
}

QString AdministrationProgramPath() {
    const QString folder = sys::programFolder();
    // The extensionless name is tried before the .exe one. A match that is not a regular file is
    // skipped.
    for (const QString& name : {QStringLiteral("Kelmit"), QStringLiteral("Kelmit.exe")}) {
        const QString path = sys::findFileNoCase(folder, name);
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

void RunAdministratorItem() {
    // Looked for beside the program: the current folder moves with every file dialog.
    const QString path = AdministrationProgramPath();
    if (path.isEmpty()) {
        ui::MessageRequest r;
        r.owner = QApplication::activeWindow();
        r.caption = QStringLiteral("Липсващ файл за процеса");
        r.text = QStringLiteral("Не намирам в текущата директория изпълним файл: Kelmit.exe");
        ui::UiService::instance().message(r);
        return;
    }
    // Pending events run first, so the closing menu is repainted before the database is released
    // and the wait begins.
    QCoreApplication::processEvents();
    // The administration program restores the database in place, which it does only when no
    // program is attached: the desk lets go of the database while it waits, and takes it
    // again (the restored one, when it was restored) once the program has ended. What the
    // program changed in the configuration is read at the desk's next start, as always.
    const bool attached = Datam && Datam->db.isConnected();
    if (attached)
        Datam->CloseDatabase();
    // The exit code is not used; the windows keep repainting while the program runs.
    const int exitCode = RunAndWaitPumping(QLatin1Char('"') + path + QLatin1Char('"'), 1);
    if (attached)
        Datam->ConnectDatabase();
    // The database is reconnected before the error is shown, so the desk works again whatever
    // happened.
    if (exitCode == -1)
        ShowError(QStringLiteral("Не може да бъде стартиран изпълним файл: ") + path);
}

void RunCalculatorItem() {
    const char* const names[] = {"gnome-calculator", "kcalc",         "mate-calc",
                                 "galculator",       "qalculate-gtk", "xcalc"};
    for (const char* name : names) {
        // Each name is searched on PATH in list order. The first one found is started, and no
        // other is tried even when starting it fails.
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (program.isEmpty())
            continue;
        // The calculator is started detached, so the desk does not wait for it.
        if (!QProcess::startDetached(program, {}))
            ShowWarning(QStringLiteral("Не може да бъде стартиран калкулаторът: ") + program);
        return;
    }
    // The user would otherwise wait for a window that never comes.
    QStringList known;
    for (const char* name : names) known << QString::fromLatin1(name);
    ShowWarning(QStringLiteral("Не намирам инсталиран калкулатор. Инсталирайте една от програмите: ") +
                known.join(QStringLiteral(", ")));
}
