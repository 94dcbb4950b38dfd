// The configuration modules behind the administration program's entry points: the
// configuration row, the cash-order numbers, the licences connection, the remote offices,
// the kinds of fines and the provisions.
#include "administration/admindatam.h"
#include "administration/adminmodules.h"
#include "administration/enterpriseconfig.h"
#include "administration/frmaddkonff.h"
#include "administration/frmpenaltyf.h"
#include "administration/frmrmlf.h"
#include "foundation/base/settings.h"
#include "platform/ui/uiservice.h"

namespace {

using admin::Datam;

// Every function here dereferences Datam, so they may run only while the data module exists;
// writes go through its trWrite.
void showRemoteOffices() {
    admin::ShowRemoteOfficesWindow(Datam->db, Datam->trWrite);
}

void showEnterpriseRegistration() {
    // The callback reloads the configuration row and header through LoadAdminConfig whenever the
    // dialog invokes it.
    admin::TfrmAddKonfF f(Datam->db, Datam->trWrite, [] { Datam->LoadAdminConfig(); });
    ui::execDialog(f);
}

void pkoSet() {
    // Reads go through a read-committed, no-wait transaction of its own instead of the shared
    // reading transaction.
    fb::Transaction read(Datam->db, fb::Isolation::ReadCommittedNoWait);
    admin::AskPkoNumber(read, Datam->trWrite);
}

void showLicenceSettings() {
    admin::EditLicenceSettings(Datam->licIniPath);
    // The file is read again after the editor, whatever it returned, so licSettings holds what the
    // editor left in it.
    ReadLicIniSettings(Datam->licIniPath, Datam->licSettings);
}

void showPenaltyKinds() {
    admin::ShowPenaltyKindsWindow(Datam->db, Datam->trWrite);
}

void showProvisionSettings() {
    admin::TOnr& cfg = Datam->InstitutionConfig;
    admin::TProvisionSettings s{cfg.RHasProvision, cfg.rProv1309, cfg.rProv491, cfg.rProv671, cfg.rProv672};
    // A false answer leaves InstitutionConfig as it was; a true one copies the five edited values
    // back, so later readers see them without reloading the row.
    if (!admin::ShowProvisionSettingsWindow(Datam->db, s))
        return;
    cfg.RHasProvision = s.hasProvision;
    cfg.rProv1309 = s.prov1309;
    cfg.rProv491 = s.prov491;
    cfg.rProv671 = s.prov671;
    cfg.rProv672 = s.prov672;
}

}  // namespace

void InstallConfigModules() {
    namespace m = admin::modules;
    // Six entry points are assigned here; backup, restore and the script runner are left to
    // InstallMaintenanceModules.
    m::ShowEnterpriseRegistration = showEnterpriseRegistration;
    m::PkoSet = pkoSet;
    m::ShowLicenceSettings = showLicenceSettings;
    m::ShowRemoteOffices = showRemoteOffices;
    m::ShowPenaltyKinds = showPenaltyKinds;
    m::ShowProvisionSettings = showProvisionSettings;
}
