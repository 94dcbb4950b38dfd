#include "platform/fb/service.h"

#include <ibase.h>

#include "platform/fb/error.h"

namespace fb {

namespace {

void addShortString(std::string& spb, char tag, const QByteArray& value) {
    if (value.size() > 255)
        throw Error(QStringLiteral("Твърде дълъг параметър на връзката"));
    spb.push_back(tag);
    spb.push_back(static_cast<char>(value.size()));
    spb.append(value.constData(), static_cast<size_t>(value.size()));
}

// Request items carry a length of two bytes.
void addString(std::string& spb, char tag, const QByteArray& value) {
    if (value.size() > 65535)
        throw Error(QStringLiteral("Твърде дълъг параметър на услугата"));
    spb.push_back(tag);
    spb.push_back(static_cast<char>(value.size() & 0xff));
    spb.push_back(static_cast<char>((value.size() >> 8) & 0xff));
    spb.append(value.constData(), static_cast<size_t>(value.size()));
}

void addInt(std::string& spb, char tag, int value) {
    spb.push_back(tag);
    for (int i = 0; i < 4; ++i) spb.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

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

Service::~Service() {
    ISC_STATUS_ARRAY status;
    isc_svc_handle h = handle_;
    if (h)
        isc_service_detach(status, &h);
}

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
        if (buffer[0] != isc_info_svc_line)
            break;
        const int length = isc_vax_integer(buffer + 1, 2);
        if (length == 0)
            break;
    }
}

void Service::shutDown(const QString& database, int waitSeconds) {
    std::string request;
    request.push_back(isc_action_svc_properties);
    addString(request, isc_spb_dbname, database.toLocal8Bit());
    request.push_back(isc_spb_prp_shutdown_mode);
    request.push_back(isc_spb_prp_sm_full);
    addInt(request, isc_spb_prp_attachments_shutdown, waitSeconds);
    run(request);
}

void Service::bringOnline(const QString& database) {
    std::string request;
    request.push_back(isc_action_svc_properties);
    addString(request, isc_spb_dbname, database.toLocal8Bit());
    request.push_back(isc_spb_prp_online_mode);
    request.push_back(isc_spb_prp_sm_normal);
    run(request);
}

}  // namespace fb
