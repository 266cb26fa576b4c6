/*
 * Hands out the camera list object through an exported factory function.
 */
#include "uv4Factory.h"
#include "uv4VideoDrvList.h"
#include "uv4VideoExports.h"

V4_EXPORT void __Get_VideoDrvList_Class(Iv4VideoDrvList** Intf) {
  v4Deliver<Tv4VideoDrvList>(Intf, "__Get_VideoDrvList_Class");
}
