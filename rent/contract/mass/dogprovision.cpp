/*
 * Opens a contract's provision and checks and posts its two internal documents. Open works inside
 * the write-retry helper: it locks or inserts the Provisions row, makes a partida for the tenant
 * on the configured provision account through CreateRentPartida, then stores PARTIDR and sets the
 * contract's flag. TProvisionPosting needs Reset before Refusal or Post. Reset caches the partida,
 * the tenant, the partida's texts, the month and the debit and credit codes chosen by the kind.
 * Refusal fills article_ from these in a read transaction, and Post shows the refusal or hands the
 * header and article to the interactive ledger posting under the document's token.
 */
#include "rent/contract/mass/dogprovision.h"

#include <algorithm>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/base/ulog.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "ledger/postingrun.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"
#include "platform/sys/clock.h"
#include "rent/contract/deed/dogrent.h"
#include "rent/register/rentbase.h"

// Shown when CreateRentPartida gives 0 for the tenant; Open raises it as a RuleError.
const QString kProvision99Partidas = QStringLiteral(
    "Лицето не може да притежава повече от 99 партиди от този вид!Обърнете се към разработчика за "
    "съдействие");
// Open raises this when ViewProv gives no provision account above 0, before its insert or either
// onStep call.
const QString kProvisionNoAccounts = QStringLiteral(
    "Не са настроени сметките за провизиране на вземания! Обърнете се към Администратора на системата");

namespace {

// Post writes this value into the header's EGN, DNOM and BULSTAT. ReadInternalPartidaArticles in
// fixdtktrent.cpp selects articles by the same DNOM.
const QString kInternalMark = QStringLiteral("6666666666");

// Reads a column by its Latin-1 name as a string, untrimmed; callers trim where they need to.
QString text(const fb::Query& q, const char* column) {
    return q.value(QString::fromLatin1(column)).toString();
}

// The provision accounts and the provision partida's kind, as configured now.
struct ProvisionAccounts {
    // ar491 is the provision account. ar671 is debited by an accrual and ar672 credited by a
    // reversal. ar1309 is only copied into a new Provisions row. pr491, pr491Num, bin and binPar
    // describe the new partida.
    int ar491 = 0, pr491 = 0, ar671 = 0, ar672 = 0, ar1309 = 0;
    QString pr491Num, bin, binPar;
};

// Takes only the first row of ViewProv. With no row every code stays 0, so Open refuses with
// kProvisionNoAccounts and Refusal's zero-code checks apply.
ProvisionAccounts readAccounts(fb::Transaction& tr) {
    ProvisionAccounts a;
    fb::Query q(tr, QStringLiteral("Select * from ViewProv"));
    q.exec();
    if (!q.next())
        return a;
    a.ar491 = q.value(QStringLiteral("RAR_491")).toInt();
    a.pr491 = q.value(QStringLiteral("RPR_491")).toInt();
    a.ar671 = q.value(QStringLiteral("RAR_671")).toInt();
    a.ar672 = q.value(QStringLiteral("RAR_672")).toInt();
    a.ar1309 = q.value(QStringLiteral("RAR_1309")).toInt();
    a.pr491Num = text(q, "RPR491_NUM");
    a.bin = text(q, "RAR_BIN");
    a.binPar = text(q, "RAR_BINPAR");
    return a;
}

}  // namespace

// A row whose RDOGRENT_ID is null is treated like no row: the result is none. The turnovers and
// the remainder are taken from the view as given.
std::optional<ProvisionState> ReadProvisionState(fb::Transaction& tr, int contractId) {
    fb::Query q(tr, QStringLiteral("Select * from View_provision_by_dog(:nDogrent_id);"));
    q.bind(QStringLiteral("nDogrent_id"), contractId).exec();
    if (!q.next() || q.value(QStringLiteral("RDOGRENT_ID")).isNull())
        return std::nullopt;
    ProvisionState s;
    s.contractId = q.value(QStringLiteral("RDOGRENT_ID")).toInt();
    s.partidR = q.value(QStringLiteral("RPARTIDR")).toInt();
    s.nDog = text(q, "RN_DOG").trimmed();
    s.dateOk = q.value(QStringLiteral("RDATE_OK")).toDate();
    s.custId = q.value(QStringLiteral("RCUST_ID")).toInt();
    s.egn = text(q, "RCUSTEGN").trimmed();
    s.bulstat = text(q, "RCUSTBULSTAT").trimmed();
    s.custName = text(q, "RCUSTNAME").trimmed();
    s.accrued = q.value(QStringLiteral("RR_KT")).toDouble();
    s.reversed = q.value(QStringLiteral("RR_DT")).toDouble();
    s.remains = q.value(QStringLiteral("RR_SD")).toDouble();
    return s;
}

// ---------------------------------------------------------------- opening

ProvisionOpening TDogProvisionRules::Open(int contractId, int custId) {
    ProvisionOpening result = ProvisionOpening::Existing;
    fb::RunWriteTransaction(write_, [&](int) {
        // Reset on each run of the body, so that a repeated attempt never keeps Created from a run
        // that failed.
        result = ProvisionOpening::Existing;
        // The row is held from here to the commit, so that no other desk gives it a partida too.
        fb::Query row(
            write_, QStringLiteral("Select PartidR from Provisions where dogrent_id=:dogrent_id with lock"));
        row.bind(QStringLiteral("dogrent_id"), contractId).exec();
        const bool hasRow = row.next();
        const int partidR = hasRow ? row.value(0).toInt() : 0;
        row.close();
        // A row with a positive partida is left untouched and Existing stands. A row with PartidR
        // 0 goes on to get its partida without a second insert.
        if (hasRow && partidR > 0)
            return;

        int tenant = custId;
        // A custId of 0 or less makes Open read the tenant from the contract. A missing contract
        // leaves 0, and the Customers lookup below then finds nothing.
        if (tenant <= 0) {
            const std::optional<Dogrent> d = ReadDogrent(write_, contractId);
            tenant = d ? d->custId : 0;
        }
        const ProvisionAccounts acc = readAccounts(write_);
        // Checked before onStep(0) and the insert, so this refusal comes before any write of the
        // attempt.
        if (acc.ar491 <= 0)
            throw RuleError(kProvisionNoAccounts);
        if (onStep)
            onStep(0);
        if (!hasRow) {
            // The key on DOGRENT_ID lets only one desk make the row; the other's whole
            // transaction fails and its repeat finds this desk's provision.
            fb::Query ins(
                write_,
                QStringLiteral("insert into Provisions (DOGRENT_ID, PARTIDR, CODEANS_451, CODEANS_671, "
                               "CODEANS_672, CODEANS_1309, LASTUSER) values (:DOGRENT_ID, 0, "
                               ":CODEANS_451, :CODEANS_671, :CODEANS_672, :CODEANS_1309, :LASTUSER)"));
            ins.bind(QStringLiteral("DOGRENT_ID"), contractId)
                .bind(QStringLiteral("CODEANS_451"), acc.ar491)
                .bind(QStringLiteral("CODEANS_671"), acc.ar671)
                .bind(QStringLiteral("CODEANS_672"), acc.ar672)
                .bind(QStringLiteral("CODEANS_1309"), acc.ar1309)
                .bind(QStringLiteral("LASTUSER"), userName.left(35))
                .exec();
        }

        // The customer's NAME becomes the partida's person name; with no Customers row it stays
        // empty.
        QString name;
        fb::Query cust(write_, QStringLiteral("Select NAME from Customers where Cust_id=:id"));
        cust.bind(QStringLiteral("id"), tenant).exec();
        if (cust.next())
            name = cust.value(0).toString();
        cust.close();

        RentPartidaInput p;
        p.account = acc.ar491;
        p.kind = acc.pr491;
        p.kindNum = acc.pr491Num;
        p.custId = tenant;
        p.custNum = PadNumberLeft(tenant, 6, QStringLiteral("0"));
        p.personName = name;  // no contract text follows the name
        p.bin = acc.bin;
        p.binPar = acc.binPar;
        p.onr = onr;
        const int partida = CreateRentPartida(write_, p);
        // CreateRentPartida gives 0 when it made no partida; this is reported with the 99-partida
        // message.
        if (partida == 0)
            throw RuleError(kProvision99Partidas);
        if (onStep)
            onStep(1);
        // The partida id and HASPROVISION are written in the same transaction as the row and the
        // partida, so they commit or fail together.
        fb::Query upd(write_,
                      QStringLiteral("Update Provisions set PartidR=:PartidR where dogrent_id=:dogrent_Id;"));
        upd.bind(QStringLiteral("PartidR"), partida).bind(QStringLiteral("dogrent_Id"), contractId).exec();
        fb::Query flag(write_, QStringLiteral("UPdate Dogrent set hasProvision=1 where id=:id;"));
        flag.bind(QStringLiteral("id"), contractId).exec();
        // Set only after every write of this attempt has run.
        result = ProvisionOpening::Created;
    });
    return result;
}

void OpenDogProvision(int contractId, int custId) {
    // Uses the data module's write transaction with the current user and office. The outcome of
    // Open is dropped; only a refusal or a database failure reaches the user.
    TDogProvisionRules rules(Datam->trWrite);
    rules.userName = CurUserName;
    rules.onr = InstitutionConfig.RRemoteLocationId;
    try {
        rules.Open(contractId, custId);
    } catch (const RuleError& e) {
        ShowWarning(e.message());
    } catch (const fb::Error& e) {
        WriteLog(QStringLiteral("Error Updating taxes ") + e.message());
        // Rethrown after the log line, so the caller still sees the database failure. A RuleError
        // above ends here as a warning only.
        throw;
    }
}

// ---------------------------------------------------------------- the two documents

QString ProvisionCaption(ProvisionKind kind) {
    return kind == ProvisionKind::Accrual ? QStringLiteral("Разход за провизиране")
                                          : QStringLiteral("Сторниране на провизии");
}

TProvisionPosting::TProvisionPosting(ProvisionKind kind, int contractId)
    : kind_(kind), contractId_(contractId) {}

void TProvisionPosting::Reset(fb::Transaction& tr) {
    // The token is cleared first, so the document on the screen gets a new identity. Each cached
    // value falls back to 0 or empty when its row is missing; with no Provisions row, PartY is
    // then looked up with id 0.
    token_.reset();
    partidR_ = 0;
    custId_ = 0;
    {
        fb::Query q(tr, QStringLiteral("Select * from provisions where dogrent_id=:dogrent_id;"));
        q.bind(QStringLiteral("dogrent_id"), contractId_).exec();
        if (q.next())
            partidR_ = q.value(QStringLiteral("PARTIDR")).toInt();
    }
    {
        fb::Query q(tr, QStringLiteral("Select * from dogrent where id=:id;"));
        q.bind(QStringLiteral("id"), contractId_).exec();
        if (q.next())
            custId_ = q.value(QStringLiteral("CUST_ID")).toInt();
    }
    par_.clear();
    custNum_.clear();
    num_.clear();
    {
        fb::Query q(tr, QStringLiteral("Select * from PartY where part_id=:id;"));
        q.bind(QStringLiteral("id"), partidR_).exec();
        if (q.next()) {
            par_ = text(q, "PAR");
            custNum_ = text(q, "CUSTNUM");
            num_ = text(q, "NUM");
        }
    }
    // The month is today's at the time of Reset, not the document date's. Post passes it as the
    // posting month.
    month_ = sys::today().month();
    article_ = ledger::Article();
    const ProvisionAccounts acc = readAccounts(tr);
    // An accrual debits ar671 and credits ar491. A reversal debits ar491 and credits ar672. The
    // provision account is therefore the credit side of an accrual and the debit side of a
    // reversal.
    debitCode_ = kind_ == ProvisionKind::Accrual ? acc.ar671 : acc.ar491;
    creditCode_ = kind_ == ProvisionKind::Accrual ? acc.ar491 : acc.ar672;
}

void TProvisionPosting::readSide(fb::Transaction& tr, int code, bool carriesPartida,
                                 ledger::ArticleSide& out) {
    // The side starts empty with only its code. ans, sins, subAns, har and the partida kind are
    // filled only when Ans has a row for the code.
    out = ledger::ArticleSide();
    out.codeAns = code;
    fb::Query q(tr, QStringLiteral("Select * from Ans Where code=:pCode;"));
    q.bind(QStringLiteral("pCode"), code).exec();
    if (q.next()) {
        out.ans = text(q, "ANS");
        out.sins = text(q, "SINS");
        out.subAns = text(q, "SUBANS");
        out.har = q.value(QStringLiteral("HAR")).toInt();
        out.kindPart = q.value(QStringLiteral("PARTID")).toInt();
    }
    // Only the provision side names the partida; the partida code of the other stays empty.
    out.part = carriesPartida ? par_ : QString();
}

std::optional<QString> TProvisionPosting::testSide(fb::Transaction& tr, bool debit,
                                                   ledger::ArticleSide& side) {
    const QString onr = InstitutionConfig.RRemoteLocationId;
    // The kind of partida picks the check. For 0 or -1 the account must exist exactly once for the
    // office. For 1 to 99 the provision partida is checked in Part and Party. Any other kind gives
    // an empty refusal, which Post shows as no warning.
    const int kind = side.kindPart;
    if (kind == 0 || kind == -1) {
        fb::Query q(tr, QStringLiteral("Select code from Ans Where code=:code and Onr=:onr"));
        q.bind(QStringLiteral("code"), side.codeAns).bind(QStringLiteral("onr"), onr).exec();
        int rows = 0;
        while (q.next()) ++rows;
        // Both a missing account and a duplicated one refuse.
        if (rows != 1) {
            if (!debit)
                return QStringLiteral("Няма такава сметка KТ");
            return kind_ == ProvisionKind::Accrual ? QStringLiteral("Няма такава сметка ДТ")
                                                   : QStringLiteral("Няма такава сметка ДТ ");
        }
        side.partyId = 0;
        return std::nullopt;
    }
    if (kind < 1 || kind > 99)
        return QString();
    {
        fb::Query q(tr, QStringLiteral("Select Id from Part Where id=:id"));
        q.bind(QStringLiteral("id"), partidR_).exec();
        int rows = 0;
        while (q.next()) ++rows;
        // The provision partida (partidR_) is checked here whichever side is tested, not a partida
        // of the side's own.
        if (rows != 1)
            return debit ? QStringLiteral("Няма такава партида ДТ")
                         : QStringLiteral("Няма такава партида KТ");
    }
    fb::Query q(tr, QStringLiteral("Select Part_Id from Party where Part_id=:Part_id and\n"
                                   "CodeAns=:codeAns and Onr=:Onr and Par=:Par;"));
    q.bind(QStringLiteral("Part_id"), partidR_)
        .bind(QStringLiteral("codeAns"), side.codeAns)
        .bind(QStringLiteral("Onr"), onr)
        .bind(QStringLiteral("Par"), side.part)
        .exec();
    if (!q.next()) {
        if (!debit)
            return QStringLiteral("Няма такава партида KT или е премахната или не е въведена");
        // Kept only for the debit side. Post shows these four lookup values one by one after the
        // warning.
        debitPartidaDetails = {QStringLiteral("fdt_part_id=") + QString::number(partidR_),
                               QStringLiteral("fdtcodeans=") + QString::number(side.codeAns),
                               QStringLiteral("onr=") + onr, QStringLiteral("par=") + side.part};
        return QStringLiteral("Няма такава партида DT или е премахната или не е въведена");
    }
    side.partyId = q.value(0).toInt();
    return std::nullopt;
}

std::optional<QString> TProvisionPosting::Refusal(fb::Transaction& tr, const ProvisionEntry& e) {
    // The checks run in this order: debit side, credit side, then the entry's fields, then the
    // zero codes. The first refusal ends them.
    debitPartidaDetails.clear();
    ledger::Article& a = article_;
    a = ledger::Article();
    const bool accrual = kind_ == ProvisionKind::Accrual;
    // In an accrual the credit side, the provision account, carries the partida text. In a
    // reversal the debit side carries it.
    readSide(tr, creditCode_, accrual, a.kt);
    readSide(tr, debitCode_, !accrual, a.dt);
    if (auto r = testSide(tr, true, a.dt))
        return r;
    if (auto r = testSide(tr, false, a.kt))
        return r;
    const QString onr = InstitutionConfig.RRemoteLocationId;
    for (ledger::ArticleSide* s : {&a.dt, &a.kt}) {
        if (s->kindPart >= 1 && s->kindPart <= 99) {
            // For example, with office "01", par "P", custNum "000042" and num "3" the text
            // becomes "01;P;000042;3". Sides without a partida kind get an empty text.
            s->part =
                onr + QLatin1Char(';') + s->part + QLatin1Char(';') + custNum_ + QLatin1Char(';') + num_;
        } else {
            s->part.clear();
        }
    }
    if (e.number.trimmed().isEmpty())
        return QStringLiteral("Не е въведен номер на документ");
    if (e.date > sys::today())
        return QStringLiteral("Датата на документа не може да е бъдеща");
    // Zero and every negative amount are refused here, as are amounts below 0.001.
    if (e.amount < 0.001)
        return QStringLiteral("Не се разрешават отрицателни суми или суми по-малки от 0.001 лв.");
    if (debitCode_ == 0)
        return QStringLiteral("Не сте избрали сметка ДТ за сделката");
    if (creditCode_ == 0)
        return QStringLiteral("Не сте избрали сметка KТ за сделката");
    // The debit's partida kind is clamped at 0 (-1 gives 0); the credit's column is always 0.
    a.dt.kindPartColumn = std::max(a.dt.kindPart, 0);
    a.kt.kindPartColumn = 0;
    a.value = Round2(e.amount);
    a.osn = e.osn;
    a.kindOper = accrual ? 11 : 12;
    // Quantity 1 at a price equal to the rounded value, so quantity times price gives the value.
    a.amount = 1.0;
    a.price = a.value;
    return std::nullopt;
}

std::optional<ledger::PostedDocument> TProvisionPosting::Post(const ProvisionEntry& e) {
    // The checks' reads know whether an earlier press of the same document may have written it.
    const ledger::PressScope press(token_.value());
    std::optional<QString> refusal;
    const bool read = ledger::RunBeforePosting([&] {
        // The checks read in a read-committed transaction of their own, which is abandoned and
        // never committed.
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        tr.start();
        refusal = Refusal(tr, e);
        tr.abandon();
        return true;
    });
    if (!read)
        return std::nullopt;
    if (refusal) {
        // An empty refusal gives no warning, but any debit partida details are still shown.
        if (!refusal->isEmpty())
            ShowWarning(*refusal);
        for (const QString& line : debitPartidaDetails) AppMessageBox(line);
        return std::nullopt;
    }
    const bool accrual = kind_ == ProvisionKind::Accrual;
    ledger::DocumentHeader h;
    h.dateO = e.date;
    h.dateR = sys::today();
    h.typeO = accrual ? 11 : 12;
    h.articleId = h.typeO;
    h.invoiceNum = e.number;
    h.egn = h.dnom = h.bulstat = kInternalMark;
    h.custName = accrual ? QStringLiteral("Вътрешна операция.Разходи за провизии")
                         : QStringLiteral("Вътрешна операция.Сторнирани провизии.");
    h.custId = custId_;
    h.osn = e.osn.trimmed();
    h.amountItems = h.amountTotal = article_.value;
    h.regType = 1;
    h.regId = contractId_;
    h.pkoNum = QString();
    // The screen's identity travels with the header into the posting.
    h.token = token_.take();

    ledger::PostingDialogue dialogue;
    dialogue.confirmText = QStringLiteral("Потвърдете осчетоводяването!");
    dialogue.withErrorText = true;
    const std::optional<ledger::PostedDocument> doc = ledger::PostDocumentInteractive(
        h, {article_}, month_, ledger::PostingProfile::ContractDocument(), dialogue);
    if (!doc)
        return doc;
    // Cleared only after a posted document; when the posting gives none, this line is not reached.
    token_.reset();
    ShowWarning(QStringLiteral("Осчетоводена е операция %1 за месец %2 [документ N: %3 ]")
                    .arg(QString::number(doc->refNum) + QLatin1Char('/') +
                             e.date.toString(QStringLiteral("dd.MM.yyyy")),
                         QString::number(doc->month), e.number));
    return doc;
}
