// The visitor interface.
//
// A walk over a container calls one of the two visit operations once per item, with the stop
// flag that it set false before the first item. A visitor derives from Callback<T>, keeps what it
// needs as members and overrides the operation its walk calls; the other keeps its default, which
// records and returns 5012 (not supported). Setting *stop ends the walk after the current item
// without error; a non-zero result ends it too and becomes the walk's result.
//
// Walks that call VisitEntry: the item-set walk of the engine, the key-value maps' WalkUpdate and
// the environment-variable map's Walk. Walks that call Visit: the language walk of the
// multilingual texts and the string map's Walk.
#pragma once

#include "Log/log.h"

template <class T>
class Callback {
 public:
  virtual ~Callback() = default;
  [[nodiscard]] virtual Status Visit(T* item, bool* stop) {
    (void)item;
    (void)stop;
    return GLOG_TRACE(STATUS_NOT_SUPPORTED);
  }
  [[nodiscard]] virtual Status VisitEntry(T* item, bool* stop) {
    (void)item;
    (void)stop;
    return GLOG_TRACE(STATUS_NOT_SUPPORTED);
  }
};
