// Tv2HtmlEdit: the chat editor (TV2RichEdit) as an object of the XML
// layouts. The editor's window control starts hidden, without a border, at
// (10, 10, 100, 50) and then follows the object's rectangle and visibility.
//
// Ownership: the object owns the editor and its control. GUI thread only.
#pragma once

#include <memory>

#include "richedit.h"
#include "uv2HostedCtl.h"
#include "uv2RichEdit.h"

class Tv2HtmlEdit : public Tv2HostedCtl {
  VG_CLASS(Tv2HtmlEdit)
 public:
  explicit Tv2HtmlEdit(Tv2CustMng* AMng);
  ~Tv2HtmlEdit() override;

  TV2RichEdit& Obj() { return *FEdit; }
  plat::RichEditControl& Control() { return *FControl; }


 private:
  std::unique_ptr<TV2RichEdit> FEdit;
  std::unique_ptr<plat::RichEditControl> FControl;
};
