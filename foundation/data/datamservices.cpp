// The data module's reading and numbering services.
#include <QDateTime>
#include <QRegularExpression>
#include <optional>

#include "foundation/base/messages.h"
#include "foundation/data/datam.h"
#include "foundation/data/monthcolumn.h"
#include "foundation/data/numbering.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/writeretry.h"
#include "platform/sys/clock.h"

namespace {

// A number for a document that its caller writes elsewhere, drawn in a short transaction
// of its own that commits at once: it may be lost but never handed out twice, and no
// counter row stays locked against the other desks. A desk that holds the same counter
// is waited for; one that raised it a moment ago makes the draw repeat.
template <class Draw>
auto drawCommitted(fb::Database& db, Draw draw) {
    // ReadCommitted lets the draw see a counter that another desk has just committed. The
    // NumberSource prepares its statements on this transaction, so they last only as long as this
    // call.
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    NumberSource numbers(tr);
    // Kept in an optional because RunWriteTransaction may call the lambda again when the draw has
    // to repeat; the value left is the one from the last call.
    std::optional<decltype(draw(numbers))> drawn;
    fb::RunWriteTransaction(tr, [&](int) { drawn = draw(numbers); });
    return *drawn;
}

}  // namespace

QDate TDatam::ServerDate() {
    // A day set on the program's clock stands for the server's too (the tests' day).
    if (sys::todayIsSet())
        return sys::today();
    // Read before the query so there is a day to fall back on when the server gives a null
    // timestamp.
    const QDate local = sys::today();
    // A transaction left active by an earlier call is committed first, so start() always begins a
    // fresh one and the timestamp is the server's time now.
    trGetDate.commitIfActive();
    trGetDate.start();
    fb::Query q(trGetDate, QStringLiteral("select current_timestamp srvdatetime from rdb$database"));
    const fb::Value v = q.scalar();
    trGetDate.commit();
    // Only the date part of the server's timestamp is kept; a null gives the desk's own day.
    return v.isNull() ? local : v.toDate();
}

bool TDatam::IsMonthOpen(int month, int year) {
    // The month's column name goes into the statement text because a column cannot be a bound
    // parameter. Each month therefore has its own prepared statement.
    const QString column = MonthColumn("M", month);
    trMend.commitIfActive();
    trMend.start();
    // Asked before every posting: prepared once.
    fb::Query& q = trMend.prepared(QStringLiteral("Select %1 n from Mend where ny = :ny").arg(column));
    q.bind(QStringLiteral("ny"), year).exec();
    // A year with no Mend row counts as open, and so does a null or 0 in the month's column; any
    // other value means the month is closed.
    bool open = true;
    if (q.next()) {
        const fb::Value v = q.value(0);
        open = v.isNull() || v.toInt() == 0;
    }
    // Closed before the commit because the prepared query stays with trMend and is run again by
    // the next call.
    q.close();
    trMend.commit();
    return open;
}

void TDatam::GetVidNaRights(int code, int& hasUserRights, QString& enabledUsers) {
    // Reset first, so an unknown code leaves 0 and an empty list rather than the caller's old
    // values.
    hasUserRights = 0;
    enabledUsers.clear();
    trVidna.commitIfActive();
    trVidna.start();
    fb::Query q(trVidna, QStringLiteral("select HasUserRights, EnabledUsers from Vidna where code = :code"));
    q.bind(QStringLiteral("code"), code).exec();
    if (q.next()) {
        hasUserRights = q.value(0).toInt();
        enabledUsers = q.value(1).toString().trimmed();
    }
    q.close();
    trVidna.commit();
}

// Reads the same Vidna row as GetVidNaRights but decides here. No row, or HasUserRights other than
// 1, lets every employee use the kind.
bool TDatam::UserMayUseVidNa(int code, int employeeId) {
    trVidna.commitIfActive();
    trVidna.start();
    fb::Query q(trVidna, QStringLiteral("select HasUserRights, EnabledUsers from Vidna where code = :code"));
    q.bind(QStringLiteral("code"), code).exec();
    if (!q.next()) {
        trVidna.commit();
        return true;
    }
    const int hasRights = q.value(0).toInt();
    const QString users = q.value(1).toString().trimmed();
    q.close();
    trVidna.commit();
    if (hasRights != 1)
        return true;
    // EnabledUsers is split on commas and whitespace, and whole entries are compared: "12, 7 30"
    // allows 7 but not 17.
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    const QString me = QString::number(employeeId);
    for (const QString& entry : users.split(separators, Qt::SkipEmptyParts))
        if (entry == me)
            return true;
    return false;
}

// Example: serial "A", number 42, fill "0", width 6 gives digits 042, 0042, 00042, then 1+5
// reaches 6, so the result is A00042. A fill of "00" is added whole and gives A000042, longer than
// the width. An empty fill adds nothing.
QString ComposeVidNaNumber(const QString& serial, qint64 number, const QString& fill, int width) {
    QString digits = QString::number(number);
    if (!fill.isEmpty())
        while (serial.size() + digits.size() < width) digits = fill + digits;
    return serial + digits;
}

void TDatam::NextVidNaAutoNumber(int code, QString& number) {
    // Cleared first so that every path that gives no number leaves it empty.
    number.clear();
    // Raised and read in one statement of a short transaction of its own, so that two
    // desks never draw the same number and the caller's work is not committed with it.
    // An update that meets no row still returns one row, of nulls: not numbered automatically.
    const std::optional<QString> drawn =
        drawCommitted(db, [code](NumberSource& numbers) -> std::optional<QString> {
            fb::Query q(numbers.transaction(),
                        QStringLiteral("update Vidna set FROMNUM = coalesce(FROMNUM, 0) + 1 "
                                       "where code = :code and coalesce(UseautoNum, 0) <> 0 "
                                       "returning FROMNUM, SERIALNUM, BLANKZERO, LENGTHNUM"));
            q.bind(QStringLiteral("code"), code).exec();
            if (!q.next() || q.value(0).isNull())
                return std::nullopt;
            // FROMNUM after the raise is the number handed out, so a counter that is null or 0
            // yields 1 for the first contract.
            return ComposeVidNaNumber(q.value(1).toString().trimmed(), q.value(0).toInt(),
                                      q.value(2).toString().trimmed(), q.value(3).toInt());
        });
    if (!drawn) {
        ShowWarning(QStringLiteral("Не сте настроили това отношение да се номерира автоматично"));
        return;
    }
    number = *drawn;
}

void TDatam::LoadLicSettings() {
    // Only the first cfgLic row is read. With no row LicSettings keeps its earlier values, unlike
    // LoadLicSettingsForKind, which resets them. KindDoc is left untouched here.
    Transaction.commitIfActive();
    Transaction.start();
    fb::Query q(Transaction, QStringLiteral("Select * from cfgLic"));
    q.exec();
    if (q.next()) {
        LicSettings.AccByLic = q.value(QStringLiteral("AccByLic")).toInt();
        LicSettings.AccByLix = q.value(QStringLiteral("AccByLix")).toInt();
        LicSettings.HasLicDds = q.value(QStringLiteral("HasLicDds")).toInt();
        LicSettings.HasLixDds = q.value(QStringLiteral("HasLixDds")).toInt();
        LicSettings.LixMethod = q.value(QStringLiteral("LixMethod")).toInt();
        LicSettings.LixUsrPr = q.value(QStringLiteral("LixUsrPr")).toDouble();
        LicSettings.multiple_lic_acc = q.value(QStringLiteral("multiple_lic_acc")).toInt();
    }
    q.close();
    Transaction.commit();
}

void TDatam::LoadLicSettingsForKind(int kindDoc) {
    trCfgLicEx.commitIfActive();
    trCfgLicEx.start();
    fb::Query q(trCfgLicEx, QStringLiteral("Select * from cfgLicEx where kinddoc = :kinddoc"));
    q.bind(QStringLiteral("kinddoc"), kindDoc).exec();
    // With no row, val returns null values for every column, and KindDoc becomes -1, telling
    // callers that the kind has no row of its own. multiple_lic_acc is not read by this loader.
    const bool found = q.next();
    auto val = [&](const char* col) { return found ? q.value(QString::fromLatin1(col)) : fb::Value(); };
    LicSettings.AccByLic = val("AccByLic").toInt();
    LicSettings.AccByLix = val("AccByLix").toInt();
    LicSettings.HasLicDds = val("HasLicDds").toInt();
    LicSettings.HasLixDds = val("HasLixDds").toInt();
    LicSettings.LixMethod = val("LixMethod").toInt();
    LicSettings.LixUsrPr = val("LixUsrPr").toDouble();
    const fb::Value kind = val("KindDoc");
    LicSettings.KindDoc = kind.isNull() ? -1 : kind.toInt();
    q.close();
    trCfgLicEx.commit();
}

void TDatam::SaveLicSettings() {
    SaveLicSettings(LicSettings);
}

void TDatam::SaveLicSettings(const TLicSettings& settings) {
    fb::TransactionGuard guard(trWrite);
    // The update has no where clause, so every cfgLic row gets the same values; this matches
    // LoadLicSettings, which reads one row. KindDoc is not saved.
    fb::Query q(trWrite,
                QStringLiteral(
                    "update cfgLic set AccByLic = :AccByLic, AccByLix = :AccByLix, HasLicDds = :HasLicDds, "
                    "HasLixDds = :HasLixDds, LixMethod = :LixMethod, LixUsrPr = :LixUsrPr, "
                    "multiple_lic_acc = :multiple_lic_acc"));
    q.bind(QStringLiteral("AccByLic"), settings.AccByLic)
        .bind(QStringLiteral("AccByLix"), settings.AccByLix)
        .bind(QStringLiteral("HasLicDds"), settings.HasLicDds)
        .bind(QStringLiteral("HasLixDds"), settings.HasLixDds)
        .bind(QStringLiteral("LixMethod"), settings.LixMethod)
        .bind(QStringLiteral("LixUsrPr"), settings.LixUsrPr)
        .bind(QStringLiteral("multiple_lic_acc"), settings.multiple_lic_acc)
        .exec();
    guard.commit();
}

// --- Numbering -----------------------------------------------------------------

namespace {

// The drawn number is already used up by the time it is formatted. An empty text means prefix and
// digits did not fit: the message is shown and the empty text is still returned.
QString documentNumber(qint64 n, const QString& message) {
    const QString text = FormatDocumentNumber(n, InstitutionConfig.rInvFormChar.trimmed());
    if (text.isEmpty())
        ShowWarning(message);
    return text;
}

}  // namespace

QString FormatDocumentNumber(qint64 number, const QString& prefix) {
    // Example: prefix "F" and 123 gives 1+3 ≤ 10, so the digits are padded to 9 and the result is
    // F000000123. Prefix "AB" and 123456789 gives 2+9 = 11 > 10, so the result is empty.
    if (number <= 0)
        return QString();
    const QString digits = QString::number(number);
    if (prefix.size() + digits.size() > 10)
        return QString();
    return prefix + digits.rightJustified(10 - prefix.size(), QLatin1Char('0'));
}

QString FormatDocumentNumberDelim(qint64 number, const QString& prefix, const QString& delimiter) {
    const QString text = FormatDocumentNumber(number, prefix);
    if (text.isEmpty() || delimiter.isEmpty())
        return text;
    // The third character is replaced, not shifted: F000000123 with "-" gives F0-0000123, still 10
    // characters when the delimiter is one character.
    return text.left(2) + delimiter + text.mid(3);
}

NumberSource& TDatam::writeNumbers() {
    // Created on first use and kept, bound to trWrite, so every later Ex draw reuses its prepared
    // statements.
    if (!writeNumbers_)
        writeNumbers_ = std::make_unique<NumberSource>(trWrite);
    return *writeNumbers_;
}

int TDatam::NextOrderIdEx() {
    return writeNumbers().orderId();
}
int TDatam::NextOrdersNumEx() {
    return writeNumbers().ordersNum();
}
QString TDatam::NextInvoiceNumberEx() {
    return documentNumber(writeNumbers().invoiceNumber(), kBadInvoiceNumberText);
}
QString TDatam::NextProtocolNumberEx() {
    return documentNumber(writeNumbers().protocolNumber(), kBadProtocolNumberText);
}
int TDatam::NextMonthOperNumEx(int month) {
    return writeNumbers().monthOperNum(month);
}
int TDatam::NextVidOrderNumEx(int code) {
    return writeNumbers().vidOrderNum(code);
}
// The PKO number is the order counter of kind code 1.
int TDatam::NextPkoNumberEx() {
    return NextVidOrderNumEx(1);
}

// Unlike NextOrderIdEx, this is drawn outside trWrite and committed at once, so a rollback of the
// caller's work does not give it back.
int TDatam::NextOrderId() {
    return drawCommitted(db, [](NumberSource& numbers) { return numbers.orderId(); });
}

int TDatam::NextOrdersNum() {
    return drawCommitted(db, [](NumberSource& numbers) { return numbers.ordersNum(); });
}

QString TDatam::NextInvoiceNumberDelim() {
    // Committed before formatting, so a number that does not fit with the prefix is still used up
    // even though the text is empty.
    const qint64 n = drawCommitted(db, [](NumberSource& numbers) { return numbers.invoiceNumber(); });
    const QString text = FormatDocumentNumberDelim(n, InstitutionConfig.rInvFormChar.trimmed(),
                                                   InstitutionConfig.rInvRaionDelimiter);
    if (text.isEmpty())
        ShowWarning(kBadInvoiceNumberText);
    return text;
}

int TDatam::NextMonthOperNum(int month) {
    return drawCommitted(db, [month](NumberSource& numbers) { return numbers.monthOperNum(month); });
}
