/*
 * Opens the contract search for certifying monthly invoices and handles the chosen contract.
 * Choosing a contract first checks its rent account and lists any errors. An unblocked contract
 * that passes the check goes on to certification. A blocked contract gets a warning built from its
 * block date and basis.
 */
#include "rent/invoice/frmfindrentinvprof.h"

#include <optional>

#include "foundation/base/messages.h"
#include "foundation/shell/modules.h"
#include "foundation/viewers/textviewer.h"
#include "platform/ui/uiservice.h"
#include "rent/register/rentacc.h"

void ShowRentInvProSearchWindow() {
    TfrmFindRentInvProF f;
    ui::execDialog(f);
}

// An invalid date leaves the date part empty, so a basis of "X" alone gives " с основание: X". The
// information hint is always appended on a new line.
QString RentInvProBlockedText(const QDate& blockDate, const QString* basis) {
    QString text = blockDate.isValid()
                       ? QStringLiteral("Блокиран на ") + blockDate.toString(QStringLiteral("dd.MM.yyyy"))
                       : QString();
    if (basis)
        text = QStringLiteral("%1 с основание: %2").arg(text, basis->trimmed());
    return text + QStringLiteral("\r\n") +
           QStringLiteral(
               "Можете да получите информация за договора, като натиснете бутончето със символ за "
               "информация в долния край на формата");
}

TfrmFindRentInvProF::TfrmFindRentInvProF(QWidget* parent)
    : TRentContractSearchF(
          {QSize(900, 560), QStringLiteral("Критерии за търсене"), QStringLiteral("Договор N:"), false, 240},
          parent) {
    AgainClick();
}

void TfrmFindRentInvProF::ChooseClick() {
    const TRentPayRow row = CurrentContract();
    // An id of 0 leaves without a check or any message.
    if (row.id == 0)
        return;
    QStringList errors;
    const bool ok = CheckDogRentAcc(row.id, errors);
    if (!ok)
        ShowTextViewer(errors, QStringLiteral("Регистрирани грешки за осъществяване на плащане"), true,
                       false);
    // The errors are shown whatever the block state. Certification opens only for an unblocked
    // contract whose check passed.
    if (!row.blocked) {
        if (ok)
            modules::ShowRentInvProCertification(row.id);
        return;
    }
    QDate date;
    std::optional<QString> basis;
    TRentPaySearchRules rules(trRead);
    // An absent basis goes on as a null pointer, so the warning carries only the date part.
    rules.ReadBlock(row.id, date, basis);
    ShowWarning(RentInvProBlockedText(date, basis ? &*basis : nullptr));
}
