/*
 * Hands out a new linked list, pollex::TsLinkList, through its IsLinkList interface.
 */
#include "uLinkList.h"
#include "uPollexExports.h"
#include "uv4Factory.h"

POLLEX_EXPORT void __Get_sLinkList_Class(IsLinkList** out) { v4Deliver<pollex::TsLinkList>(out, "__Get_sLinkList_Class"); }
