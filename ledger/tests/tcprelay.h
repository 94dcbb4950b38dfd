#pragma once
// A relay on 127.0.0.1 between desks and a server, which a test cuts at the moment it
// chooses: the desk's side alone (the server goes on and its answers are lost), or both.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace ledgertest {

class TcpRelay {
  public:
    explicit TcpRelay(int serverPort);  // listens on a free port of 127.0.0.1
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    int port() const { return port_; }
    // Closes the desk's side of every connection open now; their server side stays open and
    // what the server sends on them is dropped. Returns once done.
    void cutDeskSide();
    // Closes the server's side of the connections whose desk side was cut.
    void cutServerSide();

  private:
    struct Pair {
        int desk = -1;
        int server = -1;
    };
    enum class Command { None, CutDesk, CutServer };
    void run();
    void command(Command c);

    int serverPort_;
    int listen_ = -1;
    int port_ = 0;
    std::vector<Pair> pairs_;
    std::mutex mutex_;
    std::condition_variable done_;
    Command pending_ = Command::None;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace ledgertest
