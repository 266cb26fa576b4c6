/*
 * Hands out a new linked list built on TsThreadSafe, through its IsThreadSafeLinkList interface.
 */
#include "uLinkList.h"
#include "uPollexExports.h"
#include "uv4Factory.h"

POLLEX_EXPORT void __Get_sThreadSafe_LinkList_Class(IsThreadSafeLinkList** out) { v4Deliver<pollex::TsThreadSafeLinkList>(out, "__Get_sThreadSafe_LinkList_Class"); }
