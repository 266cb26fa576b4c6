// Start-up of the lamp-wheel class library, in one object instead of
// per-unit initialisation: program name, log sender, then the block pool;
// the end goes in reverse, so the pool is freed before the log sender.
// One instance at a time, created by main (or a test) before any container
// and destroyed after the last one.
#pragma once

#include <memory>

#include "types.h"
#include "uMemMng.h"
#include "uqzLog.h"

class TqzStartup {
 public:
  struct TOptions {
    Integer PoolCapacity = TMemMng::kDefaultCapacity;
    Word LogPort = TqzLog::kLogPort;
  };
  TqzStartup();
  explicit TqzStartup(const TOptions& Options);
  ~TqzStartup();
  TqzStartup(const TqzStartup&) = delete;
  TqzStartup& operator=(const TqzStartup&) = delete;

 private:
  std::unique_ptr<TqzLog> log_;
  std::unique_ptr<TMemMng> pool_;
};
