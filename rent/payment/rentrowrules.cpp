/*
 * Holds the rules of composing one row of a rent payment. LoadRentRowContract reads the contract's
 * accounts, partidas, flags and balances. ApplySubject fills the row's starting fields for the
 * chosen subject and keeps in target_ the account, partida, partida text and VAT-due flag the row
 * will credit. Accept checks what the cashier entered against target_ and the contract, and when
 * all passes it writes the row into the global Ttemp, so ApplySubject must run before Accept. The
 * tax-pick functions serve the obligation dialogs, which report through TRentTaxPick.
 */
#include "rent/payment/rentrowrules.h"

#include <cmath>

#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

namespace {

// A null column reads as 0 here, as 0 in NumberOf and as an empty string in TextOf.
int IntOf(const fb::Query& q, const char* column) {
    const fb::Value v = q.value(QString::fromLatin1(column));
    return v.isNull() ? 0 : v.toInt();
}

double NumberOf(const fb::Query& q, const char* column) {
    const fb::Value v = q.value(QString::fromLatin1(column));
    return v.isNull() ? 0 : v.toDouble();
}

QString TextOf(const fb::Query& q, const char* column) {
    const fb::Value v = q.value(QString::fromLatin1(column));
    return v.isNull() ? QString() : v.toString();
}

const QString kNoAccounts =
    QStringLiteral("Не откривам валидни счетоводни сметки за отразяване на плащането по договора");
const QString kNoTrashAuto = QStringLiteral(
    "Не сте параметризирали автоматично начисляване на такса смет! Първо направете настройка на тези "
    "параметри.");

// Interest gets no text; Accept skips the question for it.
QString VatQuestion(RentRowSubject subject) {
    switch (subject) {
        case RentRowSubject::Rent:
            return QStringLiteral(
                "Маркирали сте начисляване на ДДС по договор за който е указано, че не се дължи ДДС по него. "
                "Да "
                "начисля ли ДДС по плащането");
        case RentRowSubject::Obligation:
            return QStringLiteral(
                "Маркирали сте начисляване на ДДС по финансово задължение за което е указано, че не се дължи "
                "ДДС "
                "по него. Да начисля ли ДДС по плащането");
        case RentRowSubject::ObligationInterest:
            return QStringLiteral(
                "Маркирали сте начисляване на ДДС върху лихви по  финансово задължение за които е указано, "
                "че не "
                "се дължи ДДС по тях. Да начисля ли ДДС по плащането");
        case RentRowSubject::Trash:
            return QStringLiteral(
                "Маркирали сте начисляване на ДДС върху плащания по \"Такса смет\" за които е указано, че не "
                "се "
                "дължи ДДС по тях. Да начисля ли ДДС по плащането");
        case RentRowSubject::RentInterest:
            break;
    }
    return QString();
}

}  // namespace

QStringList RentRowSubjectTexts() {
    // ApplySubject indexes this list by int(subject); an index outside it yields an empty string
    // through QStringList::value.
    return {QStringLiteral("Плащане по договор"), QStringLiteral("Плащане на лихви по договор"),
            QStringLiteral("Плащане на допълнителни финансови задължения"),
            QStringLiteral("Плащане на лихви по допълнителни задължения"),
            QStringLiteral("Плащане на \"Такса смет\"")};
}

TRentRowContract LoadRentRowContract(fb::Transaction& tr, int contractId) {
    // Any open work is committed and a new transaction started, so both reads see what is
    // committed now; the transaction is left active.
    tr.commitIfActive();
    tr.start();
    TRentRowContract c;
    {
        // The accounts, partidas, their texts, the flags and the two balances come from the
        // ViewDogRentAcc procedure; with no row, the fields keep their defaults.
        fb::Query q(tr, QStringLiteral("Select * from ViewDogRentAcc(:nId);"));
        q.bind(QStringLiteral("nId"), contractId);
        q.exec();
        if (q.next()) {
            c.codeAnsR = IntOf(q, "RCODEANSR");
            c.codeAnsL = IntOf(q, "RCODEANSL");
            c.partidR = IntOf(q, "RPARTIDR");
            c.partidL = IntOf(q, "RPARTIDL");
            c.partR = TextOf(q, "RPR_INTERNALACC");
            c.partL = TextOf(q, "RPL_INTERNALACC");
            c.isRej = IntOf(q, "RISREJ");
            c.isOlix = IntOf(q, "RISOLIX");
            c.rSd = NumberOf(q, "RR_SD");
            c.lSd = NumberOf(q, "RL_SD");
            c.vatDue = IntOf(q, "RISDDS");
        }
    }
    // The contract row itself gives its VAT flag and the rent amount offered as the price.
    fb::Query q(tr, QStringLiteral("Select * from Dogrent where  id=:id;"));
    q.bind(QStringLiteral("id"), contractId);
    q.exec();
    if (q.next()) {
        c.isDds = IntOf(q, "ISDDS");
        c.rent = NumberOf(q, "RENT");
    }
    return c;
}

double RentTrashFee(double base) {
    // Example: a base of 500.00 at 3 per mille gives 1.50.
    return Round2(base * InstitutionConfig.RTrashAutoPromil / 1000);
}

TRentRowFields TRentRowRules::ApplySubject(RentRowSubject subject, const TRentRowAsk& ask,
                                           const QDate& today) {
    TRentRowFields f;
    // The subject's text is the default; the cases below may replace it.
    f.text = RentRowSubjectTexts().value(int(subject));
    f.showInterest = subject == RentRowSubject::RentInterest;
    switch (subject) {
        case RentRowSubject::Rent:
            target_ = {contract_.codeAnsR, contract_.partidR, contract_.partR, contract_.vatDue};
            f.text = QStringLiteral("Плащане по договор за %1 м./%2 г.").arg(today.month()).arg(today.year());
            f.price = contract_.rent;
            // The tick follows the contract's ISDDS, while the VAT-due flag in target_ comes from
            // the procedure's RISDDS.
            f.vatTicked = contract_.isDds == 1;
            break;
        case RentRowSubject::RentInterest:
            // No VAT question is asked of interest, so its flag is never read.
            target_ = {contract_.codeAnsL, contract_.partidL, contract_.partL, 0};
            break;
        case RentRowSubject::Obligation:
        case RentRowSubject::ObligationInterest: {
            // When obligations are not allowed, the account, partida and text are cleared, leaving
            // Accept to refuse the row; the row text stays the subject's.
            if (contract_.isRej != 1) {
                ShowInfo(QStringLiteral("По този договор не сте разрешили допълнителни финансови отношения"));
                target_.codeAns = 0;
                target_.partyId = 0;
                target_.part.clear();
                break;
            }
            TRentTaxPick pick;
            // Obligation and its interest differ only in the picker called; both fill the same
            // pick.
            const auto& picker = subject == RentRowSubject::Obligation ? ask.pickTax : ask.pickTaxInterest;
            picker(contractId_, pick);
            f.text = pick.basis;
            f.price = pick.amount;
            // The row credits whatever the picker returned; a zero account or partida makes Accept
            // refuse.
            target_ = {pick.codeAns, pick.partyId, pick.part, pick.vatDue};
            break;
        }
        case RentRowSubject::Trash: {
            // The fee credits only the configured account; a row without a computed fee keeps
            // no account at all, so it can never credit what an earlier subject chose.
            target_ = {0, 0, QString(), InstitutionConfig.RHasTrashDDS};
            if (InstitutionConfig.RHasTrashAuto == 0) {
                ShowWarning(kNoTrashAuto);
                break;
            }
            double base = 0;
            ask.askTrashBase(base);
            // A base under 0.01 leaves no account and the subject's default text, so Accept
            // refuses the row.
            if (base < 0.01)
                break;
            f.price = RentTrashFee(base);
            f.text = QStringLiteral("Платена такса смет");
            target_.codeAns = InstitutionConfig.RCodeAnsTrashAcc;
            break;
        }
    }
    return f;
}

// The checks run in this order; the first failure shows its warning and returns false, leaving
// Ttemp and vatFlag untouched.
bool TRentRowRules::Accept(const TRentRowInput& in, int& vatFlag) const {
    if (in.text.trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("Не сте въвели счетоводен текст - основание"));
        return false;
    }
    if (in.quantity < 1) {
        ShowWarning(QStringLiteral("Невъведено количество на стоката или услугата"));
        return false;
    }
    if (in.price < 0.01) {
        ShowWarning(QStringLiteral("Това, което продавате няма единична цена!"));
        return false;
    }
    if (in.subject == RentRowSubject::Trash && InstitutionConfig.RHasTrashAuto == 0) {
        ShowWarning(kNoTrashAuto);
        return false;
    }
    const bool vat = in.vatEnabled && in.vatChecked;
    // When VAT is ticked on a target that owes none, the cashier must confirm, and a No ends the
    // acceptance; interest is never asked.
    if (vat && in.subject != RentRowSubject::RentInterest && target_.vatDue == 0 &&
        !ConfirmDlg(VatQuestion(in.subject)))
        return false;

    switch (in.subject) {
        case RentRowSubject::Rent:
            if (target_.codeAns == 0 || target_.partyId == 0) {
                ShowWarning(kNoAccounts);
                return false;
            }
            break;
        case RentRowSubject::RentInterest:
            if (contract_.isOlix != 1) {
                ShowWarning(QStringLiteral(
                    "За този договор е указано, че не се олихвява при наличие на финансови задължения"));
                return false;
            }
            if (target_.codeAns == 0 || target_.partyId == 0) {
                ShowWarning(
                    QStringLiteral("Не откривам валидни счетоводни сметки за плащане на лихви по договора"));
                return false;
            }
            // Owed interest is a negative balance, so zero or above means nothing is due.
            if (contract_.lSd >= 0) {
                ShowWarning(QStringLiteral("Няма начислени лихви за плащане към момента"));
                return false;
            }
            // Amounts are compared as rounded absolute values: with a balance of -12.50, 12.50
            // passes and 12.51 is refused.
            if (Round2(std::fabs(in.price)) > Round2(std::fabs(contract_.lSd))) {
                ShowWarning(
                    QStringLiteral("Въвеждате по голяма сума от дължимите лихви по договора! Въвели сте %1 а "
                                   "начислените лихви са %2")
                        .arg(FormatSum(in.price), FormatSum(std::fabs(contract_.lSd))));
                return false;
            }
            break;
        case RentRowSubject::Obligation:
        case RentRowSubject::ObligationInterest:
            if (contract_.isRej != 1) {
                ShowWarning(QStringLiteral(
                    "За този договор е указано, че не се отчитат допълнителни финансови задължения"));
                return false;
            }
            if (target_.codeAns == 0 || target_.partyId == 0) {
                ShowWarning(
                    QStringLiteral("Не откривам валидни счетоводни сметки за допълнителни финансови "
                                   "задължения по договора"));
                return false;
            }
            break;
        case RentRowSubject::Trash:
            // The fee has no partida; only its account must be there.
            if (target_.codeAns == 0) {
                ShowWarning(kNoAccounts);
                return false;
            }
            break;
    }

    QString unit = in.unit.trimmed();
    // An empty unit becomes Бр, and any unit is cut to four characters below.
    if (unit.isEmpty())
        unit = QStringLiteral("Бр");
    // The row is written into the global Ttemp although the method is const; only target_ and the
    // input feed it.
    InitTemp();
    const double price = Round2(in.price);
    // Article 1, the same value as kRentSubject.
    Ttemp.Article_id = 1;
    Ttemp.KindPart = 0;
    Ttemp.ItemId = 0;
    Ttemp.CodeAns = target_.codeAns;
    Ttemp.PartyId = target_.partyId;
    Ttemp.PartText = target_.part;
    Ttemp.Unit = unit.left(4);
    Ttemp.RowText = in.text.trimmed();
    Ttemp.Price = price;
    Ttemp.Quantity = in.quantity;
    // Value and VAT base are both the rounded price times quantity: 10.50 × 3 gives 31.50.
    Ttemp.Value = Round2(price * in.quantity);
    if (vat) {
        Ttemp.DdsRate = InstitutionConfig.RDDSRATE;
        Ttemp.DdsBase = Round2(price * in.quantity);
        Ttemp.HasDds = 1;
    } else {
        Ttemp.DdsRate = 0;
        Ttemp.DdsBase = 0;
        Ttemp.HasDds = 0;
    }
    vatFlag = vat ? 1 : 0;
    return true;
}

bool RentTaxPickEnabled(RentTaxPicker picker, std::optional<double> balance) {
    // Without a balance neither picker is enabled; with one, the obligation picker always is, and
    // the interest picker only for a negative, owed balance.
    if (!balance)
        return false;
    return picker == RentTaxPicker::Obligation || *balance < 0;
}

bool AcceptRentTaxPick(RentTaxPicker picker, const TRentTaxPick& pick, double balance) {
    // The checks run in order and stop at the first warning.
    if (pick.amount < 0.01) {
        ShowWarning(QStringLiteral("Въведете сума за плащане"));
        return false;
    }
    if (pick.basis.trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("Въведете основание за плащане"));
        return false;
    }
    if (pick.codeAns == 0 || pick.partyId == 0) {
        ShowWarning(
            QStringLiteral("Изберете вида на финансовото отношение за плащане като кликнете върху "
                           "него(в най-горната таблица на формата)"));
        return false;
    }
    // Only interest is bounded by the balance; each side is rounded before their absolute values
    // are compared.
    if (picker == RentTaxPicker::Interest && std::fabs(Round2(pick.amount)) > std::fabs(Round2(balance))) {
        ShowWarning(
            QStringLiteral("Въведената сума за лихви за плащане надхвърля размера на начислените лихви"));
        return false;
    }
    return true;
}
