#pragma once
// A listener on a free port of 127.0.0.1 that accepts every connection and closes it at once, as
// something that is not a database server (or one that refuses every client) would: the client
// is told "connection rejected by remote interface".

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QString>
#include <atomic>
#include <thread>

namespace testsupport {

class RejectingListener {
  public:
    RejectingListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd_, 16) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            while (!stop_) {
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, 20) <= 0)
                    continue;
                const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0)
                    continue;
                ::close(client);
                ++accepted_;
            }
        });
    }
    ~RejectingListener() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            ::close(fd_);
    }
    RejectingListener(const RejectingListener&) = delete;
    RejectingListener& operator=(const RejectingListener&) = delete;

    // 0 when no port could be taken.
    int port() const { return port_; }
    int accepted() const { return accepted_; }
    // The connection string of a database "on" this listener.
    QString connectionString(const QString& path) const {
        return QStringLiteral("127.0.0.1/%1:%2").arg(port_).arg(path);
    }

  private:
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::thread thread_;
};

}  // namespace testsupport
