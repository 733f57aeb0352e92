/*
 * Hands a versioned scene to the threads that stream it, and limits how long an accepted
 * connection may take over its request. A publisher replaces the scene and raises the version
 * under one mutex; a stream passes the last version it sent to next() until that returns false.
 * For connections, the pool adopts the new socket on enqueue, a watcher thread shuts down those
 * still held past their deadline, and the worker releases the entry once its job returns.
 */
#include "app/desktop/channel.h"

#include <fcntl.h>

#include <cstdlib>
#include <utility>

namespace vantorix::app {

std::shared_ptr<EventChannel::Slot> EventChannel::open() {
  std::lock_guard lock(mutex_);
  if (stopping_ || open_ >= most_) return nullptr;
  ++open_;
  return std::make_shared<Slot>(*this);
}

// Locks the channel's mutex, so the channel must outlive each of its slots.
EventChannel::Slot::~Slot() {
  std::lock_guard lock(channel_.mutex_);
  --channel_.open_;
}

int EventChannel::openStreams() const {
  std::lock_guard lock(mutex_);
  return open_;
}

void EventChannel::publish(std::string scene, std::string delta) {
  {
    std::lock_guard lock(mutex_);
    scene_ = std::move(scene);
    delta_ = std::move(delta);
    ++version_;
  }
  changed_.notify_all();
}

void EventChannel::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
}

std::string EventChannel::scene() const {
  std::lock_guard lock(mutex_);
  return scene_;
}

std::uint64_t EventChannel::version() const {
  std::lock_guard lock(mutex_);
  return version_;
}

// With sent at 4, version 5 gives the delta, but version 6 gives the whole scene, since version
// 5's delta is already overwritten. Before the first publish both numbers are 0, so a stream gets
// heartbeats only.
bool EventChannel::next(std::uint64_t& sent, std::string& message) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, heartbeat_, [&] { return stopping_ || version_ != sent; });
  if (stopping_) return false;
  // The comment line costs the reader nothing; its write fails once the reader has gone.
  if (version_ == sent)
    message = ": still here\n\n";
  else
    message = "data: " + (sent != 0 && sent + 1 == version_ && !delta_.empty() ? delta_ : scene_) + "\n\n";
  sent = version_;
  return true;
}

}  // namespace vantorix::app

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorix::app {

namespace {
// Set around each pool job, so the static requestRead() finds its connection without an argument;
// on other threads it does nothing.
thread_local std::shared_ptr<ConnectionWatch::Entry> tCurrent;
thread_local ConnectionWatch* tWatch = nullptr;

int localPort(int fd) {
  sockaddr_storage a{};
  socklen_t n = sizeof a;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) return -1;
  if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port);
  return -1;
}
}  // namespace

ConnectionWatch::~ConnectionWatch() { stop(); }

void ConnectionWatch::start(int port) {
  port_ = port;
  watcher_ = std::thread([this] { watch(); });
}

void ConnectionWatch::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Joined without the mutex, which the watcher needs in order to see stopping_ and leave. A
  // second call finds nothing to join and an empty map.
  if (watcher_.joinable()) watcher_.join();
  std::lock_guard lock(mutex_);
  for (auto& [_, e] : open_)
    if (e->copy >= 0) ::close(std::exchange(e->copy, -1));
  open_.clear();
}

std::shared_ptr<ConnectionWatch::Entry> ConnectionWatch::adopt() {
  // The socket just accepted: on the server's port, connected, and of an inode not seen yet.
  DIR* d = ::opendir("/proc/self/fd");
  if (!d) return nullptr;
  std::shared_ptr<Entry> found;
  std::lock_guard lock(mutex_);
  while (dirent* de = ::readdir(d)) {
    int fd = std::atoi(de->d_name);
    if (de->d_name[0] < '0' || de->d_name[0] > '9' || fd == ::dirfd(d)) continue;
    struct stat st {};
    // A copy shares its socket's inode, so this skips our own copies as well as connections
    // already watched.
    if (::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode) || open_.count(st.st_ino)) continue;
    sockaddr_storage peer{};
    socklen_t n = sizeof peer;
    // The listening socket has the same port but no peer, so getpeername rules it out.
    if (localPort(fd) != port_ || ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &n) != 0) continue;
    auto e = std::make_shared<Entry>();
    e->copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (e->copy < 0) continue;
    e->inode = st.st_ino;
    e->deadline = std::chrono::steady_clock::now() + limit_;
    open_[st.st_ino] = e;
    found = e;
    break;  // one accept, one new socket
  }
  ::closedir(d);
  wake_.notify_all();
  return found;
}

void ConnectionWatch::serving(std::shared_ptr<Entry> e) { tCurrent = std::move(e); }

void ConnectionWatch::requestRead() {
  if (!tCurrent || !tWatch) return;
  std::lock_guard lock(tWatch->mutex_);
  tCurrent->held = false;
}

void ConnectionWatch::release(const std::shared_ptr<Entry>& e) {
  if (!e) return;
  std::lock_guard lock(mutex_);
  if (e->copy >= 0) ::close(std::exchange(e->copy, -1));
  open_.erase(e->inode);
}

void ConnectionWatch::watch() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    auto now = std::chrono::steady_clock::now();
    for (auto& [_, e] : open_)
      if (e->held && e->copy >= 0 && e->deadline <= now) {
        // Ends the connection under the worker's read: it answers nothing and lets go.
        ::shutdown(e->copy, SHUT_RDWR);
        // Cleared so that later rounds don't shut it down again; the entry and its copy stay until
        // release() or stop().
        e->held = false;
      }
    // Lets go of the mutex while waiting, so adopt() and release() can run. A deadline is noticed
    // up to about 100 ms late.
    wake_.wait_for(lock, std::chrono::milliseconds(100));
  }
}

void WatchedPool::enqueue(std::function<void()> fn) {
  // Adopted before the job is queued: later, several unseen sockets could match. Without an entry
  // the job still runs, with no deadline.
  auto e = watch_.adopt();
  pool_.enqueue([this, fn = std::move(fn), e] {
    tWatch = &watch_;
    ConnectionWatch::serving(e);
    fn();
    ConnectionWatch::serving(nullptr);
    watch_.release(e);
  });
}

}  // namespace vantorix::app
