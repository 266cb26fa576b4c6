// Named object base of the lamp-wheel class library, and the program name
// that its log lines carry.
//
// TqzObject carries a name only; TqzLogObjct adds LogFmt, which writes one
// log line "app:<program> Name:<object name> message:<text>". Objects are
// owned by whoever creates them; none of them locks (the thread-safe
// wrappers do).
#pragma once

#include <string>
#include <string_view>

#include "types.h"

// The program file's name without its folder; set by the start-up object.
AnsiString AppName();
void SetAppName(AnsiString Name);

class TqzObject {
 public:
  TqzObject() = default;
  TqzObject(const TqzObject&) = delete;
  TqzObject& operator=(const TqzObject&) = delete;
  virtual ~TqzObject() = default;

  // Wrappers override it to name their inner object as well.
  virtual void SetName(const AnsiString& Name) { name_ = Name; }
  const AnsiString& Name() const { return name_; }

 private:
  AnsiString name_;
};

class TqzLogObjct : public TqzObject {
 public:
  // One log line: "app:%s Name:%s message:" and then Fmt filled with Args.
  void LogFmt(const char* Fmt, ...) const __attribute__((format(printf, 2, 3)));
};
