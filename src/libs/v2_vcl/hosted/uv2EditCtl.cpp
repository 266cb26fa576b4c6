/*
 * Registers the edit and the memo, each with its ReadOnly property.
 */
#include "uv2EditCtl.h"

VG_CLASS_BEGIN(Tv2Edit, Tv2CustButton)
  P::Prop("ReadOnly", &Self::ReadOnly, &Self::SetReadOnly),
VG_CLASS_END

VG_CLASS_BEGIN(Tv2Memo, Tv2CustButton)
  P::Prop("ReadOnly", &Self::ReadOnly, &Self::SetReadOnly),
VG_CLASS_END
