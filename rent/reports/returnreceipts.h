#pragma once
// Return receipts: the post's delivery-notice form drawn once per row of the calling window, with
// the tenant as the addressee and the institution as the sender the notice returns to. Three
// printouts differ in where the fields land: the closes' (TfrmRazpiskaF), the financial-state
// report's with the outgoing number and two marks, two to a page (TfrmRazpiskaSprF), and the
// preventive control's (TfrmRazpiskaPrevF).

#include <QString>
#include <memory>
#include <vector>

#include "rent/reports/rentletters.h"

namespace report {
class PagePrintout;
}

namespace rentmail {

enum class ReceiptForm {
    Close,    // TfrmRazpiskaF: the closes' rows, person in Cust_Id, one to a page
    Report,   // TfrmRazpiskaSprF: the report's rows, person in Cust_Id, two to a page
    Prevent,  // TfrmRazpiskaPrevF: the preventive control's contracts, person in rCust_Id
};

// The addressee of one receipt; empty for a row without a person.
struct TReceiptPerson {
    QString name, settlement, street, address;
};

// "Изх.N: " + the text, empty when the text is blank.
QString OutgoingNumberText(const QString& entered);

// The person of every row (Cust_By_Id of the row's person column) in one read.
std::vector<TReceiptPerson> ReadReceiptPersons(ReceiptForm form, const TRows& rows);

// One receipt per person, in order, over the form's picture.
std::unique_ptr<report::PagePrintout> ReceiptsPrintout(ReceiptForm form, std::vector<TReceiptPerson> persons,
                                                       const QString& outgoing = QString());

// The printouts over the caller's rows, shown in the print preview.
void ShowRazpiskaF(const TRows& rows);
void ShowRazpiskaSprF(const TRows& rows, const QString& outgoing);
void ShowRazpiskaPrevF(const TRows& rows);

}  // namespace rentmail
