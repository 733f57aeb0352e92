#pragma once
// The page's event streams: at most a few at once, each woken by a new scene or by a heartbeat
// every second, so a stream whose reader went away is noticed and gives its worker back.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace vantorix::app {

class EventChannel {
 public:
  explicit EventChannel(int most, std::chrono::milliseconds heartbeat = std::chrono::seconds(1))
      : most_(most), heartbeat_(heartbeat) {}

  // A place among the open streams, given back when the last copy goes; empty when all are taken.
  class Slot;
  std::shared_ptr<Slot> open();
  int openStreams() const;

  // A new scene for every stream: SCENE whole, and DELTA what changed from the one before it
  // ("" when there is none to send).
  void publish(std::string scene, std::string delta = {});
  // Ends every stream; open() gives nothing from then on.
  void stop();
  std::string scene() const;
  std::uint64_t version() const;

  // What a stream that has sent version SENT sends next once the scene changes: the change alone
  // to a stream that sent the version before, else the whole scene (a stream's first message is
  // always whole); a comment after a heartbeat without change; false once the channel stops.
  bool next(std::uint64_t& sent, std::string& message);

 private:
  const int most_;
  const std::chrono::milliseconds heartbeat_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string scene_, delta_;
  std::uint64_t version_ = 0;
  int open_ = 0;
  bool stopping_ = false;
};

class EventChannel::Slot {
 public:
  explicit Slot(EventChannel& c) : channel_(c) {}
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;
  ~Slot();

 private:
  EventChannel& channel_;
};

}  // namespace vantorix::app

#include <httplib.h>

#include <map>
#include <thread>

namespace vantorix::app {

// A deadline on each connection's request as a whole, headers and body together, not on each
// read: a client that sends a byte a second is cut off when its time is up, and its worker is
// free again. The library hands a worker its socket without a hook, so the pool finds the
// socket it was just given among the process's descriptors (the one on the server's port it
// has not seen, told apart by its inode) and keeps a copy of it to shut down.
class ConnectionWatch {
 public:
  explicit ConnectionWatch(std::chrono::milliseconds limit) : limit_(limit) {}
  ~ConnectionWatch();
  void start(int port);  // watches connections accepted on PORT
  void stop();

  struct Entry;
  // On the listening thread, right after an accept: the new connection, watched from now.
  std::shared_ptr<Entry> adopt();
  // On the worker: the connection served from now on is no longer held to the deadline (its
  // request is read whole, or it is an event stream let in).
  static void requestRead();
  static void serving(std::shared_ptr<Entry> e);
  void release(const std::shared_ptr<Entry>& e);

 private:
  void watch();
  const std::chrono::milliseconds limit_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<unsigned long, std::shared_ptr<Entry>> open_;  // by the socket's inode
  bool stopping_ = false;
  std::thread watcher_;
};

struct ConnectionWatch::Entry {
  int copy = -1;  // a descriptor of our own on the socket
  unsigned long inode = 0;
  std::chrono::steady_clock::time_point deadline;
  bool held = true;  // still held to the deadline
};

// The worker pool, each job watched.
class WatchedPool : public httplib::TaskQueue {
 public:
  WatchedPool(std::size_t workers, ConnectionWatch& watch) : pool_(workers), watch_(watch) {}
  void enqueue(std::function<void()> fn) override;
  void shutdown() override { pool_.shutdown(); }

 private:
  httplib::ThreadPool pool_;
  ConnectionWatch& watch_;
};

}  // namespace vantorix::app
