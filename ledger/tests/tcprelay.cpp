/*
 * Relays TCP connections on loopback to a server port, so a test can cut a live connection from
 * either end. The constructor listens on a system-chosen port and starts a thread running run.
 * That thread pairs each accepted desk connection with a new connection to the server and copies
 * bytes both ways. cutDeskSide and cutServerSide place a command under the mutex and block until
 * the thread has applied it and reset pending_ to None.
 */
#include "ledger/tests/tcprelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace ledgertest {

namespace {

sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

void closeFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

}  // namespace

TcpRelay::TcpRelay(int serverPort) : serverPort_(serverPort) {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // Port 0 lets the system choose; getsockname then reads back the port it picked.
    sockaddr_in a = loopback(0);
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 16) != 0)
        throw std::runtime_error("the relay cannot listen");
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
}

TcpRelay::~TcpRelay() {
    // The thread is joined before the sockets close, so it never polls or reads a closed
    // descriptor.
    stop_ = true;
    thread_.join();
    for (Pair& p : pairs_) {
        closeFd(p.desk);
        closeFd(p.server);
    }
    closeFd(listen_);
}

void TcpRelay::cutDeskSide() {
    command(Command::CutDesk);
}

void TcpRelay::cutServerSide() {
    command(Command::CutServer);
}

void TcpRelay::command(Command c) {
    std::unique_lock<std::mutex> lock(mutex_);
    pending_ = c;
    done_.wait(lock, [this] { return pending_ == Command::None; });
}

void TcpRelay::run() {
    char buffer[65536];
    while (!stop_) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (pending_ != Command::None) {
                for (Pair& p : pairs_) {
                    if (pending_ == Command::CutDesk && p.desk >= 0) {
                        ::shutdown(p.desk, SHUT_RDWR);
                        closeFd(p.desk);
                    } else if (pending_ == Command::CutServer && p.desk < 0) {
                        ::shutdown(p.server, SHUT_RDWR);
                        closeFd(p.server);
                    }
                }
                pending_ = Command::None;
                done_.notify_all();
            }
        }
        // fds[0] is the listener, and pair i sits at 1+2i (desk) and 2+2i (server). Closed ends
        // are -1, which poll ignores. The 20 ms timeout keeps commands and stop_ checked often.
        std::vector<pollfd> fds{{listen_, POLLIN, 0}};
        for (const Pair& p : pairs_) {
            fds.push_back({p.desk, POLLIN, 0});
            fds.push_back({p.server, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), 20) <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            Pair p;
            p.desk = ::accept(listen_, nullptr, nullptr);
            p.server = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a = loopback(serverPort_);
            // If the accept fails or the server refuses the connection, both sockets are closed
            // and no pair is kept.
            if (p.desk >= 0 && ::connect(p.server, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
                pairs_.push_back(p);
            } else {
                closeFd(p.desk);
                closeFd(p.server);
            }
        }
        for (size_t i = 0; i < pairs_.size(); ++i) {
            Pair& p = pairs_[i];
            const pollfd& d = fds[1 + 2 * i];
            const pollfd& s = fds[2 + 2 * i];
            if (p.desk >= 0 && (d.revents & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t n = ::recv(p.desk, buffer, sizeof buffer, 0);
                // When the desk closes, only the server's write half is shut, so the server sees
                // end of input but can still send.
                if (n <= 0) {
                    closeFd(p.desk);
                    ::shutdown(p.server, SHUT_WR);
                } else if (p.server >= 0) {
                    ::send(p.server, buffer, static_cast<size_t>(n), MSG_NOSIGNAL);
                }
            }
            if (p.server >= 0 && (s.revents & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t n = ::recv(p.server, buffer, sizeof buffer, 0);
                // When the server side ends, both ends close, leaving the pair to be erased below.
                if (n <= 0) {
                    closeFd(p.server);
                    closeFd(p.desk);
                } else if (p.desk >= 0) {
                    ::send(p.desk, buffer, static_cast<size_t>(n), MSG_NOSIGNAL);
                }
            }
        }
        // Pairs closed on both sides are done with.
        std::erase_if(pairs_, [](const Pair& p) { return p.desk < 0 && p.server < 0; });
    }
}

}  // namespace ledgertest
