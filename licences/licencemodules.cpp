/*
 * Points the shell's licence menu hooks at this module's window functions, each hook a lambda that
 * forwards to one function.
 */
#include "licences/licencemodules.h"

#include "foundation/shell/modules.h"
#include "licences/frminvlicf.h"
#include "licences/frmlicregf.h"
#include "licences/frmlicreversal.h"
#include "licences/frmtransferlf.h"

void InstallLicenceModules() {
    // The leading :: selects the global function, not the modules hook that has the same name.
    modules::ShowLicPayment = [] { ::ShowLicPayment(); };
    modules::ShowLicTransfer = [] { ::ShowLicTransfer(); };
    modules::ShowLicSettings = [] { ::ShowLicSettings(); };
    modules::ShowLicSettingsByKind = [] { ::ShowLicSettingsByKind(); };
    // The reversals: TfrmGetDocLicF, TfrmInvAnLicF, TfrmInvAnLicIzvF, TfrmGetDocPkoLicF, TfrmPkoAnLicF.
    modules::ShowLicInvoiceStorno = [] { ::ShowLicInvoiceStorno(); };
    modules::ShowLicPkoAnnulment = [] { ::ShowLicPkoAnnulment(); };
}
