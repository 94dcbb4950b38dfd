#include "ledger/postingtoken.h"

#include <QRandomGenerator>

#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/twophase.h"

namespace ledger {

QString NewPostingToken() {
    QString text;
    for (int i = 0; i < 4; ++i)
        text += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    return text;
}

namespace {

bool TokenStored(fb::Transaction& tr, const QString& token) {
    fb::Query q(tr, QStringLiteral("select 1 from POSTING_TOKEN where TOKEN = :token"));
    q.bind(QStringLiteral("token"), token).exec();
    return q.next();
}

}  // namespace

std::optional<StoredDocument> FindPostedByToken(fb::Transaction& tr, const QString& token) {
    if (token.isEmpty())
        return std::nullopt;
    // Asked before every posting: prepared once.
    fb::Query& q =
        tr.prepared(QStringLiteral("select n.ORDER_ID, n.REF_NUM, n.REF, n.NM, n.INVOICE_NUM, n.PKO_NUM "
                                   "from POSTING_TOKEN t join NORDERS n on n.ORDER_ID = t.ORDER_ID "
                                   "where t.TOKEN = :token"));
    q.bind(QStringLiteral("token"), token).exec();
    if (!q.next())
        return std::nullopt;
    StoredDocument s;
    s.doc.orderId = q.value(0).toInt();
    s.doc.refNum = q.value(1).toInt();
    s.doc.ref = q.value(2).toString().trimmed();
    s.doc.month = q.value(3).toInt();
    s.doc.foundByToken = true;
    s.invoiceNum = q.value(4).toString();
    s.pkoNum = q.value(5).toString();
    q.close();
    return s;
}

bool ClaimRunToken(fb::Transaction& tr, const QString& token) {
    if (token.isEmpty())
        return true;
    if (TokenStored(tr, token))
        return false;
    fb::Query q(tr, QStringLiteral("insert into POSTING_TOKEN (TOKEN) values (:token)"));
    q.bind(QStringLiteral("token"), token).exec();
    return true;
}

void TakeStoredNumbers(const StoredDocument& stored, DocumentHeader& header) {
    header.invoiceNum = stored.invoiceNum;
    if (!stored.pkoNum.isNull())
        header.pkoNum = stored.pkoNum;
}

namespace {

PostingOutcome LookUpOnce(fb::Database& db, const QString& token, int waitSeconds,
                          std::optional<StoredDocument>* found) {
    {
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        tr.setLockTimeout(waitSeconds);
        for (int round = 0; round < 2; ++round) {
            fb::TransactionGuard guard(tr);
            if (TokenStored(tr, token)) {
                if (found)
                    *found = FindPostedByToken(tr, token);
                return PostingOutcome::Written;
            }
            // A committed token was not there; one that the lost attachment's transaction still
            // holds is not seen by a read, but a key of the same value waits for that
            // transaction to end: a unique key then means it was committed, and a key that
            // goes in means it was rolled back. The probe itself is always rolled back.
            try {
                fb::Query probe(tr, QStringLiteral("insert into POSTING_TOKEN (TOKEN) values (:token)"));
                probe.bind(QStringLiteral("token"), token).exec();
                return PostingOutcome::NotWritten;
            } catch (const fb::Error& e) {
                if (!e.isUniqueViolation())
                    throw;
            }
        }
    }
    return PostingOutcome::Unknown;
}

}  // namespace

PostingOutcome LookUpPostingOutcome(fb::Database& db, const QString& token, int waitSeconds,
                                    std::optional<StoredDocument>* found) {
    bool limboRecovered = false;
    for (;;) {
        try {
            return LookUpOnce(db, token, waitSeconds, found);
        } catch (const fb::Error& e) {
            // The lost attachment's commit over several databases stopped between its phases:
            // decided now from the journal, then read again.
            if (!e.isInLimbo() || limboRecovered)
                return PostingOutcome::Unknown;
            limboRecovered = true;
            try {
                fb::RecoverLimbo(db.params());
            } catch (const fb::Error&) {
                return PostingOutcome::Unknown;
            }
        }
    }
}

}  // namespace ledger
