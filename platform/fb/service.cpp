/*
 * Talks to the engine's service manager: it attaches with a user name and password, builds each
 * action's request as a byte string, starts it with isc_service_start and then reads the replies
 * with isc_service_query until the server sends an empty or different item. Shutdown and bringing
 * a database online share `run`, which only drains the output. The limbo listing gathers every
 * reply piece first and then parses them into LimboTransaction records. The backup passes each
 * piece straight to the caller's sink. ServiceManagerOf splits a connection string into the
 * manager's name and the database's name, and ListLimbo ties both together.
 */
#include "platform/fb/service.h"

#include <ibase.h>

#include <QRegularExpression>
#include <algorithm>

#include "platform/fb/error.h"

namespace fb {

namespace {

// Items of the attachment buffer carry a one-byte length, so more than 255 bytes cannot be
// written; a 5-byte value becomes the tag, the byte 5, then the 5 bytes.
void addShortString(std::string& spb, char tag, const QByteArray& value) {
    if (value.size() > 255)
        throw Error(QStringLiteral("Твърде дълъг параметър на връзката"));
    spb.push_back(tag);
    spb.push_back(static_cast<char>(value.size()));
    spb.append(value.constData(), static_cast<size_t>(value.size()));
}

// Request items carry a length of two bytes.
void addString(std::string& spb, char tag, const QByteArray& value) {
    // The low byte comes first: a 300-byte value (0x012C) writes 0x2C, then 0x01.
    if (value.size() > 65535)
        throw Error(QStringLiteral("Твърде дълъг параметър на услугата"));
    spb.push_back(tag);
    spb.push_back(static_cast<char>(value.size() & 0xff));
    spb.push_back(static_cast<char>((value.size() >> 8) & 0xff));
    spb.append(value.constData(), static_cast<size_t>(value.size()));
}

// Writes the tag and then four bytes, least significant first, so 10 is written as 10, 0, 0, 0.
void addInt(std::string& spb, char tag, int value) {
    spb.push_back(tag);
    for (int i = 0; i < 4; ++i) spb.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// isc_portable_integer reads `length` bytes in little-endian order; the caller must have checked
// that they lie inside `data`.
qint64 readInteger(const std::string& data, size_t pos, int length) {
    return isc_portable_integer(reinterpret_cast<const ISC_UCHAR*>(data.data() + pos),
                                static_cast<short>(length));
}

// The listing is a run of items: the transaction's id opens each, its databases and their
// states follow, the advice closes it.
std::vector<LimboTransaction> parseLimbo(const std::string& data) {
    std::vector<LimboTransaction> list;
    size_t pos = 0;
    // Throws when fewer than `n` bytes remain, so a cut-off reply fails instead of being read past
    // its end.
    const auto need = [&](size_t n) {
        if (pos + n > data.size())
            throw Error(
                QStringLiteral("Непълен отговор на сървъра за транзакциите в неопределено състояние"));
    };
    while (pos < data.size()) {
        const char tag = data[pos++];
        switch (tag) {
            case isc_spb_single_tra_id:
            case isc_spb_multi_tra_id:
            case isc_spb_single_tra_id_64:
            case isc_spb_multi_tra_id_64: {
                // The 64-bit tags carry 8 bytes and the others 4; casting a 4-byte id to quint32
                // keeps it in the range 0 to 4294967295, whatever sign the read gives it.
                const bool wide = tag == isc_spb_single_tra_id_64 || tag == isc_spb_multi_tra_id_64;
                const int n = wide ? 8 : 4;
                need(static_cast<size_t>(n));
                LimboTransaction t;
                t.id = readInteger(data, pos, n);
                if (!wide)
                    t.id = static_cast<quint32>(t.id);
                t.multiDatabase = tag == isc_spb_multi_tra_id || tag == isc_spb_multi_tra_id_64;
                list.push_back(t);
                pos += static_cast<size_t>(n);
                break;
            }
            // These ids are skipped by their width and not stored.
            case isc_spb_tra_id:
                need(4);
                pos += 4;
                break;
            case isc_spb_tra_id_64:
                need(8);
                pos += 8;
                break;
            // Each of these items has a two-byte length followed by text. Only the database path
            // is kept, on the transaction read last; a path seen before any id, an empty one or a
            // repeated one is dropped.
            case isc_spb_tra_host_site:
            case isc_spb_tra_remote_site:
            case isc_spb_tra_db_path: {
                need(2);
                const size_t n = static_cast<size_t>(readInteger(data, pos, 2));
                pos += 2;
                need(n);
                const QString text = QString::fromLocal8Bit(data.data() + pos, static_cast<qsizetype>(n));
                pos += n;
                if (tag == isc_spb_tra_db_path && !list.empty() && !text.isEmpty() &&
                    !list.back().databases.contains(text))
                    list.back().databases << text;
                break;
            }
            // The state and the advice are one byte each and are skipped.
            case isc_spb_tra_state:
            case isc_spb_tra_advise:
                need(1);
                ++pos;
                break;
            default:
                return list;  // an item this program does not know: what was read stands
        }
    }
    return list;
}

}  // namespace

// The parameter buffer opens with its version tags and then carries the user name and password. A
// failed attach throws the server's status, and no handle is stored.
Service::Service(const QString& manager, const QString& user, const QString& password) {
    std::string spb;
    spb.push_back(isc_spb_version);
    spb.push_back(isc_spb_current_version);
    addShortString(spb, isc_spb_user_name, user.toLocal8Bit());
    addShortString(spb, isc_spb_password, password.toLocal8Bit());
    const QByteArray name = manager.toLocal8Bit();
    ISC_STATUS_ARRAY status;
    isc_svc_handle h = 0;
    if (isc_service_attach(status, static_cast<unsigned short>(name.size()), name.constData(), &h,
                           static_cast<unsigned short>(spb.size()), spb.data()))
        throw Error::fromStatus(status);
    handle_ = h;
}

// Detaches only when an attach succeeded; a failure to detach is not reported.
Service::~Service() {
    ISC_STATUS_ARRAY status;
    isc_svc_handle h = handle_;
    if (h)
        isc_service_detach(status, &h);
}

// Starts the action and keeps querying for output lines until an empty line or another item comes,
// so it returns only once the action has ended. The text of the lines is discarded.
void Service::run(const std::string& request) {
    ISC_STATUS_ARRAY status;
    isc_svc_handle h = handle_;
    if (isc_service_start(status, &h, nullptr, static_cast<unsigned short>(request.size()), request.data()))
        throw Error::fromStatus(status);
    // The action's own failure comes with its output, which is read to the end.
    const char items[] = {isc_info_svc_line};
    char buffer[1024];
    for (;;) {
        if (isc_service_query(status, &h, nullptr, 0, nullptr, sizeof items, items, sizeof buffer, buffer))
            throw Error::fromStatus(status);
        // The first byte of the reply is the item's tag; anything else, such as the end marker,
        // means there is no more output.
        if (buffer[0] != isc_info_svc_line)
            break;
        // The two bytes after the tag hold the line's length, and a length of 0 ends the output.
        const int length = isc_vax_integer(buffer + 1, 2);
        if (length == 0)
            break;
    }
}

// Starts a repair action with the option that lists limbo transactions. Each reply is the item's
// tag, a two-byte length and that many bytes, which are appended to `data`. The loop ends on a
// zero length or a different tag, and the round limit caps it in any case; parsing happens only
// once the whole listing is in.
std::vector<LimboTransaction> Service::listLimbo(const QString& database) {
    std::string request;
    request.push_back(isc_action_svc_repair);
    addString(request, isc_spb_dbname, database.toLocal8Bit());
    addInt(request, isc_spb_options, isc_spb_rpr_list_limbo_trans);
    ISC_STATUS_ARRAY status;
    isc_svc_handle h = handle_;
    if (isc_service_start(status, &h, nullptr, static_cast<unsigned short>(request.size()), request.data()))
        throw Error::fromStatus(status);
    std::string data;
    const char items[] = {isc_info_svc_limbo_trans};
    std::vector<char> buffer(16384);
    for (int round = 0; round < 100000; ++round) {
        if (isc_service_query(status, &h, nullptr, 0, nullptr, sizeof items, items,
                              static_cast<unsigned short>(buffer.size()), buffer.data()))
            throw Error::fromStatus(status);
        if (buffer[0] != isc_info_svc_limbo_trans)
            break;
        const size_t length = static_cast<size_t>(isc_vax_integer(buffer.data() + 1, 2));
        if (length == 0)
            break;
        data.append(buffer.data() + 3, length);
    }
    return parseLimbo(data);
}

bool Service::backUpTo(const QString& database, const std::function<bool(QByteArrayView piece)>& sink) {
    std::string request;
    request.push_back(isc_action_svc_backup);
    addString(request, isc_spb_dbname, database.toLocal8Bit());
    // "stdout" names no file: the server sends the backup through the service's own channel.
    addString(request, isc_spb_bkp_file, QByteArrayLiteral("stdout"));
    ISC_STATUS_ARRAY status;
    isc_svc_handle h = handle_;
    if (isc_service_start(status, &h, nullptr, static_cast<unsigned short>(request.size()), request.data()))
        throw Error::fromStatus(status);
    // Each query waits at most a second for the server.
    const char send[] = {isc_info_svc_timeout, 4, 0, 1, 0, 0, 0, isc_info_end};
    // This item asks for as much backup output as fits in the buffer on each query.
    const char items[] = {isc_info_svc_to_eof};
    std::vector<char> buffer(60000);
    for (bool more = true; more;) {
        if (isc_service_query(status, &h, nullptr, sizeof send, send, sizeof items, items,
                              static_cast<unsigned short>(buffer.size()), buffer.data()))
            throw Error::fromStatus(status);
        // `more` is set again only by data, a time-out, a not-ready reply or a truncation, so a
        // reply holding nothing but the end marker ends the backup.
        more = false;
        const char* p = buffer.data();
        const char* const end = p + buffer.size();
        while (p < end && *p != isc_info_end) {
            const char tag = *p++;
            if (tag == isc_info_svc_to_eof) {
                if (end - p < 2)
                    throw Error(QStringLiteral("Непълен отговор на сървъра при архивирането"));
                // The length is unsigned: a long piece would read as negative.
                const qsizetype length = static_cast<unsigned short>(isc_vax_integer(p, 2));
                p += 2;
                // A length reaching past the buffer's end is refused rather than handed to the
                // sink.
                if (length > end - p)
                    throw Error(QStringLiteral("Непълен отговор на сървъра при архивирането"));
                if (length > 0) {
                    // When the sink refuses, the function returns at once and the rest of the
                    // output is left unread.
                    if (!sink(QByteArrayView(p, length)))
                        return false;
                    more = true;
                }
                p += length;
            } else if (tag == isc_info_svc_timeout || tag == isc_info_data_not_ready) {
                if (!sink(QByteArrayView()))
                    return false;
                more = true;
            } else if (tag == isc_info_truncated) {
                // The rest of the backup waits for the next query.
                more = true;
                break;
            } else {
                throw Error(QStringLiteral("Непознат отговор на сървъра при архивирането: %1").arg(int(tag)));
            }
        }
    }
    return true;
}

// Asks for a full shutdown, with the wait in seconds as a four-byte integer; `run` waits for the
// action to end, so a refusal arrives as the thrown fb::Error.
void Service::shutDown(const QString& database, int waitSeconds) {
    std::string request;
    request.push_back(isc_action_svc_properties);
    addString(request, isc_spb_dbname, database.toLocal8Bit());
    request.push_back(isc_spb_prp_shutdown_mode);
    request.push_back(isc_spb_prp_sm_full);
    addInt(request, isc_spb_prp_attachments_shutdown, waitSeconds);
    run(request);
}

// Tests only for the engine's isc_shutfail code in the error.
bool Service::refusedForAttachments(const Error& e) {
    return e.hasCode(isc_shutfail);
}

// Sets the database's shutdown mode back to normal, through the same properties action as the
// shutdown.
void Service::bringOnline(const QString& database) {
    std::string request;
    request.push_back(isc_action_svc_properties);
    addString(request, isc_spb_dbname, database.toLocal8Bit());
    request.push_back(isc_spb_prp_online_mode);
    request.push_back(isc_spb_prp_sm_normal);
    run(request);
}

// Matches a server part of at least two characters with no colon or slash, an optional "/port" or
// "/name", then a colon and the path. The two-character minimum keeps "C:\x.fdb" local;
// "srv/3051:/db/a.fdb" gives "srv/3051:service_mgr" and "/db/a.fdb". A string starting with "inet"
// is passed whole to the local manager.
QString ServiceManagerOf(const QString& connection, QString* databaseName) {
    static const QRegularExpression remote(QStringLiteral("^([^:\\\\/]{2,}(?:/[0-9A-Za-z_]+)?):(.+)$"));
    const QRegularExpressionMatch m = remote.match(connection);
    if (m.hasMatch() && !connection.startsWith(QStringLiteral("inet"))) {
        if (databaseName)
            *databaseName = m.captured(2);
        return m.captured(1) + QStringLiteral(":service_mgr");
    }
    if (databaseName)
        *databaseName = connection;
    return QStringLiteral("service_mgr");
}

// The Service lives only for the length of the call inside RunEngineCall, so it detaches before
// the list is returned.
std::vector<LimboTransaction> ListLimbo(const ConnectParams& params) {
    QString name;
    const QString manager = ServiceManagerOf(params.database, &name);
    std::vector<LimboTransaction> list;
    RunEngineCall(params, [&] { list = Service(manager, params.user, params.password).listLimbo(name); });
    return list;
}

}  // namespace fb
