/*
 * Builds a hand-made internal debit/credit document. Confirm checks the two sides (the account in
 * this office, or its partida and party), the date and the balance tests, then appends an Article
 * and updates the running count and total. Post wraps the list in one header with the "I"
 * reference and kind 7 and hands it to PostDocumentInteractive. Only on success does it empty the
 * list and token and reset the header. The read transaction is shared, and checkSide starts it
 * when needed.
 */
#include "ledger/manualentry.h"

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "ledger/partidas.h"
#include "ledger/postingrun.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"

namespace ledger {

// Thrown from Post's number check when the counters give an order id or reference number below 1.
const QString kBadNumbersText = QStringLiteral("Грешка при запис на номера за документа");

// The party found belongs to the previous account, so it is dropped here and looked up again by
// checkSide at the next Confirm.
void EntrySide::setAccount(const AccountInfo& a) {
    account = a;
    partyId = 0;
}

void EntrySide::clear() {
    *this = EntrySide();
}

TManualEntry::TManualEntry(fb::Transaction& read) : read_(read) {
    Reset();
}

// Leaves the list, count, total and token alone; Post calls ClearArticles before this so that a
// whole document is emptied.
void TManualEntry::Reset() {
    dt.clear();
    kt.clear();
    month = sys::today().month();
    number.clear();
    dateText = sys::today().toString(QStringLiteral("dd.MM.yyyy"));
    osn.clear();
    startFromCredit = false;
    amount = 0;
    articleText.clear();
}

// The token goes with the list, so the next list to be posted draws a new identity.
void TManualEntry::ClearArticles() {
    articles_.clear();
    count_ = 0;
    total_ = 0;
    token.reset();
}

// With startFromCredit the debit side is emptied and the credit side kept, and the other way round
// otherwise; the amount goes to zero, so Confirm needs a new one.
void TManualEntry::ContinueArticle() {
    (startFromCredit ? dt : kt).clear();
    amount = 0;
}

// Example: har 0, d 100, k 150, a 60 gives 150-160 = -10 < 0, which is refused. With har 1 the
// same numbers pass, since -10 is not > 0 and d+a = 160 is not negative. A reversal a of -30
// against d 20 gives -10 and the turnover refusal.
QString TManualEntry::DebitBalanceRefusal(int har, double d, double k, double a) {
    const QString noTurnover = QStringLiteral("Нямате толкова дебитен оборот за сторниране");
    if (har == 0 && Round2(k - (d + a)) < 0)
        return QStringLiteral("Нямате авоар по с/ка ДТ! С въведената сума пасивна с/ка излиза на ДТ салдо!");
    if (har == 1 && Round2(k - (d + a)) > 0)
        return QStringLiteral("Нямате авоар по с/ка ДТ! С въведената сума активна с/ка излиза на КТ салдо!");
    if ((har == 0 || har == 1 || har == 2) && Round2(d + a) < 0)
        return noTurnover;
    return QString();
}

// Mirror of the debit test. Example: har 0, d 200, k 50, a 100 gives 100+50-200 = -50 < 0, which
// is refused. With har 1 the -50 passes, and a+k = 150 is not negative.
QString TManualEntry::CreditBalanceRefusal(int har, double d, double k, double a) {
    const QString noTurnover = QStringLiteral("Нямате толкова кредитен оборот за сторниране");
    if (har == 0 && Round2(a + k - d) < 0)
        return QStringLiteral("Нямате авоар по с/ка КТ! С въведената сума пасивна с/ка излиза на ДТ салдо!");
    if (har == 1 && Round2(a + k - d) > 0)
        return QStringLiteral("Нямате авоар по с/ка КТ! С въведената сума Активна с/ка излиза на КТ салдо!");
    if ((har == 0 || har == 1 || har == 2) && Round2(a + k) < 0)
        return noTurnover;
    return QString();
}

// Example: two listed articles of 40 and 25 debiting account 12 give 65 for (12, true); their
// credit accounts are not counted.
double TManualEntry::listedOn(int codeAns, bool debit) const {
    double sum = 0;
    for (const ListedArticle& l : articles_) {
        if ((debit ? l.article.dt.codeAns : l.article.kt.codeAns) == codeAns)
            sum += l.article.value;
    }
    return sum;
}

// Kinds -1 and 0 mean the account keeps no partidas: exactly one Ans row of that code in this
// office is enough. Otherwise the trimmed partida parts must match exactly one Part row, and that
// row's id must have a Party row, whose id becomes partyId.
bool TManualEntry::checkSide(EntrySide& side, bool debit) {
    const QString onr = InstitutionConfig.RRemoteLocationId;
    const int kind = side.account.partId;
    if (kind < -1 || kind > 99)
        return false;  // a kind the ledger does not keep: refused without a word
    if (!read_.isActive())
        read_.start();
    if (kind <= 0) {
        fb::Query q(read_, QStringLiteral("select CODE from Ans where CODE = :code and ONR = :onr"));
        q.bind(QStringLiteral("code"), side.account.code).bind(QStringLiteral("onr"), onr).exec();
        // Counting rows rather than taking the first makes both none and duplicates a refusal.
        int rows = 0;
        while (q.next()) ++rows;
        if (rows != 1) {
            ShowWarning(debit ? QStringLiteral("Няма такава сметка ДТ")
                              : QStringLiteral("Няма такава сметка KТ"));
            return false;
        }
        side.partyId = 0;
        return true;
    }
    fb::Query part(read_,
                   QStringLiteral("select ID from Part where CODEANS = :code and ONR = :onr and PAR = :par "
                                  "and CUSTNUM = :custnum and NUM = :num"));
    part.bind(QStringLiteral("code"), side.account.code)
        .bind(QStringLiteral("onr"), onr)
        .bind(QStringLiteral("par"), side.par.trimmed())
        .bind(QStringLiteral("custnum"), side.custNum.trimmed())
        .bind(QStringLiteral("num"), side.num.trimmed())
        .exec();
    // The id kept is that of the last row read; it is used only when exactly one row came back.
    int rows = 0, partId = 0;
    while (part.next()) {
        ++rows;
        partId = part.value(0).toInt();
    }
    if (rows != 1) {
        ShowWarning(debit ? QStringLiteral("Няма такава партида ДТ")
                          : QStringLiteral("Няма такава партида KТ"));
        return false;
    }
    fb::Query party(read_, QStringLiteral("select PART_ID from Party where PART_ID = :id and CODEANS = :code "
                                          "and ONR = :onr and PAR = :par"));
    party.bind(QStringLiteral("id"), partId)
        .bind(QStringLiteral("code"), side.account.code)
        .bind(QStringLiteral("onr"), onr)
        .bind(QStringLiteral("par"), side.par.trimmed())
        .exec();
    side.partyId = party.next() ? party.value(0).toInt() : 0;
    party.close();
    if (side.partyId == 0) {
        ShowWarning(debit ? QStringLiteral("Няма такава партида DT или е премахната или не е въведена")
                          : QStringLiteral("Няма такава партида KT или е премахната или не е въведена"));
        return false;
    }
    return true;
}

// Carries side.part as it stands, so it must run after Confirm has built the partida descriptions.
ArticleSide TManualEntry::articleSide(const EntrySide& side) const {
    ArticleSide s;
    s.ans = side.account.ans;
    s.sins = side.account.sins;
    s.subAns = side.account.subAns;
    s.codeAns = side.account.code;
    s.part = side.part;
    s.kindPart = side.account.partId;
    s.partyId = side.partyId;
    s.har = side.account.har;
    return s;
}

// Each test shows its own warning and stops the later ones. Order: amount, both sides, date,
// balances, partida presence; only then does the list change.
bool TManualEntry::Confirm() {
    // Rounded to cents first, so an amount of 0.004 counts as none.
    const double value = Round2(amount);
    if (value == 0) {
        ShowWarning(QStringLiteral("Не сте въвели сума по операцията"));
        return false;
    }
    if (!checkSide(dt, true) || !checkSide(kt, false))
        return false;
    const std::optional<QDate> date = ParseDayText(dateText);
    // ParseDayText refuses impossible days; dates before 1 January 2000 are refused as well.
    if (!date || *date < QDate(2000, 1, 1)) {
        ShowWarning(QStringLiteral("Невалидна дата за документа-") + dateText);
        return false;
    }
    // Each account is tested with what the listed articles already move on it on the same
    // side, so that several articles together cannot pass where one of their sum would not.
    const QString dtRefusal = DebitBalanceRefusal(dt.account.har, dt.account.nDebit, dt.account.nKredit,
                                                  Round2(value + listedOn(dt.account.code, true)));
    const QString ktRefusal = CreditBalanceRefusal(kt.account.har, kt.account.nDebit, kt.account.nKredit,
                                                   Round2(value + listedOn(kt.account.code, false)));
    // When both sides fail, the refusal of the side the user started from is shown.
    const QString& first = startFromCredit ? ktRefusal : dtRefusal;
    const QString& second = startFromCredit ? dtRefusal : ktRefusal;
    if (!first.isEmpty() || !second.isEmpty()) {
        ShowWarning(first.isEmpty() ? second : first);
        return false;
    }
    if (dt.account.partId >= 1 && dt.partyId == 0) {
        ShowWarning(
            QStringLiteral("Не намирам счетоводна партида ДТ по въведената операция от Вас! Моля "
                           "проверете въведеното!"));
        return false;
    }
    if (kt.account.partId >= 1 && kt.partyId == 0) {
        ShowWarning(
            QStringLiteral("Не намирам счетоводна партида KТ по въведената операция от Вас! Моля "
                           "проверете въведеното!"));
        return false;
    }
    const QString onr = InstitutionConfig.RRemoteLocationId;
    // Accounts without partidas get an empty description.
    for (EntrySide* s : {&dt, &kt})
        s->part = s->hasPartidas() ? PartidaDescription(onr, s->par, s->custNum, s->num) : QString();

    ListedArticle l;
    // The id is the count after this article is added.
    l.id = ++count_;
    Article& a = l.article;
    a.dt = articleSide(dt);
    a.kt = articleSide(kt);
    a.value = value;
    a.osn = articleText.left(80);
    // Posted as one unit priced at the whole value.
    a.kindOper = 7;
    a.measure = QString();
    a.amount = 1.0;
    a.price = value;
    articles_.push_back(l);
    // The total is re-rounded at each step so that sums of cents stay exact, e.g. 0.1 + 0.2 is
    // kept as 0.30.
    total_ = Round2(total_ + value);
    return true;
}

// An index outside the list is ignored; otherwise the total and the count drop by that article.
void TManualEntry::RemoveArticle(int index) {
    if (index < 0 || index >= int(articles_.size()))
        return;
    total_ = Round2(total_ - articles_[index].article.value);
    articles_.erase(articles_.begin() + index);
    --count_;
}

std::optional<PostedDocument> TManualEntry::Post() {
    std::vector<Article> list;
    double sum = 0;
    for (const ListedArticle& l : articles_) {
        list.push_back(l.article);
        sum += l.article.value;
    }
    DocumentHeader h;
    // An unparseable date falls back to today; the registration date is always today.
    h.dateO = ParseDayText(dateText).value_or(sys::today());
    h.dateR = sys::today();
    h.refLetters = QStringLiteral("I");
    h.refSource = DocumentHeader::RefSource::InternalOrder;
    h.typeO = 7;
    h.invoiceNum = number.left(10);
    h.egn = QStringLiteral("6666666666");
    h.dnom = QStringLiteral("6666666666");
    h.bulstat = QStringLiteral("666666666");
    h.custName = QStringLiteral("Операция ДТ-КТ");
    h.custId = 0;
    // The number and basis are cut to the 10 and 40 characters the header allows; both amounts are
    // the rounded sum of the list.
    h.osn = osn.left(40);
    h.amountItems = Round2(sum);
    h.amountTotal = Round2(sum);
    h.token = token.take();
    PostingDialogue dialogue;
    // Copies are captured so that the success text shows the number and date as they were when
    // posting began.
    const QString numberText = number, date = dateText;
    dialogue.successText = [numberText, date](const PostedDocument& doc, const DocumentHeader&) {
        return QStringLiteral("Осчетоводена е операция %1 за месец %2 [Документ N: %3 ]")
            .arg(QString::number(doc.refNum) + QLatin1Char('/') + date, QString::number(doc.month),
                 numberText);
    };
    const std::optional<PostedDocument> posted = PostDocumentInteractive(
        h, list, month, PostingProfile::ManualEntry(), dialogue, {}, [](Poster&, const PostedDocument& doc) {
            // A counter that gives no usable number must not become a document.
            if (doc.orderId < 1 || doc.refNum < 1)
                throw RuleError(kBadNumbersText);
        });
    // On failure the list, token and header stay as they were, so the user can press again.
    if (!posted)
        return std::nullopt;
    ClearArticles();
    Reset();
    return posted;
}

}  // namespace ledger
