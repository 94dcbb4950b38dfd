/*
 * Builds the rent reversal windows on the desk's generic reversal windows and opens each one
 * modally through ui::execDialog. The three annulment windows differ from their base only in the
 * TReversalFamily handed to TfrmInvAnF, plus a few captions. The two search windows add the rent
 * searches, the refusal of an empty search, and callbacks that open the chosen document. Those
 * callbacks call through the modules' entry points, so the search windows reach the annulment
 * windows only through what InstallRentReversalModules has put there.
 */
#include "rent/reversal/frmrentreversal.h"

#include <QLabel>
#include <QPushButton>

#include "foundation/shell/modules.h"
#include "platform/ui/uiservice.h"
#include "rent/reversal/rentreversal.h"

namespace {

// An empty string stands for no refusal; when none of the criteria is filled, the search is
// refused with kNoCriterion.
QString NoCriterionRefusal(const TDocSearchCriteria& c) {
    return HasSearchCriterion(c) ? QString() : rentreversaltexts::kNoCriterion;
}

}  // namespace

void ShowRentDocReversal() {
    TfrmGetDocRentF f;
    ui::execDialog(f);
}

void ShowRentPkoReversal() {
    TfrmGetDocPkoRentF f;
    ui::execDialog(f);
}

void ShowRentInvoiceAnnul(int invoiceId, int kind) {
    TfrmInvAnRentF f(invoiceId, kind);
    ui::execDialog(f);
}

void ShowRentCreditNote(int invoiceId, int kind) {
    TfrmInvIzvRentF f(invoiceId, kind);
    ui::execDialog(f);
}

void ShowRentPkoAnnul(int orderId) {
    TfrmPkoAnRentF f(orderId);
    ui::execDialog(f);
}

TfrmInvAnRentF::TfrmInvAnRentF(int invoiceId, int kind, QWidget* parent)
    : TfrmInvAnF(RentInvoiceAnnulment(), invoiceId, kind, parent) {
    setObjectName(QStringLiteral("TfrmInvAnRentF"));
}

TfrmInvIzvRentF::TfrmInvIzvRentF(int invoiceId, int kind, QWidget* parent)
    : TfrmInvAnF(RentCreditNote(), invoiceId, kind, parent) {
    setObjectName(QStringLiteral("TfrmInvIzvRentF"));
    btnReverse->setText(QStringLiteral("Издай КТ Известие"));
    btnProtocol->setText(QStringLiteral("Издай протокол"));
}

TfrmPkoAnRentF::TfrmPkoAnRentF(int orderId, QWidget* parent)
    : TfrmInvAnF(RentCashOrderAnnulment(), orderId, 0, parent) {
    setObjectName(QStringLiteral("TfrmPkoAnRentF"));
    // The tenant's number is the one of the population register; a company shows its Bulstat.
    RelabelPerson(QStringLiteral("N: от НДР"), QStringLiteral("Булстат"));
}

// The cash-order search below passes true and 0 here instead of false and kViddocInvoice.
TfrmGetDocRentF::TfrmGetDocRentF(QWidget* parent) : TfrmGetDocF(false, kViddocInvoice, parent) {
    setObjectName(QStringLiteral("TfrmGetDocRentF"));
    setWindowTitle(QStringLiteral("Сторниране на документ"));
    lbTop->setText(QStringLiteral("Сторниране на документи по договорни отношения"));
    SetInvoiceColumns(QStringLiteral("Наемател"), false);
    // The choice is the button; a double click only points to it.
    btnChoose->setText(QStringLiteral("Анулирай"));
    doubleClickText = rentreversaltexts::kUseButtons;
    searchRefusal = &NoCriterionRefusal;
    personCaption = QStringLiteral("Наемател:");
    buildSearch = &BuildRentInvoiceSearch;
    // These go through modules:: rather than calling ShowRentInvoiceAnnul directly, so the choice
    // opens whatever is installed behind the entry point.
    openAnnul = [](int id, int kind) { modules::ShowRentInvoiceAnnul(id, kind); };
    openCreditNote = [](int id, int kind) { modules::ShowRentCreditNote(id, kind); };
}

TfrmGetDocPkoRentF::TfrmGetDocPkoRentF(QWidget* parent) : TfrmGetDocF(true, 0, parent) {
    setObjectName(QStringLiteral("TfrmGetDocPkoRentF"));
    lbTop->setText(QStringLiteral("ПКО по Наемни отношения"));
    searchRefusal = &NoCriterionRefusal;
    buildSearch = &BuildRentPkoSearch;
    openPkoAnnul = [](int orderId) { modules::ShowRentPkoAnnul(orderId); };
}
