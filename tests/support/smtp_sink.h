// A local SMTP server for tests: listens on 127.0.0.1 (a free port), takes every message it is
// sent (or refuses recipients with 550 when told to), and keeps what it received.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qx::test {

// One background thread accepts connections in turn and runs each SMTP dialogue to its end, so a
// second client waits in the listen queue until the first is done. A message joins the shared
// list, under the mutex, before its final 250 goes out: a client that has seen that reply finds
// the message in mails().
class SmtpSink {
 public:
  struct Mail {
    // The whole command line as received, verb included, not the bare address; the entries of to
    // are the same.
    std::string from;
    std::vector<std::string> to;
    std::string data;
  };

  explicit SmtpSink(bool refuseRecipients = false) : refuse_(refuseRecipients) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, so bind picks a free one and getsockname reads it back.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    ::listen(fd_, 4);
    // Started last: serve() needs the listening socket, and mu_ and mails_ are already built by
    // now.
    thread_ = std::thread([this] { serve(); });
  }
  ~SmtpSink() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }

  std::string url() const { return "smtp://127.0.0.1:" + std::to_string(port_); }
  std::vector<Mail> mails() {
    std::lock_guard<std::mutex> l(mu_);
    return mails_;
  }

 private:
  void serve() {
    while (!stop_) {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      session(c);
      ::close(c);
    }
  }
  static void say(int c, const std::string& s) { (void)!::write(c, s.data(), s.size()); }
  void session(int c) {
    say(c, "220 sink ESMTP\r\n");
    std::string buf;
    Mail m;
    bool inData = false;
    char chunk[4096];
    for (;;) {
      ssize_t n = ::read(c, chunk, sizeof chunk);
      if (n <= 0) return;
      buf.append(chunk, static_cast<std::size_t>(n));
      // One read may bring several commands or part of one; whole ones are handled here and the
      // rest stays in buf.
      for (;;) {
        if (inData) {
          auto end = buf.find("\r\n.\r\n");
          if (end == std::string::npos) break;
          // Keeps the last line's CRLF but not the dot: for "Hi\r\n.\r\n" end is 2, data gets 4
          // bytes and 7 leave buf.
          m.data = buf.substr(0, end + 2);
          buf.erase(0, end + 5);
          inData = false;
          {
            std::lock_guard<std::mutex> l(mu_);
            mails_.push_back(m);
          }
          m = Mail{};
          say(c, "250 OK\r\n");
          continue;
        }
        auto eol = buf.find("\r\n");
        if (eol == std::string::npos) break;
        std::string line = buf.substr(0, eol);
        buf.erase(0, eol + 2);
        std::string verb = line.substr(0, 4);
        for (auto& ch : verb) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (verb == "EHLO" || verb == "HELO") say(c, "250 sink\r\n");
        else if (verb == "MAIL") m.from = line, say(c, "250 OK\r\n");
        else if (verb == "RCPT") {
          if (refuse_) say(c, "550 5.1.1 buzon inexistente\r\n");
          else m.to.push_back(line), say(c, "250 OK\r\n");
        } else if (verb == "DATA") inData = true, say(c, "354 fin con .\r\n");
        else if (verb == "QUIT") return say(c, "221 adios\r\n");
        else say(c, "250 OK\r\n");
      }
    }
  }

  bool refuse_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mu_;
  std::vector<Mail> mails_;
};

}  // namespace qx::test
