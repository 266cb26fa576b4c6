// Requests reaching the SQL-over-UDP server: buffer-command frames, the
// request record, the compressed request document; and result documents
// and SQL texts as the client and the parameter scanner read them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "db.h"
#include "uBufCmd.h"
#include "uXmlTable.h"
#include "uv4db_Server.h"

// Lets the first byte modulo 4 pick a reader and hands it the bytes behind that selector, so a
// first byte of 6 reaches the table reader (6 % 4 = 2). Case 0 chains its steps, and each runs
// only if the one before succeeded; the others read the input directly. Results are thrown away,
// so what counts is that the parsers survive.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t which = data[0] % 4;
  ++data;
  --size;
  const auto len = static_cast<Integer>(size);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  switch (which) {
    case 0: {
      bufcmd::TBufCmdFrame f;
      const void* body = data;
      Integer body_len = len;
      // Input that is no valid frame still goes on whole as the request body, so the record reader
      // can be reached without a frame.
      if (bufcmd::ReadFrame(data, len, f)) {
        body = f.Data;
        body_len = f.Size;
      }
      dbudp::TDbRequest r;
      if (dbudp::ReadRequest(body, body_len, r) == dbudp::TDbRequestStatus::Ok) {
        TXmlRequst q;
        if (q.LoadCompressed(r.Xml, 1 << 16)) {
          for (Integer i = 0; i < q.ParamCount() && i < 64; ++i)
            (void)q.ParamValue(q.ParamNameByIndex(i));
          (void)plat::DbScanParams(q.SQL(), true);
        }
      }
      break;
    }
    case 1: {
      TXmlRequst q;
      if (q.LoadFromText(text)) {
        for (Integer i = 0; i < q.ParamCount() && i < 64; ++i) (void)q.ParamValueByIndex(i);
      }
      break;
    }
    case 2: {
      TXmlTable t;
      if (t.LoadFromText(text)) {
        for (int i = 0; !t.Eof() && i < 256; ++i) {
          (void)t.Value(0);
          (void)t.IntByName("id");
          t.Next();
        }
      }
      // The same bytes are read a second time as a response record, whether or not they loaded as
      // a table.
      dbudp::TDbResponse resp;
      (void)dbudp::ReadResponse(data, len, resp);
      break;
    }
    case 3: {
      const auto scan = plat::DbScanParams(text, true);
      (void)scan;
      (void)plat::DbNormalizeDateTime(text);
      break;
    }
  }
  return 0;
}
