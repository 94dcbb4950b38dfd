#pragma once
// A relay on 127.0.0.1 between a desk and a Firebird server, for one database's connections: the
// desk connects to the relay's port, the relay to the server's. `cut` closes both sockets of every
// connection it carries at that moment, as a broken link would (`cutLeavingServer` the desk's side
// only, as a link broken near the desk leaves the server unaware); later connections are carried
// again, so that the next start of the desk reaches the database the same way, unless the relay
// is told to refuse them for a while (`refuse`).

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

namespace testsupport {

class TcpRelay {
  public:
    explicit TcpRelay(int serverPort) : serverPort_(serverPort) {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listen_, 16);
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        int fds[2];
        if (::pipe(fds) == 0) {
            wakeRead_ = fds[0];
            wakeWrite_ = fds[1];
        }
        thread_ = std::thread([this] { run(); });
    }
    ~TcpRelay() {
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        wake();
        thread_.join();
        ::close(listen_);
        ::close(wakeRead_);
        ::close(wakeWrite_);
    }
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    int port() const { return port_; }
    // The connections the relay has taken so far (each attempt of a client to connect).
    int accepted() const { return accepted_; }

    // Closes both sockets of every connection carried now (the server side with a reset) and
    // returns how many there were, once they are closed; -1 when the relay did not answer in time.
    int cut() { return cutLinks(false); }
    // The same, but only the desk's sockets are closed: the server's stay open and silent until
    // the relay ends, as a link broken near the desk leaves them, so that the server keeps the
    // desk's attachments and their transactions.
    int cutLeavingServer() { return cutLinks(true); }
    // While set, every new connection is closed as soon as it is taken (the server out of reach
    // for the desk, though it runs); connections carried already go on.
    void refuse(bool on) { refusing_ = on; }
    // The connections refused so far.
    int refused() const { return refused_; }

  private:
    struct Link {
        int desk = -1, server = -1;
    };

    int cutLinks(bool silentServer) {
        std::unique_lock<std::mutex> lock(m_);
        silentServer_ = silentServer;
        const int asked = ++cutsAsked_;
        lock.unlock();
        wake();
        lock.lock();
        if (!done_.wait_for(lock, std::chrono::seconds(30), [&] { return cutsDone_ >= asked; }))
            return -1;
        return lastCut_;
    }

    void wake() {
        const char c = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeWrite_, &c, 1);
    }

    static void closeHard(int fd) {
        const linger l{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        ::close(fd);
    }

    // Sends all of `n` bytes; false when the other side is gone.
    static bool sendAll(int fd, const char* data, ssize_t n) {
        while (n > 0) {
            const ssize_t k = ::send(fd, data, size_t(n), MSG_NOSIGNAL);
            if (k <= 0)
                return false;
            data += k;
            n -= k;
        }
        return true;
    }

    int connectServer() const {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(serverPort_));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    void run() {
        std::vector<Link> links;
        std::vector<int> silent;  // the server's sockets of links cut on the desk's side only
        std::vector<char> buffer(65536);
        for (;;) {
            std::vector<pollfd> fds{{listen_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
            for (const Link& l : links) {
                fds.push_back({l.desk, POLLIN, 0});
                fds.push_back({l.server, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), -1) < 0)
                continue;
            if (fds[1].revents) {
                char drain[64];
                [[maybe_unused]] const ssize_t n = ::read(wakeRead_, drain, sizeof drain);
                std::lock_guard<std::mutex> lock(m_);
                if (stop_) {
                    for (const Link& l : links) {
                        ::close(l.desk);
                        ::close(l.server);
                    }
                    for (const int fd : silent) ::close(fd);
                    return;
                }
                if (cutsDone_ < cutsAsked_) {
                    for (const Link& l : links) {
                        closeHard(l.desk);
                        if (silentServer_)
                            silent.push_back(l.server);
                        else
                            closeHard(l.server);
                    }
                    lastCut_ = int(links.size());
                    links.clear();
                    cutsDone_ = cutsAsked_;
                    done_.notify_all();
                    continue;
                }
            }
            std::vector<Link> kept;
            for (size_t i = 0; i < links.size(); ++i) {
                const Link& l = links[i];
                bool alive = true;
                for (const auto& [from, to, ev] : {std::tuple{l.desk, l.server, fds[2 + 2 * i].revents},
                                                   std::tuple{l.server, l.desk, fds[3 + 2 * i].revents}}) {
                    if (!alive || !ev)
                        continue;
                    const ssize_t n = ::recv(from, buffer.data(), buffer.size(), 0);
                    alive = n > 0 && sendAll(to, buffer.data(), n);
                }
                if (alive) {
                    kept.push_back(l);
                } else {
                    ::close(l.desk);
                    ::close(l.server);
                }
            }
            links = std::move(kept);
            if (fds[0].revents & POLLIN) {
                const int desk = ::accept(listen_, nullptr, nullptr);
                if (desk >= 0 && refusing_) {
                    ++accepted_;
                    ++refused_;
                    closeHard(desk);
                } else if (desk >= 0) {
                    ++accepted_;
                    const int server = connectServer();
                    if (server < 0)
                        ::close(desk);
                    else
                        links.push_back({desk, server});
                }
            }
        }
    }

    int serverPort_ = 0;
    int port_ = 0;
    int listen_ = -1, wakeRead_ = -1, wakeWrite_ = -1;
    std::thread thread_;
    std::mutex m_;
    std::condition_variable done_;
    bool stop_ = false;
    bool silentServer_ = false;
    int cutsAsked_ = 0, cutsDone_ = 0, lastCut_ = 0;
    std::atomic<int> accepted_{0};
    std::atomic<bool> refusing_{false};
    std::atomic<int> refused_{0};
};

}  // namespace testsupport
