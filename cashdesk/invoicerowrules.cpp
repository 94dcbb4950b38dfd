/*
 * Loads the catalogue list for the row dialog, builds the two labels it shows, and runs the checks
 * of "Добре". AcceptInvoiceRow returns at the first failed check and writes the global Ttemp only
 * after all of them pass. The VAT rate comes from the global InstitutionConfig. LoadInvRowItems
 * restarts the transaction it is given, so that transaction must belong to the caller and must not
 * be in use elsewhere.
 */
#include "cashdesk/invoicerowrules.h"

#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/rowmodel.h"

void LoadInvRowItems(fb::Transaction& tr, grid::RowModel& rows, int subject, std::optional<int> codeAns) {
    // Committing what the previous load left open and starting again lets the new query see rows
    // committed in the meantime.
    tr.commitIfActive();
    tr.start();
    QString sql = QStringLiteral("Select * from defCont Where Article_Id=:Article_Id and Part_Id>-1");
    // The account filter is added to the text and bound only when an account is given, so these
    // two branches must stay paired.
    if (codeAns)
        sql += QStringLiteral(" and codeans=:codeans");
    sql += QStringLiteral(" Order by Name");
    fb::Query q(tr, sql);
    q.bind(QStringLiteral("Article_Id"), subject);
    if (codeAns)
        q.bind(QStringLiteral("codeans"), *codeAns);
    q.exec();
    rows.load(q);
}

QString InvRowPositionLabel(const QString& text) {
    const int n = int(text.size());
    return n < 76 ? QStringLiteral("Ред %1 Символ %2").arg(1).arg(n)
                  : QStringLiteral("Ред %1 Символ %2").arg(2).arg(n - 75);
}

QString InvRowValidityLabel(const TDefContItem& item) {
    if (!item.hasExpiredDate)
        return QString();
    const QString date = QStringLiteral("dd.MM.yyyy"), time = QStringLiteral("HH:mm");
    return QStringLiteral("В сила от %1 [%2] до %3 [%4]")
        .arg(item.fromDate.toString(date), item.fromDate.toString(time), item.toDate.toString(date),
             item.toDate.toString(time));
}

bool AcceptInvoiceRow(const TInvRowInput& in, double taken, const QDateTime& now) {
    if (!in.item) {
        ShowWarning(QStringLiteral("Избери контировка"));
        return false;
    }
    const TDefContItem& item = *in.item;
    if (in.text.trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("Не сте въвели какво продавате стока/услуга"));
        return false;
    }
    if (in.quantity < 1) {
        ShowWarning(QStringLiteral("Невъведено количество на стоката или услугата"));
        return false;
    }
    // Normal speed keeps the plain price; Fast and Express take their own prices, even when the
    // plain one is set.
    double price = in.price;
    if (in.speed == ServiceSpeed::Fast)
        price = in.priceHigh;
    else if (in.speed == ServiceSpeed::Express)
        price = in.priceExpress;
    // The price is rounded before the zero check, so the check and the stored Price and Value use
    // the same figure.
    price = Round2(price);
    if (price == 0) {
        ShowWarning(QStringLiteral("Това, което продавате няма единична цена!"));
        return false;
    }
    if (DefContExpired(item, now)) {
        ShowInfo(QStringLiteral("Срокът по тази такса/услуга е изтекъл!"));
        return false;
    }
    // Rows of the same item already in the document draw on the same stock.
    if (item.hasAmount && Round2(item.amount) - Round2(in.quantity + taken) < 0) {
        ShowWarning(
            QStringLiteral("Нямате наличното количество за продажбата. Налично количество в базата=%1")
                .arg(FormatSum(Round2(item.amount))));
        return false;
    }

    // Ttemp is filled only for a row that passed every check, so a refused row leaves nothing.
    InitTemp();
    // A blank unit becomes "Бр", and any unit is cut to its first 4 characters.
    QString unit = in.unit.trimmed();
    if (unit.isEmpty())
        unit = QStringLiteral("Бр");
    Ttemp.Article_id = item.articleId;
    Ttemp.KindPart = 0;
    Ttemp.HasDds = item.ddsDeal;
    Ttemp.ItemId = item.id;
    Ttemp.CodeAns = item.codeAns;
    Ttemp.IsStock = item.hasAmount ? 1 : 0;
    Ttemp.Unit = unit.left(4);
    Ttemp.ExtraText.clear();
    Ttemp.RowText = in.text;
    Ttemp.PartText = item.part;
    Ttemp.Price = price;
    Ttemp.Quantity = in.quantity;
    Ttemp.Value = Round2(price * in.quantity);
    // VAT applies only when it is both offered and checked; otherwise the rate and base are zero
    // while Value keeps the full amount.
    if (in.vatEnabled && in.vatChecked) {
        Ttemp.DdsRate = InstitutionConfig.RDDSRATE;
        Ttemp.DdsBase = Round2(price * in.quantity);
    } else {
        Ttemp.DdsRate = 0;
        Ttemp.DdsBase = 0;
    }
    return true;
}
