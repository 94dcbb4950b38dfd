#pragma once
// What the main menu's items do where they decide something before opening a module
// (settings tests, choices among the penalty models, starting the administration
// program). No windows here; the main window only calls these.

#include <QString>

// Licence-fee payments: needs accounts for licence fees; connects the licences database.
void RunLicPaymentItem();
// Reversal of a licence-fee invoice: needs both licence-fee accounts.
void RunLicInvoiceStornoItem();
// The licence-fee account settings, single or per kind of document.
void RunLicSettingsItem();
// The transfer from the licences program, only where licences are configured.
void RunLicTransferItem();
// Certification of monthly rent invoices, only in the model with VAT in the monthly close.
void RunRentInvProSearchItem();
// Creation of monthly rent invoices after the choice of kinds.
void RunRentInvoiceCreationItem();
// The register of monthly rent invoices after the choice of kinds.
void RunInvProRegisterItem();
// Payment of fines in the configured model.
void RunPenaltyItem();
// The year end, after the data module's reading transaction is committed.
void RunYearEndItem();
// Starts the administration program from the program folder and waits for it.
void RunAdministratorItem();
// Opens the desktop's calculator; a warning when none is installed.
void RunCalculatorItem();

// Reads "RemotePenalty.ini" into Tremote_penalty; missing keys read as empty or 0.
void LoadRemotePenaltySettings(const QString& path);
// The administration program in the program folder ("Kelmit", or "Kelmit.exe", any
// letter case); empty when there is none.
QString AdministrationProgramPath();
