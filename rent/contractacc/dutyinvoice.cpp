/*
 * Reads a rent contract and its partidas for display, computes a duty's amounts, and posts the
 * invoice for a duty or for interest. PostDutyInvoice turns the user's input into one InvoiceAhead
 * row plus a readHolder callback that picks the rent or the interest side of the contract.
 * PostInvoiceAhead runs the posting under the press token, and PostInvoiceAheadUnscoped checks
 * amounts, dates and the open month, then rereads the holder, its accounts and partida in a short
 * read-committed transaction. It fills the global TCust, builds one article per row plus a VAT
 * article, and hands off to PostDocumentInteractive. In that transaction the numbering callback
 * rechecks the holder and assigns the invoice number before the InvPro callback writes the invoice
 * row.
 */
#include "rent/contractacc/dutyinvoice.h"

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/data/globalrecords.h"
#include "foundation/data/numbering.h"
#include "ledger/postingrun.h"
#include "platform/fb/query.h"
#include "platform/sys/clock.h"

namespace contractacc {

namespace {

// A null column becomes an empty string, so callers can trim and concatenate without testing for
// null.
QString Text(const fb::Value& v) {
    return v.isNull() ? QString() : v.toString();
}
// A null column becomes 0, which callers read as "none", for example a missing partida or Party
// row.
int Int(const fb::Value& v) {
    return v.isNull() ? 0 : v.toInt();
}
QString ShortDate(QDate d) {
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// An account as the posting needs it.
struct Account {
    // Stays false when Ans has no row for the code. The code is still set, so the side checks and
    // the dt.code/kt.code tests see the code that was asked for.
    bool found = false;
    int code = 0;
    QString ans, sins, subAns, onr;
    // kindPart comes from the PARTID column: 0 or -1 means an account kept without partidas, and 1
    // to 99 one kept by partida.
    int har = 0, kindPart = 0;
};

Account ReadAccount(fb::Transaction& tr, int code) {
    Account a;
    a.code = code;
    fb::Query q(tr, QStringLiteral("Select * from Ans Where code=:pCode;"));
    q.bind(QStringLiteral("pCode"), code).exec();
    if (q.next()) {
        a.found = true;
        a.ans = Text(q.value(QStringLiteral("ANS")));
        a.sins = Text(q.value(QStringLiteral("SINS")));
        a.subAns = Text(q.value(QStringLiteral("SUBANS")));
        a.onr = Text(q.value(QStringLiteral("ONR")));
        a.har = Int(q.value(QStringLiteral("HAR")));
        a.kindPart = Int(q.value(QStringLiteral("PARTID")));
    }
    return a;
}

// Copies only the account's columns; the caller sets kindPart, partyId and part for the article.
ledger::ArticleSide Side(const Account& a) {
    ledger::ArticleSide s;
    s.codeAns = a.code;
    s.ans = a.ans;
    s.sins = a.sins;
    s.subAns = a.subAns;
    s.har = a.har;
    return s;
}

// The Party row of a partida on an account, office and partida code; 0 when there is none.
int FindParty(fb::Transaction& tr, int partida, int codeAns, const QString& par) {
    // The Onr must be this institution's RRemoteLocationId, so a partida booked under another
    // location is not found.
    fb::Query q(tr, QStringLiteral("Select Part_Id from Party where Part_id=:Part_id and\n"
                                   "CodeAns=:codeAns and Onr=:Onr and Par=:Par;"));
    q.bind(QStringLiteral("Part_id"), partida)
        .bind(QStringLiteral("codeAns"), codeAns)
        .bind(QStringLiteral("Onr"), InstitutionConfig.RRemoteLocationId)
        .bind(QStringLiteral("Par"), par)
        .exec();
    return q.next() ? Int(q.value(0)) : 0;
}

// Counts by stepping through every row; CheckSide needs exactly one row, so zero or duplicate rows
// both refuse.
int CountRows(fb::Transaction& tr, const QString& sql,
              std::initializer_list<std::pair<QString, fb::Value>> p) {
    fb::Query q(tr, sql);
    for (const auto& [name, value] : p) q.bind(name, value);
    q.exec();
    int n = 0;
    while (q.next()) ++n;
    return n;
}

// The tests of one side's account and partida; the refusal text, or nothing when it may post.
// A kind of partida above 99 fails without a text (`silent`).
struct SideCheck {
    bool ok = false;
    int partyId = 0;
};

// Three cases: for kindPart 0 or -1 the account must appear exactly once in Ans for this location,
// and partyId stays 0. For 1 to 99 the partida must exist in Part and have a Party row on this
// account and par. Any other kind fails.
SideCheck CheckSide(fb::Transaction& tr, const Account& a, int partida, const QString& par, bool debit) {
    SideCheck r;
    if (a.kindPart == 0 || a.kindPart == -1) {
        if (CountRows(tr, QStringLiteral("Select code from Ans Where code=:code and Onr=:onr"),
                      {{QStringLiteral("code"), a.code},
                       {QStringLiteral("onr"), InstitutionConfig.RRemoteLocationId}}) != 1) {
            ShowWarning(debit ? QStringLiteral("Няма такава сметка ДТ")
                              : QStringLiteral("Няма такава сметка KТ"));
            return r;
        }
        r.ok = true;
        return r;
    }
    // A kind such as 100 or -2 returns ok=false with no message, so the caller simply stops.
    if (a.kindPart < 1 || a.kindPart > 99)
        return r;
    if (CountRows(tr, QStringLiteral("Select Id from Part Where id=:id"),
                  {{QStringLiteral("id"), partida}}) != 1) {
        ShowWarning(debit ? QStringLiteral("Няма такава партида ДТ")
                          : QStringLiteral("Няма такава партида KТ"));
        return r;
    }
    // The credit side is checked with an empty par, so its Party row must have a blank Par.
    r.partyId = FindParty(tr, partida, a.code, par);
    if (r.partyId == 0) {
        if (debit) {
            ShowWarning(QStringLiteral("Няма такава партида DT или е премахната или не е въведена"));
            // The debit's lookup values are shown one per message box.
            AppMessageBox(QStringLiteral("fdt_part_id=") + QString::number(partida));
            AppMessageBox(QStringLiteral("fdtcodeans=") + QString::number(a.code));
            AppMessageBox(QStringLiteral("onr=") + InstitutionConfig.RRemoteLocationId);
            AppMessageBox(QStringLiteral("par=") + par);
        } else {
            ShowWarning(QStringLiteral("Няма такава партида KT или е премахната или не е въведена"));
        }
        return r;
    }
    r.ok = true;
    return r;
}

}  // namespace

// Yields found=false both when the view returns no row and when it returns a row whose RID is
// null.
DutyContract ReadDutyContract(fb::Transaction& tr, int contractId) {
    DutyContract c;
    fb::Query q(tr, QStringLiteral("Select * from ViewDogRent_by_id(:nId);"));
    q.bind(QStringLiteral("nId"), contractId).exec();
    if (!q.next() || q.value(QStringLiteral("RID")).isNull())
        return c;
    auto v = [&q](const char* name) { return q.value(QString::fromLatin1(name)); };
    c.found = true;
    c.id = Int(v("RID"));
    c.nDog = Text(v("RN_DOG"));
    // A null date becomes an invalid QDate, which DutyContractPanel tests before showing or adding
    // its row.
    c.dateOk = v("RDATE_OK").isNull() ? QDate() : v("RDATE_OK").toDate();
    c.dateZak = v("RDATE_ZAK").isNull() ? QDate() : v("RDATE_ZAK").toDate();
    c.codeNaem = Int(v("RCODENAEM"));
    c.vidName = Text(v("RVIDNAME"));
    c.custName = Text(v("RCUSTNAME"));
    c.custBulstat = Text(v("RCUSTBULSTAT"));
    c.custEgn = Text(v("RCUSTEGN"));
    c.isDds = Int(v("RISDDS"));
    c.isOlix = Int(v("RISOLIX"));
    c.isValid = Int(v("RISVALID"));
    c.custId = Int(v("RCUST_ID"));
    c.partidR = Int(v("RPARTIDR"));
    c.partidL = Int(v("RPARTIDL"));
    c.codeAnsR = Int(v("RCODEANSR"));
    c.codeAnsL = Int(v("RCODEANSL"));
    c.codeGR = Int(v("RCODE_GR"));
    c.codeGL = Int(v("RCODE_GL"));
    return c;
}

PartidaYear ReadPartidaYear(fb::Transaction& tr, int partida) {
    PartidaYear y;
    // Only the first row returned for the partida is read; found stays false when there is none.
    fb::Query q(tr, QStringLiteral("Select * from PartY where part_id=:id;"));
    q.bind(QStringLiteral("id"), partida).exec();
    if (!q.next())
        return y;
    y.found = true;
    y.par = Text(q.value(QStringLiteral("PAR")));
    y.custNum = Text(q.value(QStringLiteral("CUSTNUM")));
    y.num = Text(q.value(QStringLiteral("NUM")));
    y.debit = q.value(QStringLiteral("NDEBIT")).toDouble();
    y.credit = q.value(QStringLiteral("NKREDIT")).toDouble();
    y.saldo = q.value(QStringLiteral("NSALDO")).toDouble();
    return y;
}

// An unknown contract gives one caption row with an empty value. The termination row appears only
// for a valid closing date, and the partida rows only when partidR is not 0.
std::vector<std::pair<QString, QString>> DutyContractPanel(fb::Transaction& tr, const DutyContract& c) {
    std::vector<std::pair<QString, QString>> rows;
    if (!c.found) {
        rows.emplace_back(QStringLiteral("Договор, разрешително,..."), QString());
        return rows;
    }
    // Only a flag of exactly 1 shows "ДА"; 0 or any other value shows "НЕ".
    auto yesNo = [](int flag) { return flag == 1 ? QStringLiteral("ДА") : QStringLiteral("НЕ"); };
    rows.emplace_back(QStringLiteral("Документ(Дог.,Разреш. ...) N:"), c.nDog);
    rows.emplace_back(QStringLiteral("От дата:"), c.dateOk.isValid() ? ShortDate(c.dateOk) : QString());
    rows.emplace_back(QStringLiteral("Вид:"), c.vidName);
    rows.emplace_back(QStringLiteral("Наемател,ползвател,...:"),
                      QStringLiteral("%1, Булстат: %2, Егн(Дан.N:) %3")
                          .arg(c.custName.trimmed(), c.custBulstat.trimmed(), c.custEgn.trimmed()));
    if (c.dateZak.isValid())
        rows.emplace_back(QStringLiteral("Прекратен на:"), ShortDate(c.dateZak));
    rows.emplace_back(QStringLiteral("Начисляване на ДДС:"), yesNo(c.isDds));
    rows.emplace_back(QStringLiteral("Олихвяване(неустойки):"), yesNo(c.isOlix));
    if (c.partidR != 0) {
        // The state is read for partidL even when it is 0, which then shows the
        // missing-interest-account text.
        auto state = [&tr](int partida, const QString& missing) {
            const PartidaYear y = ReadPartidaYear(tr, partida);
            if (!y.found)
                return missing;
            return QStringLiteral("Дължими: %1,Платени %2, Остатък: %3 ")
                .arg(FormatSum(y.debit), FormatSum(y.credit), FormatSum(y.saldo));
        };
        rows.emplace_back(
            QStringLiteral("Фин.състояние на док:"),
            state(
                c.partidR,
                QStringLiteral("Липсва сметка по документа! грешката е фатална за работа с този документ!")));
        rows.emplace_back(QStringLiteral("Лихви(неустойки) по док:"),
                          state(c.partidL, QStringLiteral("Липсва лихвена сметка по документа")));
    }
    return rows;
}

// Corrects the caller's quantity and price in place: a negative quantity becomes 1 and a negative
// price becomes 0. For example, quantity 2, price 10 with VAT at rate 20 gives value 20, base 20,
// VAT 20*20/100 = 4 and total 24. Without VAT, base, rate and VAT keep their defaults and the
// total equals the value.
DutyAmounts ComputeDuty(double& quantity, double& price, bool chargeVat, double rate) {
    if (quantity < 0)
        quantity = 1;
    if (price < 0)
        price = 0;
    DutyAmounts a;
    a.value = Round2(quantity * price);
    a.sum = a.value;
    if (chargeVat) {
        a.base = a.value;
        a.rate = rate;
        a.vat = Round2(a.base * rate / 100);
    }
    a.total = Round2(a.sum + a.vat);
    return a;
}

QString RentVatSettingsPath() {
    return QStringLiteral(
        "\"Системни\"->\"Номенклатури,настройки...\"->\"Общи изисквания за регистър наеми\"");
}

std::optional<DutyInvoicePosted> PostDutyInvoice(const DutyInvoiceInput& in) {
    // Local copies take ComputeDuty's corrections into the row without changing `in`.
    double quantity = in.quantity, price = in.price;
    const DutyAmounts amounts = ComputeDuty(quantity, price, in.chargeVat, InstitutionConfig.RDDSRATE);
    InvoiceAhead a;
    a.interest = in.kind == DutyKind::Interest;
    a.refLetter = QStringLiteral("N");
    TFeeRow row;
    row.id = 1;
    row.name = in.osn;
    row.amount = quantity;
    row.price = price;
    row.value = amounts.value;
    // A row without a VAT base carries rate 0 even if a rate was passed.
    row.ddsRate = amounts.base == 0 ? 0 : amounts.rate;
    row.ddsBase = amounts.base;
    a.rows.push_back(row);
    a.totals = {.items = amounts.sum,
                .base = amounts.base,
                .rate = amounts.rate,
                .vat = amounts.vat,
                .total = amounts.total};
    a.dateText = in.dateText;
    a.notes = in.notes;
    a.applyOsn = in.applyOsn;
    a.month = in.month;
    a.token = in.token;
    a.regType = 1;
    a.regId = in.contractId;
    a.articleId = 1;
    a.osn = in.osn.trimmed();
    // The VAT article's basis is capped at 80 characters.
    a.vatOsn = (QStringLiteral("Начислен ДДС по ") + in.osn).left(80);
    a.invProOsn = in.osn.trimmed();
    const bool interest = a.interest;
    const int contractId = in.contractId;
    // Captures the id and side by value because it runs later, in the read transaction and again
    // in the poster's. Interest takes partidL, codeAnsL and codeGL, rent the R counterparts. The
    // holder is treated as a contract, so obligation and vidTax keep their defaults.
    a.readHolder = [contractId, interest](fb::Transaction& tr) {
        const DutyContract c = ReadDutyContract(tr, contractId);
        InvoiceHolder h;
        h.found = c.found;
        h.partida = interest ? c.partidL : c.partidR;
        h.dtCode = interest ? c.codeAnsL : c.codeAnsR;
        h.ktCode = interest ? c.codeGL : c.codeGR;
        h.custId = c.custId;
        h.isDds = c.isDds;
        h.linkId = c.id;
        h.nDog = c.nDog;
        h.dateOk = c.dateOk;
        h.codeNaem = c.codeNaem;
        return h;
    };
    return PostInvoiceAhead(a);
}

namespace {

std::optional<DutyInvoicePosted> PostInvoiceAheadUnscoped(const InvoiceAhead& in);

}  // namespace

// The press token ties every attempt of one on-screen invoice to a single run.
std::optional<DutyInvoicePosted> PostInvoiceAhead(const InvoiceAhead& in) {
    // Every refusal of the press before the posting knows whether an earlier press of the same
    // invoice may have written it.
    return ledger::RunPressFor<DutyInvoicePosted>(in.token, [&] { return PostInvoiceAheadUnscoped(in); });
}

namespace {

std::optional<DutyInvoicePosted> PostInvoiceAheadUnscoped(const InvoiceAhead& in) {
    const QDate today = sys::today();
    const bool interest = in.interest;
    const TFeeTotals& amounts = in.totals;

    // Checks run cheapest first: sign, then a zero after rounding (e.g. 0.004), the date's form,
    // the year 2000 floor, the bounds of WorkYear, and last the month of today, not of the invoice
    // date.
    if (amounts.items < 0) {
        ShowWarning(QStringLiteral("Не се разрешават отрицателни суми!"));
        return std::nullopt;
    }
    if (Round2(amounts.items) == 0) {
        ShowWarning(QStringLiteral("Въведете размера на задължението!"));
        return std::nullopt;
    }
    if (!IsDateText(in.dateText)) {
        ShowWarning(QStringLiteral("Датата на документа не е валидна"));
        return std::nullopt;
    }
    const QDate invDate = QDate::fromString(in.dateText, QStringLiteral("dd.MM.yyyy"));
    if (!invDate.isValid() || invDate < QDate(2000, 1, 1)) {
        ShowWarning(QStringLiteral("Невалидна дата на документа-") + in.dateText);
        return std::nullopt;
    }
    if (invDate < QDate(WorkYear, 1, 1)) {
        ShowWarning(QStringLiteral("Датите на документите не могат да предхождат датата ") +
                    ShortDate(QDate(WorkYear, 1, 1)));
        return std::nullopt;
    }
    if (invDate > QDate(WorkYear, 12, 31)) {
        ShowWarning(QStringLiteral("Датите на документите не могат да следват датата ") +
                    ShortDate(QDate(WorkYear, 12, 31)));
        return std::nullopt;
    }
    if (!Datam->IsMonthOpen(today.month(), WorkYear)) {
        ShowWarning(ledger::kClosedMonthText);
        return std::nullopt;
    }

    // The holder, its accounts and partida are read afresh: the window may have stood open.
    fb::Transaction read(Datam->db, fb::Isolation::ReadCommittedNoWait);
    read.start();
    const InvoiceHolder holder = in.readHolder(read);
    const int partida = holder.found ? holder.partida : 0;
    // A partida below 1 covers both a holder that was not found and a holder without a partida on
    // the chosen side.
    if (partida < 1) {
        ShowWarning(interest ? QStringLiteral("Липсва партида за сметката лихви(неустойки) по наема")
                             : QStringLiteral("Липсва партида за сметката по наема"));
        return std::nullopt;
    }
    const Account kt = ReadAccount(read, holder.ktCode);
    const Account dt = ReadAccount(read, holder.dtCode);
    const PartidaYear year = ReadPartidaYear(read, partida);
    // The debit is checked against PartY's par, which is empty when PartY has no row for the
    // partida.
    const SideCheck dtCheck = CheckSide(read, dt, partida, year.par, true);
    if (!dtCheck.ok)
        return std::nullopt;
    const SideCheck ktCheck = CheckSide(read, kt, partida, QString(), false);
    if (!ktCheck.ok)
        return std::nullopt;
    const bool dtParts = dt.kindPart >= 1 && dt.kindPart <= 99;
    const bool ktParts = kt.kindPart >= 1 && kt.kindPart <= 99;
    const QString onr = InstitutionConfig.RRemoteLocationId;
    // The debit part reads "onr;par;custNum;num" and the credit part "onr;;;", each only for an
    // account kept by partida; otherwise the part is empty.
    const QString dtPart = dtParts ? onr + QLatin1Char(';') + year.par + QLatin1Char(';') + year.custNum +
                                         QLatin1Char(';') + year.num
                                   : QString();
    const QString ktPart = ktParts ? onr + QStringLiteral(";;;") : QString();
    // The future-date test comes after the account checks, so an account refusal is reported
    // first.
    if (invDate > today) {
        ShowWarning(QStringLiteral("Датата на документа не може да е бъдеща"));
        return std::nullopt;
    }

    // TCust is global: it is filled here and read later by the header and by the InvPro insert, so
    // this must run before both.
    FillIOFromInstitution();
    ClearCust();
    {
        fb::Query q(read, QStringLiteral("Select * from Cust_By_Id(:pCust_id);"));
        q.bind(QStringLiteral("pCust_id"), holder.custId).exec();
        if (!q.next()) {
            ShowWarning(QStringLiteral("Лицето е премахнато от регистър клиенти"));
            return std::nullopt;
        }
        auto t = [&q](const char* name) { return Text(q.value(QString::fromLatin1(name))); };
        TCust.RNAME = t("RNAME").trimmed();
        // A non-null RVIDNAMEINI is appended to the name after two spaces.
        if (!q.value(QStringLiteral("RVIDNAMEINI")).isNull())
            TCust.RNAME += QStringLiteral("  ") + t("RVIDNAMEINI").trimmed();
        TCust.RNASMENAME = t("RNASMENAME");
        TCust.RAddr = t("RADDR");
        TCust.RMOL = t("RMOL");
        TCust.REGN = t("REGN");
        TCust.RBULSTAT = t("RBULSTAT");
        TCust.Rcust_Id = Int(q.value(QStringLiteral("RCUST_ID")));
        TCust.RVATN = t("RVATN");
        TCust.Receiver = {};
    }
    read.commit();
    // These test the holder's codes as read, so a contract without a debit or credit account code
    // is refused here.
    if (dt.code < 1) {
        ShowWarning(QStringLiteral("Не сте избрали сметка ДТ за сделката"));
        return std::nullopt;
    }
    if (kt.code < 1) {
        ShowWarning(QStringLiteral("Не сте избрали сметка KТ за сделката"));
        return std::nullopt;
    }

    // A base of 0 forces both rate and VAT to 0 whatever the input totals carried, which also
    // makes the document non-taxable.
    const double items = Round2(amounts.items);
    const double base = Round2(amounts.base);
    const double rate = base == 0 ? 0 : Round2(amounts.rate);
    const double vat = base == 0 ? 0 : Round2(amounts.vat);
    const double total = Round2(amounts.total);
    const bool taxable = vat > 0;
    // The VAT accounts are tested before the question, so a refused posting asks nothing.
    const int vatDt = InstitutionConfig.rDDSinMendAnsCode, vatKt = InstitutionConfig.rddsKTMendansCode;
    if (taxable && (vatDt < 1 || vatKt < 1)) {
        ShowWarning(QStringLiteral("За облагаеми сделки не сте настроили ДДС сметките в ") +
                    RentVatSettingsPath() + QStringLiteral("\nПрекратявам осчетоводяването!"));
        return std::nullopt;
    }
    if (taxable && vatDt == vatKt) {
        ShowWarning(QStringLiteral(
                        "За облагаеми сделки не сте настроили коректно(сметките са еднакви) ДДС сметки в ") +
                    RentVatSettingsPath() + QStringLiteral("\nПрекратявам осчетоводяването!"));
        return std::nullopt;
    }
    // A non-taxable document must say why no VAT is charged.
    if (!taxable && in.applyOsn.trimmed().isEmpty()) {
        ShowWarning(
            QStringLiteral("За необлагаеми сделки задължително посочете основание за неначисляване на ДДС"));
        return std::nullopt;
    }

    // One article per row, rows of 0.00 (the first part of a long text) included.
    std::vector<ledger::Article> articles;
    // textOnly is set only when the row's value is exactly 0.
    for (const TFeeRow& r : in.rows) {
        ledger::Article main;
        main.dt = Side(dt);
        main.dt.kindPart = dtParts ? dt.kindPart : 0;
        main.dt.partyId = dtCheck.partyId;
        main.dt.part = dtPart;
        main.kt = Side(kt);
        main.kt.kindPart = ktParts ? kt.kindPart : 0;
        main.kt.partyId = ktCheck.partyId;
        main.kt.part = ktPart;
        main.kt.kindPartColumn = 0;
        main.value = Round2(r.value);
        main.osn = r.name;
        main.kindOper = 5;
        main.measure = r.measure;
        main.amount = r.amount;
        main.price = Round2(r.price);
        main.ddsRate = r.ddsRate;
        main.ddsBase = r.ddsBase;
        main.textOnly = r.value == 0;
        articles.push_back(main);
    }
    // The VAT accounts are read in their own short transaction. One article of quantity 1 at price
    // equal to the VAT moves the VAT from vatDt to vatKt.
    if (taxable) {
        fb::Transaction vatRead(Datam->db, fb::Isolation::ReadCommittedNoWait);
        vatRead.start();
        ledger::Article v;
        v.dt = Side(ReadAccount(vatRead, vatDt));
        v.kt = Side(ReadAccount(vatRead, vatKt));
        vatRead.commit();
        v.value = vat;
        v.osn = in.vatOsn;
        v.kindOper = 5;
        v.measure = QStringLiteral("Бр.");
        v.amount = 1.0;
        v.price = vat;
        v.ddsRate = 0.0;
        v.ddsBase = 0.0;
        articles.push_back(v);
    }

    ledger::DocumentHeader h;
    h.dateO = invDate;
    h.dateR = Datam->ServerDate();
    // Interest documents always carry "L"; others take refLetter, which PostDutyInvoice sets to
    // "N".
    h.refLetters = interest ? QStringLiteral("L") : in.refLetter;
    h.typeO = 5;
    h.egn = TCust.REGN;
    h.dnom = TCust.REGN;
    // The customer name is cut to 40 characters for the header.
    h.custName = TCust.RNAME.left(40);
    h.bulstat = TCust.RBULSTAT;
    h.custId = TCust.Rcust_Id;
    h.osn = in.osn;
    h.amountItems = items;
    h.amountDds = vat;
    h.amountTotal = total;
    h.taxRate = 0;
    h.ddsRate = rate;
    h.kliId = 0;
    h.kindPaiment = 4;
    h.articleId = in.articleId;
    h.regType = in.regType;
    h.regId = in.regId;
    h.pkoNum = QStringLiteral("");
    h.vatn = TCust.RVATN;
    h.notes = in.notes.trimmed();
    h.applyOsn = in.applyOsn.trimmed();
    h.bankId = TBanks.Id;
    h.amountDdsBase = base;
    h.viddocId = 20;
    h.token = in.token;

    ledger::PostingProfile profile = ledger::PostingProfile::ContractDocument();
    profile.testMonthOpen = true;
    ledger::PostingDialogue dialogue;
    dialogue.failureText.clear();
    dialogue.withErrorText = true;
    dialogue.refusalsAlone = true;
    // The operation shows as "refNum/dd.MM.yyyy" from the posted reference number and the invoice
    // date.
    dialogue.successText = [invDate](const ledger::PostedDocument& d, const ledger::DocumentHeader& hdr) {
        return QStringLiteral("Осчетоводена е операция %1 за месец %2 [документ N: %3 ]")
            .arg(QString::number(d.refNum) + QLatin1Char('/') + ShortDate(invDate))
            .arg(d.month)
            .arg(hdr.invoiceNum);
    };
    const int dtCode = dt.code;
    const QString dtPar = year.par;
    const bool osnOfInvoice = in.osnOfInvoice;
    QString invoiceNumber;  // of the attempt being posted
    // Runs inside the poster's transaction. It refuses when the holder now points to another
    // partida or the debit Party row is gone. It then writes the invoice number into the header
    // and into invoiceNumber, which invPro reads by reference, so it must run before invPro in the
    // same attempt.
    auto numbering = [&](ledger::Poster& poster, ledger::DocumentHeader& hdr) {
        // Another desk may have removed the partida or moved the holder since the checks.
        fb::Transaction& tr = poster.transaction();
        const InvoiceHolder now = in.readHolder(tr);
        if (!now.found || now.partida != partida || (dtParts && FindParty(tr, partida, dtCode, dtPar) == 0))
            throw RuleError(QStringLiteral("Няма такава партида DT или е премахната или не е въведена"));
        const qint64 n = poster.numbers().invoiceNumber();
        // The numbering's own message, then the window's.
        if (n <= 0)
            throw RuleError(
                QStringList{kBadInvoiceNumberText, QStringLiteral("Номера на фактурата не е валиден!")});
        const QString number = FormatDocumentNumber(n, InstitutionConfig.rInvFormChar.trimmed());
        // The number must keep at least 10 characters once blanks are trimmed.
        if (number.trimmed().size() < 10)
            throw RuleError(QStringLiteral("Номера на фактурата не е валиден!"));
        hdr.invoiceNum = number;
        // The header's basis is replaced by the invoice number and the invoice date.
        if (osnOfInvoice)
            hdr.osn = QStringLiteral("Дължима сума по док.N:%1/%2").arg(number.trimmed(), ShortDate(invDate));
        invoiceNumber = number;
    };
    // The legal basis is cut to 40 characters and the notes to 80 for the InvPro row.
    const QString applyOsn = in.applyOsn.left(40);
    const QString docOsn = in.notes.left(80);
    // Writes the InvPro row in the poster's transaction with the number numbering assigned;
    // d.orderId links it to the posted order.
    auto invPro = [&](ledger::Poster& poster, const ledger::PostedDocument& d) {
        fb::Query& ins = poster.transaction().prepared(QStringLiteral(
            "insert into InvPro (ID, NY, NM, ORDER_ID_M, MASTERDEAL, INVNUM, INVDATE, DNOM, EGN, BULSTAT, "
            "CUSTNAME, CUST_ID, AMAUNT_ITEMS, AMAUNT_DDS, AMAUNT_TOTAL, DDSRATE, AMOUNT_DDS_BASE, VIDDOCID, "
            "DANTYPE, OSN, DOGRENT_ID, N_DOG, DATE_OK, CODENAEM, ONR, DATE_R, ISVALID, ISSENT, KINDPAYMENT, "
            "ISPAID, BANK_ID, NOMEND, VATN, APPLYOSN, CREATEBYHAND, ISLIXINV, DOCOSN, ISFREETAX, VIDTAX) "
            "values (gen_id(GEN_INVPRO_ID, 1), :NY, :NM, :ORDER_ID_M, :MASTERDEAL, :INVNUM, :INVDATE, :DNOM, "
            ":EGN, :BULSTAT, :CUSTNAME, :CUST_ID, :ITEMS, :DDS, :TOTAL, :DDSRATE, :BASE, 20, '01', :OSN, "
            ":DOGRENT_ID, :N_DOG, :DATE_OK, :CODENAEM, :ONR, :DATE_R, 1, 0, 0, 0, 0, 0, :VATN, :APPLYOSN, 1, "
            ":ISLIXINV, :DOCOSN, :ISFREETAX, :VIDTAX)"));
        // The VAT columns follow what the document posted, whatever the holder's flag says; the base
        // is the taxable rows' base, not the sum of all rows.
        const bool contract = !holder.obligation;
        // NY and NM come from today, while INVDATE and DATE_R come from the invoice date.
        ins.bind(QStringLiteral("NY"), today.year())
            .bind(QStringLiteral("NM"), today.month())
            .bind(QStringLiteral("ORDER_ID_M"), d.orderId)
            .bind(QStringLiteral("MASTERDEAL"), holder.isDds == 1 ? 1 : 0)
            .bind(QStringLiteral("INVNUM"), invoiceNumber)
            .bind(QStringLiteral("INVDATE"), invDate)
            .bind(QStringLiteral("DNOM"), TCust.REGN.trimmed())
            .bind(QStringLiteral("EGN"), TCust.REGN.trimmed())
            .bind(QStringLiteral("BULSTAT"), TCust.RBULSTAT.trimmed())
            .bind(QStringLiteral("CUSTNAME"), TCust.RNAME.trimmed())
            .bind(QStringLiteral("CUST_ID"), holder.custId)
            .bind(QStringLiteral("ITEMS"), items)
            .bind(QStringLiteral("DDS"), taxable ? vat : 0.0)
            .bind(QStringLiteral("TOTAL"), taxable ? total : items)
            .bind(QStringLiteral("DDSRATE"), taxable ? rate : 0.0)
            .bind(QStringLiteral("BASE"), taxable ? base : 0.0)
            .bind(QStringLiteral("OSN"), in.invProOsn)
            .bind(QStringLiteral("DOGRENT_ID"), holder.linkId)
            .bind(QStringLiteral("N_DOG"), contract ? fb::Value(holder.nDog.trimmed()) : fb::Value())
            .bind(QStringLiteral("DATE_OK"), contract ? fb::Value::date(holder.dateOk) : fb::Value())
            .bind(QStringLiteral("CODENAEM"), contract ? fb::Value(holder.codeNaem) : fb::Value())
            .bind(QStringLiteral("ONR"), onr)
            .bind(QStringLiteral("DATE_R"), invDate)
            .bind(QStringLiteral("VATN"), TCust.RVATN.trimmed())
            .bind(QStringLiteral("APPLYOSN"), applyOsn)
            .bind(QStringLiteral("ISLIXINV"), interest ? 1 : 0)
            .bind(QStringLiteral("DOCOSN"), docOsn)
            .bind(QStringLiteral("ISFREETAX"), holder.obligation ? 1 : 0)
            .bind(QStringLiteral("VIDTAX"), holder.obligation ? holder.vidTax : 0)
            .exec();
    };
    // A month of 0 or below means the current month.
    const int month = in.month > 0 ? in.month : today.month();
    const std::optional<ledger::PostedDocument> posted =
        ledger::PostDocumentInteractive(h, articles, month, profile, dialogue, numbering, invPro);
    if (!posted)
        return std::nullopt;
    // Returns the posted document with the header's invoice number and whether VAT was charged.
    return DutyInvoicePosted{*posted, h.invoiceNum, taxable};
}

}  // namespace

}  // namespace contractacc
