#pragma once
// The files the shell has handed to one page of the web process, each under a
// one-time ticket: the file (an open descriptor) and the bridge's request for
// it arrive in either order, the first request takes it, and whatever the page
// has not taken is closed when the page goes. Kept apart from WebKit so it
// can be tested by itself.
#include <unistd.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace quorvane::web_extension {

// Text comes as UTF-8, or as UTF-16 in this machine's byte order when it has
// letters beyond Latin-1.
enum class FileKind { Bytes, Text, Utf16Text };

// An open descriptor, closed when its owner ends.
class OwnedFd {
  public:
    OwnedFd() = default;
    explicit OwnedFd(int fd) : fd_(fd) {}
    OwnedFd(OwnedFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    OwnedFd& operator=(OwnedFd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    ~OwnedFd() { reset(); }

    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
};

struct HandedFile {
    OwnedFd fd;
    FileKind kind = FileKind::Bytes;
};

class FileHandoffs {
  public:
    // Called once per request: with the file, or with no descriptor and the
    // reason it was refused.
    using Taker = std::function<void(HandedFile file, const std::string& error)>;

    // A file from the shell. One whose ticket was already asked for goes to
    // that request; a ticket seen before is not accepted twice.
    void arrive(const std::string& ticket, HandedFile file) {
        if (!seen_.insert(ticket).second)
            return;
        if (auto waiting = waiting_.find(ticket); waiting != waiting_.end()) {
            Taker taker = std::move(waiting->second);
            waiting_.erase(waiting);
            taken_.insert(ticket);
            taker(std::move(file), {});
            return;
        }
        held_.emplace(ticket, std::move(file));
    }

    // The bridge's request for a ticket: answered now when the file is here or
    // the ticket was already taken, else when the file arrives or the request
    // is given up.
    void take(const std::string& ticket, Taker taker) {
        if (taken_.contains(ticket) || waiting_.contains(ticket)) {
            taker({}, "this file was already taken");
            return;
        }
        if (auto held = held_.find(ticket); held != held_.end()) {
            HandedFile file = std::move(held->second);
            held_.erase(held);
            taken_.insert(ticket);
            taker(std::move(file), {});
            return;
        }
        waiting_.emplace(ticket, std::move(taker));
    }

    // A request whose file did not come in time; a file that comes later is
    // closed unread.
    void give_up(const std::string& ticket, const std::string& error) {
        auto waiting = waiting_.find(ticket);
        if (waiting == waiting_.end())
            return;
        Taker taker = std::move(waiting->second);
        waiting_.erase(waiting);
        taken_.insert(ticket);
        seen_.insert(ticket);
        taker({}, error);
    }

    // The page went: every file not taken is closed and no request answered.
    void drop_all() {
        held_.clear();
        waiting_.clear();
        taken_.clear();
        seen_.clear();
    }

    std::size_t held() const { return held_.size(); }
    bool waits_for(const std::string& ticket) const { return waiting_.contains(ticket); }

  private:
    std::map<std::string, HandedFile> held_;
    std::map<std::string, Taker> waiting_;
    std::set<std::string> taken_;
    std::set<std::string> seen_;
};

}  // namespace quorvane::web_extension
