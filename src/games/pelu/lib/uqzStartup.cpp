/*
 * Publishes the log sender and the block pool through global pointers, each set once its object is
 * ready and cleared before that object is destroyed.
 */
#include "uqzStartup.h"

#include "path.h"
#include "uqzObject.h"

TqzStartup::TqzStartup() : TqzStartup(TOptions{}) {}

TqzStartup::TqzStartup(const TOptions& Options) {
  SetAppName(plat::ExecutableName());
  log_ = std::make_unique<TqzLog>(Options.LogPort);
  qzLog.store(log_.get(), std::memory_order_release);
  pool_ = std::make_unique<TMemMng>();
  pool_->SetName("MemMng");
  pool_->Init(Options.PoolCapacity);
  MemMng = pool_.get();
}

TqzStartup::~TqzStartup() {
  MemMng = nullptr;
  pool_.reset();
  qzLog.store(nullptr, std::memory_order_release);
  log_.reset();
}
