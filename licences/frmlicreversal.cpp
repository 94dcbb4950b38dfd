/*
 * Builds the licence-fee reversal windows on the cash desk's general reversal windows. Each
 * annulment and credit-note window is given a licence reversal object bound to the licences
 * database. Each also sets beforeReverse to LicDatabaseReachable, so a reversal is checked against
 * that database before it runs. The two search windows get their licence search builders, and open
 * callbacks that point at the Show functions here; each of those builds the matching window and
 * runs it modally.
 */
#include "licences/frmlicreversal.h"

#include <QLabel>
#include <QPushButton>

#include "foundation/base/messages.h"
#include "foundation/data/datam.h"
#include "licences/licreversal.h"
#include "platform/fb/error.h"
#include "platform/ui/uiservice.h"

namespace {

// The licences database, connected when it is not; false (after the warning) when it cannot be
// reached, so nothing is written.
bool LicDatabaseReachable() {
    // When OutsideDatabaseAnswers accepts the licences database, it counts as reachable and no
    // connection is tried.
    if (OutsideDatabaseAnswers(&Datam->IBDatabaselic))
        return true;
    if (!Datam->IBDatabaselic.isConnected()) {
        // A failed connection is swallowed here. The isConnected check that follows decides, so
        // the user gets the warning instead of an error.
        try {
            Datam->OpenLicDatabase();
        } catch (const fb::Error&) {
        }
    }
    if (Datam->IBDatabaselic.isConnected())
        return true;
    ShowWarning(lic::revtexts::kLicDbUnreachable);
    return false;
}

}  // namespace

void ShowLicInvoiceStorno() {
    TfrmGetDocLicF f;
    ui::execDialog(f);
}

void ShowLicInvoiceAnnul(int invoiceId, int kind) {
    TfrmInvAnLicF f(invoiceId, kind);
    ui::execDialog(f);
}

void ShowLicCreditNote(int invoiceId, int kind) {
    TfrmInvAnLicIzvF f(invoiceId, kind);
    ui::execDialog(f);
}

void ShowLicPkoAnnulment() {
    TfrmGetDocPkoLicF f;
    ui::execDialog(f);
}

void ShowLicPkoAnnul(int orderId) {
    TfrmPkoAnLicF f(orderId);
    ui::execDialog(f);
}

TfrmInvAnLicF::TfrmInvAnLicF(int invoiceId, int kind, QWidget* parent)
    : TfrmInvAnF(lic::LicInvoiceAnnulment(&Datam->IBDatabaselic), invoiceId, kind, parent) {
    setObjectName(QStringLiteral("TfrmInvAnLicF"));
    beforeReverse = &LicDatabaseReachable;
}

TfrmInvAnLicIzvF::TfrmInvAnLicIzvF(int invoiceId, int kind, QWidget* parent)
    : TfrmInvAnF(lic::LicCreditNote(&Datam->IBDatabaselic), invoiceId, kind, parent) {
    setObjectName(QStringLiteral("TfrmInvAnLicIzvF"));
    btnReverse->setText(QStringLiteral("Издай КТ Известие"));
    btnProtocol->setText(QStringLiteral("Издай протокол"));
    beforeReverse = &LicDatabaseReachable;
}

TfrmPkoAnLicF::TfrmPkoAnLicF(int orderId, QWidget* parent)
    : TfrmInvAnF(lic::LicCashOrderAnnulment(&Datam->IBDatabaselic), orderId, 0, parent) {
    setObjectName(QStringLiteral("TfrmPkoAnLicF"));
    // Cash orders show the person's "Булстат" in place of the "/Егн /" caption.
    RelabelPerson(QStringLiteral("/Егн /"), QStringLiteral("Булстат"));
    beforeReverse = &LicDatabaseReachable;
}

TfrmGetDocLicF::TfrmGetDocLicF(QWidget* parent) : TfrmGetDocF(false, kViddocInvoice, parent) {
    setObjectName(QStringLiteral("TfrmGetDocLicF"));
    setWindowTitle(QStringLiteral("Сторниране на документ"));
    lbTop->setText(lic::revtexts::kPickerTitle);
    SetInvoiceColumns(QStringLiteral("Лице"), false);
    personCaption = QStringLiteral("Лице:");
    // The licence invoice search routes its two actions to the licence annulment window and the
    // credit-note window.
    buildSearch = &lic::BuildLicInvoiceSearch;
    openAnnul = &ShowLicInvoiceAnnul;
    openCreditNote = &ShowLicCreditNote;
}

TfrmGetDocPkoLicF::TfrmGetDocPkoLicF(QWidget* parent) : TfrmGetDocF(true, 0, parent) {
    setObjectName(QStringLiteral("TfrmGetDocPkoLicF"));
    lbTop->setText(lic::revtexts::kPkoPickerTitle);
    // A chosen cash order opens the licence annulment of that order.
    buildSearch = &lic::BuildLicPkoSearch;
    openPkoAnnul = &ShowLicPkoAnnul;
}
