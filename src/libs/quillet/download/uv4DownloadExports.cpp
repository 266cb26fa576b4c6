/*
 * Exports the C-named factory that delivers THttpDownload through its interface.
 */
#include "uv4DownloadExports.h"

#include "uv4Factory.h"
#include "uv4HttpDownload.h"

V4_EXPORT void __Get_Http_DownLoad_Class(Iv4HttpDownload** Intf) {
  v4Deliver<THttpDownload>(Intf, "__Get_Http_DownLoad_Class");
}
