#include "host/paradox/px_session.h"

#include <cstdlib>

namespace host::paradox {

namespace {

// PX_new3 allocates the document itself before the document can point back at us.
thread_local PxSession* constructing = nullptr;

}  // namespace

PxSession::PxSession() {
  constructing = this;
  doc_ = PX_new3(&PxSession::onError, &PxSession::onMalloc, &PxSession::onRealloc, &PxSession::onFree, this);
  constructing = nullptr;
}

PxSession::~PxSession() {
  if (doc_) PX_delete(doc_);
  // Whatever PX_delete missed (the stream record of a stream pxlib did not open itself,
  // a header from a failed open).
  for (void* mem : live_) std::free(mem);
}

PxSession* PxSession::owner(pxdoc_t* p) {
  return p ? static_cast<PxSession*>(p->errorhandler_user_data) : constructing;
}

void PxSession::onError(pxdoc_t*, int level, const char* message, void* self) {
  auto* session = static_cast<PxSession*>(self);
  if (!session || !session->firstMessage_.empty()) return;
  session->firstMessage_ = message && *message ? message : "pxlib error " + std::to_string(level);
}

void* PxSession::onMalloc(pxdoc_t* p, size_t size, const char*) {
  PxSession* session = owner(p);
  // Zeroed: PX_create_fp leaves header members unset and then writes them into the file.
  void* mem = std::calloc(1, size ? size : 1);
  if (mem && session) session->live_.insert(mem);
  return mem;
}

void* PxSession::onRealloc(pxdoc_t* p, void* mem, size_t size, const char*) {
  PxSession* session = owner(p);
  void* grown = std::realloc(mem, size ? size : 1);
  if (grown && session) {
    if (mem) session->live_.erase(mem);
    session->live_.insert(grown);
  }
  return grown;
}

void PxSession::onFree(pxdoc_t* p, void* mem) {
  if (!mem) return;
  PxSession* session = owner(p);
  // pxlib frees the document last, through the document; read the owner before it goes.
  if (session) session->live_.erase(mem);
  std::free(mem);
}

}  // namespace host::paradox
