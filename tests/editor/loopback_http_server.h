// A one-file HTTP server on 127.0.0.1 for the release-check tests: it
// answers every GET with one status and body, records each request's head,
// and can hold a connection open without answering until released.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace editortest {

// Runs one background thread that accepts loopback connections one at a time, reads each request
// up to its blank line, records it and sends back the status and body the test has set. The
// constructor is already listening when it starts that thread, so url() can be used at once. The
// test and server threads share the reply and the request list under one mutex; the stop and stall
// switches are atomics that the loop polls. Because connections are served in turn, a stalled one
// also keeps later ones waiting.
class LoopbackHttpServer {
public:
    LoopbackHttpServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port; getsockname below reads back which one.
        addr.sin_port = 0;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        ::listen(listener_, 8);
        // Started last, since serve() polls the listener straight away.
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackHttpServer() {
        // The flag must precede the join, as it ends both the accept loop and a stall. The
        // listener is closed only after the join, so the thread never polls a closed descriptor.
        stop_.store(true);
        thread_.join();
        ::close(listener_);
    }

    // A port on which nothing listens (bound, then closed again).
    static int closedPort() {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
        ::close(s);
        return ntohs(addr.sin_port);
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api/products/orvane/release"; }
    void answer(int status, std::string body) {
        std::lock_guard<std::mutex> hold(lock_);
        status_ = status;
        body_ = std::move(body);
    }
    // While stalled, a request is read and then left unanswered.
    void stall(bool on) { stalled_.store(on); }
    std::vector<std::string> requests() const {
        std::lock_guard<std::mutex> hold(lock_);
        return requests_;
    }

private:
    void serve() {
        while (!stop_.load()) {
            pollfd p{listener_, POLLIN, 0};
            // The 10 ms limit brings an idle loop back to check the stop flag.
            if (::poll(&p, 1, 10) <= 0) continue;
            const int c = ::accept(listener_, nullptr, nullptr);
            if (c < 0) continue;
            std::string head;
            char buf[2048];
            // A head may arrive in pieces. A second of silence or a closed connection ends the
            // wait, and what came so far is still recorded.
            while (head.find("\r\n\r\n") == std::string::npos) {
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, 1000) <= 0) break;
                const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                head.append(buf, static_cast<size_t>(n));
            }
            std::string reply;
            {
                std::lock_guard<std::mutex> hold(lock_);
                // Recorded and composed before the stall, so a test can see a held request, and a
                // later answer() changes only the requests after it.
                requests_.push_back(head);
                reply = "HTTP/1.1 " + std::to_string(status_) + " Status\r\nContent-Type: application/json\r\n" +
                        "Content-Length: " + std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
            }
            while (stalled_.load() && !stop_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            for (size_t sent = 0; sent < reply.size();) {
                // A send may take only part of the reply. MSG_NOSIGNAL makes a client that hung up
                // an error here instead of a SIGPIPE that ends the test program.
                const ssize_t n = ::send(c, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
            ::close(c);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> stalled_{false};
    mutable std::mutex lock_;
    int status_ = 200;
    std::string body_;
    std::vector<std::string> requests_;
};

}  // namespace editortest
