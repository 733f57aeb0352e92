#pragma once

#include <string>
#include <unordered_set>

extern "C" {
#include <paradox.h>
}

namespace host::paradox {

// One pxlib document. pxlib's messages are kept here instead of being printed, and every
// block it allocates for the document is tracked so that the session frees it all on the way
// out: pxlib 0.6.8 leaks its stream record on PX_close and its header on some failed opens.
class PxSession {
 public:
  PxSession();
  ~PxSession();
  PxSession(const PxSession&) = delete;
  PxSession& operator=(const PxSession&) = delete;

  // Null only when pxlib could not set up a document at all.
  pxdoc_t* doc() const { return doc_; }

  // The first thing pxlib reported, error or warning; empty while it has said nothing.
  const std::string& firstMessage() const { return firstMessage_; }

 private:
  static void onError(pxdoc_t* p, int level, const char* message, void* self);
  static void* onMalloc(pxdoc_t* p, size_t size, const char* caller);
  static void* onRealloc(pxdoc_t* p, void* mem, size_t size, const char* caller);
  static void onFree(pxdoc_t* p, void* mem);
  static PxSession* owner(pxdoc_t* p);

  pxdoc_t* doc_ = nullptr;
  std::string firstMessage_;
  std::unordered_set<void*> live_;
};

}  // namespace host::paradox
