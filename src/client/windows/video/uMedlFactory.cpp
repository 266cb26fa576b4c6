/*
 * Supplies one replaceable set of functions that create codec receivers and senders and count
 * cameras.
 */
#include "uMedlFactory.h"

#include "uQuillet_Intf.h"

extern "C" void __Get_VideoDrvList_Class(Iv4VideoDrvList** Intf);

namespace {

TMedlFactories Library() {
  TMedlFactories f;
  f.NewRecv = [] {
    TIntf<Imedl_Recv> r;
    __Get_medl_Recv(r.put());
    return r;
  };
  f.NewSender = [] {
    TIntf<Imedl_Sender> s;
    __Get_medl_Sender(s.put());
    return s;
  };
  f.VideoDeviceCount = []() -> Integer {
    TIntf<Iv4VideoDrvList> list;
    __Get_VideoDrvList_Class(list.put());
    return list ? list->GetCount() : 0;
  };
  return f;
}

}  // namespace

TMedlFactories& MedlFactories() {
  static TMedlFactories f = Library();
  return f;
}

// Assigns into the same object, so references obtained earlier from MedlFactories() see the
// restored functions too.
void ResetMedlFactories() { MedlFactories() = Library(); }
