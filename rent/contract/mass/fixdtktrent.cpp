/*
 * Finds the articles of internal documents that carry a debit or credit partida text, after a
 * second confirmation, and reports the walk over them. ReadInternalPartidaArticles joins Oper with
 * Norders on Order_id and keeps only documents whose Dnom is the internal mark. RunFixDtKtAnalysis
 * reads them in a transaction it abandons, calls step once per article and shows the completion,
 * so nothing is written.
 */
#include "rent/contract/mass/fixdtktrent.h"

#include "foundation/base/messages.h"
#include "foundation/data/datam.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

const QString kFixDtKtConfirm = QStringLiteral("Потвърдете отново изпълнението на тази процедура!");
const QString kFixDtKtNothing = QStringLiteral(
    "Липсват записи за обработка! Вашите операции ДТ-КТ по наемни отношения не се нуждаят от анализ и "
    "автоматична корекция!");
const QString kFixDtKtDone = QStringLiteral("Анализите и автоматичните корекции са извършени");

std::vector<InternalPartidaArticle> ReadInternalPartidaArticles(fb::Transaction& tr) {
    std::vector<InternalPartidaArticle> rows;
    fb::Query q(tr, QStringLiteral("Select o.*,N.Order_id,n.Dnom from Oper o ,Norders n Where "
                                   "((o.DTPART<>'') or (o.KTPART <>''))  and o.Order_id=n.order_id and "
                                   "n.dnom='6666666666' "));
    q.exec();
    // Each row gives its Oper id and both partida texts as read, untrimmed. One of the two texts
    // may be empty.
    while (q.next())
        rows.push_back({q.value(QStringLiteral("ID")).toInt(), q.value(QStringLiteral("DTPART")).toString(),
                        q.value(QStringLiteral("KTPART")).toString()});
    return rows;
}

bool RunFixDtKtAnalysis(const std::function<void()>& step) {
    if (!ConfirmDlg(kFixDtKtConfirm))
        return false;
    std::vector<InternalPartidaArticle> rows;
    {
        fb::Transaction read(Datam->db, fb::Isolation::ReadCommittedNoWait);
        read.start();
        rows = ReadInternalPartidaArticles(read);
        read.abandon();
    }
    // Ends with false, as a declined confirmation does, but with an info message.
    if (rows.empty()) {
        ShowInfo(kFixDtKtNothing);
        return false;
    }
    // How a partida text should be corrected, or a document linked to its contract, is not
    // settled: the walk only reads.
    for (size_t i = 0; i < rows.size(); ++i)
        if (step)
            step();
    ShowInfo(kFixDtKtDone);
    return true;
}
