/*
 * Builds the four trimmed values of a Party row and the three texts formed from them. ReadPartRl
 * fetches the row by PART_ID through a statement kept prepared on the transaction; with no row,
 * every text stays empty.
 */
#include "rent/register/partidatexts.h"

#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

namespace rentpart {

PartidaTexts MakePartRl(const QString& onr, const QString& par, const QString& custNum, const QString& num) {
    PartidaTexts p;
    p.onr = onr.trimmed();
    p.par = par.trimmed();
    p.custNum = custNum.trimmed();
    p.num = num.trimmed();
    // Example: 1, 2, 3, 4 give joined 1234, terminated 1;2;3;4; and separated 1;2;3;4.
    p.joined = p.onr + p.par + p.custNum + p.num;
    const QChar sep(u';');
    p.terminated = p.onr + sep + p.par + sep + p.custNum + sep + p.num + sep;
    p.separated = p.onr + sep + p.par + sep + p.custNum + sep + p.num;
    return p;
}

PartidaTexts ReadPartRl(fb::Transaction& tr, int partId) {
    tr.ensureStarted();
    fb::Query& q =
        tr.prepared(QStringLiteral("Select Onr,Par,Custnum,num from party where part_id=:Part_id"));
    q.bind(QStringLiteral("Part_id"), partId).exec();
    PartidaTexts p = MakePartRl({}, {}, {}, {});
    if (q.next())
        p = MakePartRl(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                       q.value(3).toString());
    q.close();
    return p;
}

}  // namespace rentpart
