#pragma once
// Owner of a result-buffer chain; releases it with acutRelRb.
#include "host/adsdef.h"

class TGroups {
 public:
  explicit TGroups(resbuf* rb = nullptr) : rb_(rb) {}
  ~TGroups() { acutRelRb(rb_); }
  TGroups(const TGroups&) = delete;
  TGroups& operator=(const TGroups&) = delete;
  resbuf* Get() const { return rb_; }
  resbuf* Release() {
    resbuf* r = rb_;
    rb_ = nullptr;
    return r;
  }

 private:
  resbuf* rb_;
};
