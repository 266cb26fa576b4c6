/*
 * Exports a C-named factory for each lock wrapper around a hash, list, queue or packet container.
 * Each one picks the concrete class as a template argument and leaves the delivery to v4Deliver,
 * passing its own exported name along. What the caller receives is the wrapper's interface; the
 * collection inside is reached by calling Lock on it, and each Lock needs a matching Unlock from
 * the same thread.
 */
#include "uv4ThreadSafe.h"

#include "uv4Factory.h"

extern "C" {
__attribute__((visibility("default"))) void __Get_ThreadSafeHash_Class(Iv4ThreadSafeHash** out) {
  v4Deliver<Tv4ThreadSafeHash>(out, "__Get_ThreadSafeHash_Class");
}
__attribute__((visibility("default"))) void __Get_ThreadSafeMemHash_Class(
    Iv4ThreadSafeMemHash** out) {
  v4Deliver<Tv4ThreadSafeMemHash>(out, "__Get_ThreadSafeMemHash_Class");
}
__attribute__((visibility("default"))) void __Get_ThreadSafeList_Class(Iv4ThreadSafeList** out) {
  v4Deliver<Tv4ThreadSafeList>(out, "__Get_ThreadSafeList_Class");
}
__attribute__((visibility("default"))) void __Get_ThreadSafeMemList_Class(
    Iv4ThreadSafeMemList** out) {
  v4Deliver<Tv4ThreadSafeMemList>(out, "__Get_ThreadSafeMemList_Class");
}
__attribute__((visibility("default"))) void __Get_ThreadSafeQueue_Class(
    Iv4ThreadSafeQueue** out) {
  v4Deliver<Tv4ThreadSafeQueue>(out, "__Get_ThreadSafeQueue_Class");
}
__attribute__((visibility("default"))) void __Get_ThreadSafeMemQueue_Class(
    Iv4ThreadSafeMemQueue** out) {
  v4Deliver<Tv4ThreadSafeMemQueue>(out, "__Get_ThreadSafeMemQueue_Class");
}
__attribute__((visibility("default"))) void __Get_ThreadSafePackCache_Class(
    Iv4ThreadSafePackCache** out) {
  v4Deliver<Tv4ThreadSafePackCache>(out, "__Get_ThreadSafePackCache_Class");
}
__attribute__((visibility("default"))) void __Get_ThreadSafePackList_Class(
    Iv4ThreadSafePackList** out) {
  v4Deliver<Tv4ThreadSafePackList>(out, "__Get_ThreadSafePackList_Class");
}
}
