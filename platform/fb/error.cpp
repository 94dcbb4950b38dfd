#include "platform/fb/error.h"

#include <ibase.h>

#include <QStringDecoder>
#include <algorithm>

#include "platform/fb/codec.h"

namespace fb {

const QString kConnectionLostText = QStringLiteral(
    "Няма връзка със сървъра на базата данни! Нищо не е записано. Опитайте отново, когато сървърът е "
    "достъпен.");
const QString kConnectionLostAtCommitText = QStringLiteral(
    "Връзката със сървъра на базата данни прекъсна при записа и не е известно дали данните са записани! "
    "Проверете ги, когато сървърът е отново достъпен.");

Error::Error(const QString& message, int sqlCode, std::vector<long> gdsCodes)
    : std::runtime_error(message.toStdString()),
      message_(message),
      sqlCode_(sqlCode),
      gdsCodes_(std::move(gdsCodes)) {}

namespace {
// The texts of exceptions and the values in messages arrive in the attachment's
// character set (Windows-1251); file paths from the operating system arrive in UTF-8.
// Windows-1251 Cyrillic is practically never valid UTF-8, which tells them apart.
QString decodeServerText(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString asUtf8 = utf8.decode(bytes);
    if (!utf8.hasError())
        return asUtf8;
    return fromWin1251(bytes);
}
}  // namespace

namespace {
std::function<void(const Error&)>& observer() {
    static std::function<void(const Error&)> hook;
    return hook;
}

Error observed(Error e) {
    if (observer())
        observer()(e);
    return e;
}
}  // namespace

ScopedErrorObserver::ScopedErrorObserver(std::function<void(const Error&)> hook) : saved_(observer()) {
    observer() = std::move(hook);
}

ScopedErrorObserver::~ScopedErrorObserver() {
    observer() = saved_;
}

Error Error::fromStatus(const long* status, const QString& context) {
    return observed(decode(status, context));
}

Error Error::decode(const long* status, const QString& context) {
    std::vector<long> codes;
    for (const ISC_STATUS* p = status; *p != isc_arg_end;) {
        const ISC_STATUS kind = *p++;
        const ISC_STATUS value = *p++;
        if (kind == isc_arg_gds)
            codes.push_back(value);
        if (kind == isc_arg_cstring)
            ++p;  // length, then pointer
    }
    QString text;
    char buffer[1024];
    const ISC_STATUS* cursor = status;
    while (fb_interpret(buffer, sizeof buffer, &cursor) > 0) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += decodeServerText(QByteArray(buffer));
    }
    if (!context.isEmpty())
        text = context + QStringLiteral(": ") + text;
    const int sqlCode = static_cast<int>(isc_sqlcode(status));
    Error e(text, sqlCode, std::move(codes));
    if (e.isConnectionLost()) {
        // The engine's English text about sockets tells the user nothing: the system's own does.
        Error lost(kConnectionLostText, sqlCode, e.gdsCodes());
        lost.engineText_ = text;
        return lost;
    }
    return e;
}

namespace {
// Whether the server answers a fresh request through the attachment: its number, then a
// transaction started and ended. The number alone is not enough: a server that is going away may
// still answer it from the attachment's own thread while the request that failed met it dying; a
// transaction needs the engine itself (its lock table and the transaction inventory).
bool answersFreshRequest(unsigned int* attachment) {
    ISC_STATUS_ARRAY probe;
    const char items[] = {isc_info_attachment_id, isc_info_end};
    char buffer[32];
    if (isc_database_info(probe, attachment, sizeof items, items, sizeof buffer, buffer))
        return false;
    isc_tr_handle tr = 0;
    static const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                               isc_tpb_nowait};
    if (isc_start_transaction(probe, &tr, 1, attachment, static_cast<unsigned short>(sizeof tpb), tpb))
        return false;
    return isc_rollback_transaction(probe, &tr) == 0;
}
}  // namespace

Error Error::fromRequest(const long* status, unsigned int* attachment) {
    const Error e = decode(status, QString());
    if (e.isConnectionLost() || !e.mayMeanConnectionLost())
        return observed(e);
    // Without an attachment (let go after a lost connection, its statements with it) nothing of
    // the request reached a server; with one, the server answering a fresh request means the
    // request itself was at fault.
    if (attachment && *attachment && answersFreshRequest(attachment))
        return observed(e);
    return observed(e.asConnectionLost());
}

Error Error::asConnectionLost() const {
    if (isConnectionLost() && message_ == kConnectionLostText)
        return *this;
    std::vector<long> codes = gdsCodes_;
    codes.push_back(isc_network_error);
    Error lost(kConnectionLostText, sqlCode_, std::move(codes));
    lost.engineText_ = engineText();
    return lost;
}

Error Error::atCommit() const {
    if (!isConnectionLost())
        return *this;
    Error e(kConnectionLostAtCommitText, sqlCode_, gdsCodes_);
    e.engineText_ = engineText();
    e.noWait_ = noWait_;
    e.atCommit_ = true;
    return e;
}

bool Error::hasCode(long gds) const {
    return std::find(gdsCodes_.begin(), gdsCodes_.end(), gds) != gdsCodes_.end();
}

namespace {
bool conflictCodes(const Error& e) {
    return e.hasCode(isc_update_conflict) || e.hasCode(isc_deadlock);
}
}  // namespace

bool Error::isUpdateConflict() const {
    return !noWait_ && !hasCode(isc_lock_conflict) && !isLockTimeout() && conflictCodes(*this);
}

bool Error::isLockConflict() const {
    return hasCode(isc_lock_conflict) || isLockTimeout() || (noWait_ && conflictCodes(*this));
}

bool Error::isInLimbo() const {
    return hasCode(isc_rec_in_limbo);
}

bool Error::isLockTimeout() const {
    return hasCode(isc_lock_timeout);
}

bool Error::isUniqueViolation() const {
    return hasCode(isc_unique_key_violation) || hasCode(isc_no_dup);
}

bool Error::isConnectionLost() const {
    for (const long code : {isc_network_error, isc_net_read_err, isc_net_write_err, isc_lost_db_connection,
                            isc_conn_lost, isc_att_shutdown, isc_shutdown, isc_bad_db_handle,
                            isc_net_connect_err, isc_unavailable, isc_net_server_shutdown})
        if (hasCode(code))
            return true;
    return false;
}

bool Error::mayMeanConnectionLost() const {
    // Met when the server was killed in the middle of a request: the remote client finds the
    // statement or transaction it had not yet been given by the server, or a half-made reply.
    for (const long code :
         {isc_bad_stmt_handle, isc_connect_reject, isc_bad_trans_handle, isc_bad_req_handle})
        if (hasCode(code))
            return true;
    return false;
}

}  // namespace fb
