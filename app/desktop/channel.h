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

  // A new scene for every stream.
  void publish(std::string scene);
  // Ends every stream; open() gives nothing from then on.
  void stop();
  std::string scene() const;
  std::uint64_t version() const;

  // What a stream that has sent version SENT sends next: the scene once it changes, a comment
  // after a heartbeat without change; false once the channel stops.
  bool next(std::uint64_t& sent, std::string& message);

 private:
  const int most_;
  const std::chrono::milliseconds heartbeat_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string scene_;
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
