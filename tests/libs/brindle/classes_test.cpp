// The older library's classes where they differ from the first library's:
// the four-drive fingerprint, the muting pass in every mode of the mixer,
// the stream cipher and scrambler shared with the first library, the
// function object's 33-byte address field, and the helper's log line.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "audiomixer.h"
#include "net.h"
#include "sys.h"
#include "uBufferEnc.h"
#include "usPrims.h"
#include "uV2Classes.h"
#include "uV2Function2.h"
#include "uv4LB.h"
#include "uv4Md5.h"
#include "uv4MemoryStream.h"
#include "uv4StrCipher.h"

namespace {

using plat::FakeMixer;
using plat::FakeMixerCard;

// Two function objects are asked on the same machine: the older library's must hash the serial of
// C: followed by "000", the first library's the serial alone. With a serial of 1234 that is
// "1234000" against "1234".
TEST(BrindleFunction, FingerprintIsFourDrivesWhereTheFirstLibraryTakesOne) {
  // This machine has one fixed drive: C: and a "0" for each of D:, E:, F:.
  const std::string c = std::to_string(plat::VolumeSerial("C:\\"));
  // A serial of 0 could not be told from a drive that was not read: the expected string would be
  // just "0000". The test stops here instead.
  ASSERT_NE("0", c);
  char dest[33];
  // The fill leaves no zero in the buffer, so the length of 32 below shows that the call wrote the
  // terminator itself: 32 hex digits and a zero take up all 33 bytes.
  std::memset(dest, 'x', sizeof dest);
  TIntf<IV2Function> f(new brindle::TV2Function());
  f->GetHardWareMd5Str(dest);
  EXPECT_EQ(quillet::Md5Hex(c + "000"), std::string(dest));
  EXPECT_EQ(32u, std::strlen(dest));
  char first[33];
  TIntf<Iv4Function> q(new TFunction());
  q->GetHardWareMd5Str(first);
  EXPECT_EQ(quillet::Md5Hex(c), std::string(first));
  EXPECT_STRNE(dest, first) << "the two libraries' fingerprints differ on one machine";
}

// The address field is 33 bytes; whatever lies beyond stays the caller's.
TEST(BrindleFunction, GetMacWritesOnlyTheDeclaredThirtyThreeBytes) {
  char buf[300];
  // A pattern the loop below looks for from byte 33 on; a change there means the call wrote past
  // its field.
  std::memset(buf, 0x5a, sizeof buf);
  TIntf<IV2Function> f(new brindle::TV2Function());
  f->GetMac(buf);
  for (std::size_t i = 33; i < sizeof buf; ++i) ASSERT_EQ(0x5a, static_cast<unsigned char>(buf[i])) << i;
  // The bytes behind the field hold no zero, so a plain strlen could run off the array if the
  // terminator were missing. The bounded count gives 33 then, and the next check fails.
  const std::size_t n = strnlen(buf, 33);
  ASSERT_LT(n, 33u);
  // An empty address is accepted. Otherwise six pairs of digits and five dashes make 6 * 2 + 5 =
  // 17 characters, the first dash at index 2.
  if (n) {
    EXPECT_EQ(17u, n);
    EXPECT_EQ('-', buf[2]);
  }
}

TEST(BrindleFunction, ScramblerIsTheFirstLibrarys) {
  TIntf<IV2Function> f(new brindle::TV2Function());
  // The texts run from empty to 300 characters and the keys take in both ends of the 16-bit range;
  // each pair must give the same string in both libraries.
  for (const std::string& text : {std::string(), std::string("a"), std::string("gift 12 34"), std::string(300, 'z')}) {
    for (Word key : {Word(0), Word(1), Word(4660), Word(65535)}) {
      char out[1025] = {};
      f->StringEncrypt(text.c_str(), key, out, sizeof out);
      EXPECT_EQ(quillet::StringEncrypt(text, key), std::string(out)) << text << " " << key;
    }
  }
}

TEST(BrindleCiphers, StreamCipherAndScramblerMatchTheFirstLibrary) {
  TIntf<IV2LB> lb(new brindle::TV2LB());
  TLB first;
  lb->SetKey("pass phrase");
  first.SetKey("pass phrase");
  // Seventeen bytes are deliberately no multiple of eight, so the last block is a partial one.
  const std::string plain = "seventeen bytes!!";
  TIntf<TMemoryStream> src(new TMemoryStream()), enc(new TMemoryStream()), back(new TMemoryStream());
  src->Write(plain.data(), static_cast<Integer>(plain.size()));
  lb->EncryptStream(src.get(), enc.get());
  // 17 is rounded up to 24, the next multiple of eight. Decrypting with the first library's object
  // must bring the size back to 17, because out takes its length from that stream and is compared
  // whole.
  ASSERT_EQ(24, enc->GetSize());
  first.DecryptStream(enc.get(), back.get());
  std::string out(static_cast<std::size_t>(back->GetSize()), '\0');
  back->Read(out.data(), static_cast<Integer>(out.size()), false);
  EXPECT_EQ(plain, out);

  TIntf<IV2BufferEnc> enc2(new pollex::TSimpleEnc());
  TBufferEnc ref;
  std::string a(100, '\0'), b;
  // The factor is odd, so the 100 bytes all differ; from i = 20 on the product passes 255 and
  // wraps (260 becomes 4).
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<char>(i * 13);
  b = a;
  // Encode works in place, hence the two equal copies, one for each object.
  enc2->Encode(77, a.data(), 100);
  ref.Encode(77, b.data(), 100);
  EXPECT_EQ(a, b);
}

// Sources and switches are separate lists, so a case can offer a source that has no switch of its
// own.
FakeMixerCard Card(std::vector<std::string> items, std::vector<std::string> switches) {
  FakeMixerCard c;
  c.name = "HDA";
  c.selectors.push_back({"Capture Source", std::move(items)});
  for (auto& s : switches) c.switches.push_back({s, false, 0});
  return c;
}

// The muting pass runs in every mode, right after the source is chosen.
TEST(BrindleMixer, MutesTheRecordingLineInEveryMode) {
  const std::vector<std::string> items = {"Microphone", "Line In", "Stereo Mix"};
  struct Case {
    const char* what;
    FakeMixerCard card;
    Byte mode;
    Integer answer;
    std::vector<std::string> changes;
  };
  const std::vector<std::string> pass = {"HDA: Microphone capture off", "HDA: Line In capture off",
                                         "HDA: Stereo Mix capture off"};
  // Builds the expected changes in the order they must happen: the source is chosen, each switch
  // goes off, then the wanted ones go on. The lists are compared element by element, so a
  // different order fails.
  auto with = [&](std::string first, std::vector<std::string> last) {
    std::vector<std::string> v{std::move(first)};
    v.insert(v.end(), pass.begin(), pass.end());
    v.insert(v.end(), last.begin(), last.end());
    return v;
  };
  // In the case without a microphone switch the source is set and Line In goes off, but there is
  // no switch to turn on again: the answer is -1 and the mix is not tried.
  const Case cases[] = {
      {"mode 1", Card(items, items), 1, 0,
       with("HDA: Capture Source = Microphone", {"HDA: Microphone capture on"})},
      {"mode 2", Card(items, items), 2, 0,
       with("HDA: Capture Source = Stereo Mix", {"HDA: Stereo Mix capture on"})},
      {"mode 3: microphone then the mix", Card(items, items), 3, 0,
       with("HDA: Capture Source = Microphone",
            {"HDA: Microphone capture on", "HDA: Stereo Mix capture on"})},
      {"mode 3 without a microphone switch", Card(items, {"Line In"}), 3, -1,
       {"HDA: Capture Source = Microphone", "HDA: Line In capture off"}},
      {"mode 2 without a mix: nothing changes", Card({"Microphone"}, {"Microphone"}), 2, -1, {}},
      {"mode 5: nothing changes", Card(items, items), 5, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto fake = std::make_unique<FakeMixer>(std::vector<FakeMixerCard>{c.card});
    // The mixer object takes over the fake, so this plain pointer is good only as long as m lives,
    // which is to the end of the round.
    FakeMixer* f = fake.get();
    TIntf<IV2Mixer> m(new brindle::TV2Mixer(std::move(fake), 1));
    EXPECT_EQ(c.answer, m->SelectSource(c.mode));
    // The mode is stored whatever the outcome, after an answer of -1 and for the unknown mode 5
    // too.
    EXPECT_EQ(c.mode, m->GetSource());
    EXPECT_EQ(c.changes, f->Changes());
  }
}

TEST(BrindleLog, LineIsTheTimeTwoBlanksAndTheText) {
  plat::DateTimeParts t;
  t.year = 2026;
  t.month = 1;
  t.day = 5;
  t.hour = 7;
  t.minute = 8;
  t.second = 9;
  // With 999 milliseconds the line must still show second 09: the fraction is dropped, not rounded
  // up.
  t.msec = 999;
  EXPECT_EQ("26-01-05 07:08:09  TV2idudpServer.Send Error", brindle::V2LogLine(t, "TV2idudpServer.Send Error"));
  // Only the last two digits of the year are printed, so 2100 gives "00". The two blanks stay even
  // when the text is empty.
  t.year = 2100;
  EXPECT_EQ("00-01-05 07:08:09  ", brindle::V2LogLine(t, ""));
}

TEST(BrindleLog, HelperTakesTheLibraryFolderAndIniName) {
  brindle::TV2Function2 h("/opt/app/libBrindle.so");
  EXPECT_EQ("/opt/app/", h.AppPath);
  EXPECT_EQ("/opt/app/libBrindle.ini", h.IniFileName);
  ASSERT_TRUE(h.Func);
  ASSERT_TRUE(h.Logudp);
  EXPECT_TRUE(h.Logudp->GetActive());
  EXPECT_NE(0, h.Logudp->GetPort());
  // The dot in the folder name is not an extension. Cutting at the last dot of the whole path
  // would give "/opt/a.ini".
  brindle::TV2Function2 odd("/opt/a.b/Brindle");
  EXPECT_EQ("/opt/a.b/Brindle.ini", odd.IniFileName);
}

}  // namespace
