#include "app/desktop/channel.h"

namespace vantorix::app {

std::shared_ptr<EventChannel::Slot> EventChannel::open() {
  std::lock_guard lock(mutex_);
  if (stopping_ || open_ >= most_) return nullptr;
  ++open_;
  return std::make_shared<Slot>(*this);
}

EventChannel::Slot::~Slot() {
  std::lock_guard lock(channel_.mutex_);
  --channel_.open_;
}

int EventChannel::openStreams() const {
  std::lock_guard lock(mutex_);
  return open_;
}

void EventChannel::publish(std::string scene) {
  {
    std::lock_guard lock(mutex_);
    scene_ = std::move(scene);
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

bool EventChannel::next(std::uint64_t& sent, std::string& message) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, heartbeat_, [&] { return stopping_ || version_ != sent; });
  if (stopping_) return false;
  // The comment line costs the reader nothing; its write fails once the reader has gone.
  message = version_ == sent ? std::string(": still here\n\n") : "data: " + scene_ + "\n\n";
  sent = version_;
  return true;
}

}  // namespace vantorix::app
