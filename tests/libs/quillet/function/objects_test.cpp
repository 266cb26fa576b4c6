// The memory stream, Blowfish wrapper, checksum objects and function object
// through their factories.
#include <arpa/inet.h>
#include <sys/wait.h>

#include <cstring>
#include <deque>
#include <regex>
#include <thread>

#include "prim_test_util.h"
#include "uv4Function.h"
#include "uv4LB.h"
#include "uv4Md5.h"
#include "uv4PrimExports.h"

using namespace primtest;

namespace {

// Hands the factory the address inside an empty smart pointer, so the new object's reference
// belongs to the returned TIntf and tests need no Release of their own.
template <class I>
TIntf<I> Make(void (*factory)(I**)) {
  TIntf<I> p;
  factory(p.put());
  return p;
}

// Empties the stream through taking reads of at most 777 bytes until Read gives 0. A stream of
// 1008 bytes arrives as 777, then 231, then 0.
std::string ReadAllFrom(Iv4MemoryStream* s) {
  std::string out;
  char buf[777];
  Integer n;
  while ((n = s->Read(buf, sizeof buf, true)) > 0) out.append(buf, static_cast<size_t>(n));
  return out;
}

// The length is passed on explicitly, so zero bytes inside the data are written like any others.
void Put(Iv4MemoryStream* s, const std::string& data) { s->Write(data.data(), static_cast<Integer>(data.size())); }

}  // namespace

// ---- Factories --------------------------------------------------------------

TEST(PrimFactories, IndependentObjectsAndOldReferenceReleased) {
  // Follows the reference count by hand with raw pointers, as a smart pointer would hide the
  // counts being tested.
  Iv4MemoryStream* a = nullptr;
  __Get_MemoryStream_Class(&a);
  ASSERT_NE(a, nullptr);
  a->AddRef();  // a second holder, to watch the count
  // A plain copy adds no reference: a and b share the two counted so far, one from the factory and
  // one from AddRef.
  Iv4MemoryStream* b = a;
  // The variable goes in holding a live object. The factory releases that one, taking a from 2 to
  // 1, and stores a new object in its place.
  __Get_MemoryStream_Class(&b);  // gives up its reference to a
  ASSERT_NE(b, a);
  EXPECT_EQ(a->Release(), 0);  // the last reference: a dies here
  Put(b, "xyz");
  EXPECT_EQ(b->GetSize(), 3);
  EXPECT_EQ(b->Release(), 0);
}

// ---- Memory stream ----------------------------------------------------------

TEST(MemoryStream, PeekTakeAndClear) {
  auto s = Make(__Get_MemoryStream_Class);
  Put(s.get(), "0123456789abcdefghij");
  char buf[16] = {};
  // With remove false the bytes stay in the stream, so the second read returns the same ten. Only
  // the reads with true move on.
  EXPECT_EQ(s->Read(buf, 10, false), 10);
  EXPECT_EQ(std::string(buf, 10), "0123456789");
  EXPECT_EQ(s->Read(buf, 10, false), 10);
  EXPECT_EQ(std::string(buf, 10), "0123456789");
  EXPECT_EQ(s->Read(buf, 10, true), 10);
  // Sixteen bytes are asked for but ten are left: Read returns what there is instead of failing,
  // and the next call returns 0.
  EXPECT_EQ(s->Read(buf, 16, true), 10);
  EXPECT_EQ(std::string(buf, 10), "abcdefghij");
  EXPECT_EQ(s->Read(buf, 16, true), 0);
  Put(s.get(), "more");
  EXPECT_EQ(s->GetSize(), 4);
  s->Clear();
  EXPECT_EQ(s->GetSize(), 0);
  // A null source or a negative length is ignored by Write, and a negative length makes Read
  // return 0. The size therefore stays 0.
  s->Write(nullptr, 5);
  s->Write(buf, -1);
  EXPECT_EQ(s->Read(buf, -3, true), 0);
  EXPECT_EQ(s->GetSize(), 0);
}

// Runs the same random operations on the stream and on a std::deque, which serves as the reference
// for content, order and size. The fixed seeds make a failing step repeatable.
TEST(MemoryStream, BehavesAsAFifoUnderMixedUse) {
  auto s = Make(__Get_MemoryStream_Class);
  std::deque<char> model;
  std::mt19937 rng(5);
  std::vector<char> buf(5000);
  for (int step = 0; step < 3000; ++step) {
    // About half the steps write up to 2999 bytes and the others ask for up to 4999. Two thirds of
    // those reads remove data, so on average slightly more is asked for than written, and the
    // stream often runs short.
    if (rng() % 2) {
      const std::string data = RandomBytes(rng() % 3000, static_cast<unsigned>(step));
      Put(s.get(), data);
      model.insert(model.end(), data.begin(), data.end());
    } else {
      const Integer want = static_cast<Integer>(rng() % 5000);
      const bool remove = rng() % 3 != 0;
      const Integer got = s->Read(buf.data(), want, remove);
      // Must be an ASSERT: the comparison and the erase below step got bytes into the model, which
      // is valid only while got does not exceed its size.
      ASSERT_EQ(got, std::min<Integer>(want, static_cast<Integer>(model.size())));
      ASSERT_TRUE(std::equal(buf.begin(), buf.begin() + got, model.begin()));
      if (remove) model.erase(model.begin(), model.begin() + got);
    }
    ASSERT_EQ(s->GetSize(), static_cast<Integer>(model.size()));
  }
}

// The byte at offset i is i % 251. A chunk of 1000 bytes moves the pattern on by 247, so a lost,
// repeated or swapped chunk shows up as wrong values at the reader.
TEST(MemoryStream, OneThreadFillsWhileAnotherDrains) {
  auto s = Make(__Get_MemoryStream_Class);
  constexpr size_t kTotal = 4u << 20;
  std::thread writer([&] {
    std::vector<char> chunk(1000);
    for (size_t sent = 0; sent < kTotal;) {
      // The last chunk is cut to what remains: 4194304 bytes are 4194 chunks of 1000 and one of
      // 304.
      const size_t n = std::min(chunk.size(), kTotal - sent);
      for (size_t i = 0; i < n; ++i) chunk[i] = static_cast<char>((sent + i) % 251);
      s->Write(chunk.data(), static_cast<Integer>(n));
      sent += n;
    }
  });
  size_t got = 0;
  bool in_order = true;
  std::vector<char> buf(777);
  // The loop counts bytes rather than stopping at a read of 0, because 0 only means that the
  // writer is behind at that moment.
  while (got < kTotal) {
    const Integer n = s->Read(buf.data(), static_cast<Integer>(buf.size()), true);
    for (Integer i = 0; i < n; ++i)
      if (buf[static_cast<size_t>(i)] != static_cast<char>((got + static_cast<size_t>(i)) % 251)) in_order = false;
    got += static_cast<size_t>(n);
    if (n == 0) std::this_thread::yield();
  }
  // The join has to be reached on every path, since destroying a joinable std::thread ends the
  // program. That is why the loop records mismatches in a flag instead of using an ASSERT, which
  // would return early.
  writer.join();
  EXPECT_TRUE(in_order);
  EXPECT_EQ(s->GetSize(), 0);
}

// ---- Blowfish wrapper -------------------------------------------------------

TEST(LB, StreamsReplaceDestAndEmptySrc) {
  auto lb = Make(__Get_LB_Class);
  lb->SetKey("room secret");
  auto src = Make(__Get_MemoryStream_Class), enc = Make(__Get_MemoryStream_Class),
       dec = Make(__Get_MemoryStream_Class);
  const std::string data = RandomBytes(1001, 8);
  Put(src.get(), data);
  // Old content in the destination shows that encryption replaces it: appending would give 1013
  // bytes instead of 1008.
  Put(enc.get(), "stale");
  lb->EncryptStream(src.get(), enc.get());
  EXPECT_EQ(src->GetSize(), 0);
  // Padding fills up to the next multiple of 8: 1001 bytes need 7 more, which makes 126 blocks.
  EXPECT_EQ(enc->GetSize(), 1008);
  Put(dec.get(), "stale");
  lb->DecryptStream(enc.get(), dec.get());
  EXPECT_EQ(enc->GetSize(), 0);
  EXPECT_EQ(ReadAllFrom(dec.get()), data);

  // The stream is Blowfish-ECB with PKCS#7 padding under MD5(pass phrase).
  TempDir dir;
  WriteFile(dir / "in", data);
  // The MD5 text is 32 hex digits, the 16-byte key that -K expects. Blowfish sits in openssl's
  // legacy provider, so that one is loaded beside the default one.
  RunCmd("openssl enc -bf-ecb -provider legacy -provider default -K " + quillet::Md5Hex("room secret") +
         " -in " + Quote(dir / "in") + " -out " + Quote(dir / "out"));
  // The source must be filled again, because the first encryption consumed it.
  Put(src.get(), data);
  lb->EncryptStream(src.get(), enc.get());
  EXPECT_EQ(ReadAllFrom(enc.get()), ReadFile(dir / "out"));

  // A wrong key or a cut stream gives an empty Dest.
  Put(src.get(), data);
  lb->EncryptStream(src.get(), enc.get());
  // The key is changed between the two calls, so the stream was made under "room secret" and is
  // read under "other". The data is fixed by its seed, which keeps the outcome the same in each
  // run.
  lb->SetKey("other");
  lb->DecryptStream(enc.get(), dec.get());
  EXPECT_EQ(dec->GetSize(), 0);
  // Seven bytes are less than one cipher block, so there is nothing whole to decrypt.
  Put(src.get(), "1234567");
  lb->DecryptStream(src.get(), dec.get());
  EXPECT_EQ(dec->GetSize(), 0);
}

// Creates TLB directly instead of through its factory, and checks both the plain calls and those
// that take the size of the output.
TEST(LB, BuffersRoundTripAndBoundedForms) {
  TIntf<TLB> lb(new TLB());
  lb->SetKey("k");
  for (Cardinal len : {0u, 1u, 8u, 15u, 16u, 100u}) {
    const std::string data = RandomBytes(len, len);
    // Padding always adds at least one byte, so a length that is already a multiple of 8 grows by
    // a whole block: 0 gives 8, 8 gives 16, 15 gives 16 and 100 gives 104.
    std::vector<uint8_t> enc((len / 8 + 1) * 8), dec(enc.size());
    EXPECT_EQ(lb->EncryptBuffer(data.data(), len, enc.data()), enc.size());
    EXPECT_EQ(lb->DecryptBuffer(enc.data(), static_cast<Cardinal>(enc.size()), dec.data()), len);
    EXPECT_EQ(std::string(dec.begin(), dec.begin() + len), data);
    // With one byte too few in the output the call returns 0, which a caller can tell from success
    // because even an empty text encrypts to 8 bytes.
    EXPECT_EQ(lb->EncryptBuffer(data.data(), len, enc.data(), static_cast<Cardinal>(enc.size() - 1)), 0u);
    // A length of 0 has no smaller output size to try.
    if (len) {
      EXPECT_EQ(lb->DecryptBuffer(enc.data(), static_cast<Cardinal>(enc.size()), dec.data(), len - 1), 0u);
    }
  }
}

// ---- Checksum objects -------------------------------------------------------

TEST(Crc32Object, BufferAndFileVariants) {
  auto c = Make(__Get_Crc32_Class);
  EXPECT_EQ(c->BufferCrc("", 0), 8u);
  // BufferCrc and FileCrc give different values for the same three bytes, so their results must
  // not be compared with each other.
  EXPECT_EQ(c->BufferCrc("abc", 3), 0xC476C968u);
  TempDir dir;
  WriteFile(dir / "abc", "abc");
  EXPECT_EQ(c->FileCrc((dir / "abc").c_str()), 0x352441C2u);  // standard CRC-32 of "abc"
  // A missing file and a null path both give 0 instead of an error of their own.
  EXPECT_EQ(c->FileCrc((dir / "missing").c_str()), 0u);
  EXPECT_EQ(c->FileCrc(nullptr), 0u);
  // 196580 bytes is no multiple of a usual block size such as 4096, so reading in blocks has to
  // cope with a short last one.
  const std::string data = RandomBytes(3 * 65521 + 17, 9);
  WriteFile(dir / "big", data);
  // Python prints the checksum as an unsigned decimal number, hence the comparison with
  // std::to_string below.
  const std::string py = Trim(RunCmd("python3 -c 'import sys,zlib;print(zlib.crc32(open(sys.argv[1],\"rb\").read()))' " +
                                     Quote(dir / "big")));
  EXPECT_EQ(std::to_string(c->FileCrc((dir / "big").c_str())), py);
}

TEST(Md5Object, TextsAndFiles) {
  auto m = Make(__Get_Md5_Class);
  char d[Md5TextSize];
  m->Md5String("abc", d);
  EXPECT_STREQ(d, "900150983cd24fb0d6963f7d28e17f72");
  m->Md5String("", d);
  // Kept as a copy, since the buffer d is reused and the same digest is expected again for the
  // empty and the missing file.
  const std::string empty = d;
  EXPECT_EQ(empty, "d41d8cd98f00b204e9800998ecf8427e");
  TempDir dir;
  const std::string data = RandomBytes(200000, 10);
  WriteFile(dir / "f", data);
  m->Md5File((dir / "f").c_str(), d);
  // The tool prints the digest followed by the file name, so only the first 32 characters are
  // compared.
  EXPECT_EQ(std::string(d), RunCmd("md5sum " + Quote(dir / "f")).substr(0, 32));
  WriteFile(dir / "empty", "");
  m->Md5File((dir / "empty").c_str(), d);
  EXPECT_EQ(std::string(d), empty);
  // A file that cannot be read gives the digest of no data, so the digest alone does not tell a
  // missing file from an empty one.
  m->Md5File((dir / "missing").c_str(), d);
  EXPECT_EQ(std::string(d), empty);
}

// ---- Function object --------------------------------------------------------

TEST(Function, SmallHelpers) {
  auto f = Make(__Get_Function_Class);
  struct MinMaxCase {
    Integer value, want;
  };
  for (const auto& c : {MinMaxCase{11, 10}, MinMaxCase{-1, 0}, MinMaxCase{5, 5}, MinMaxCase{10, 10}})
    EXPECT_EQ(f->MinMax(0, 10, c.value), c.want);
  // The first two arguments are compared: equal picks the third argument, greater the fourth and
  // less the fifth.
  EXPECT_EQ(f->IIF2(3, 3, 1, 2, 3), 1);
  EXPECT_EQ(f->IIF2(4, 3, 1, 2, 3), 2);
  EXPECT_EQ(f->IIF2(2, 3, 1, 2, 3), 3);
  EXPECT_EQ(f->IIF(true, 7, 8), 7);
  EXPECT_EQ(f->IIF(false, 7, 8), 8);
  Integer a = 1, b = 2;
  f->Swap_Int(a, b);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 1);
}

TEST(Function, AddressesAndResolution) {
  auto f = Make(__Get_Function_Class);
  char d[v4AddrTextSize];
  // The address is in network byte order. The bytes 0A 00 01 02 read in that order give 10.0.1.2.
  f->Ip2Str(htonl(0x0A000102), d);
  EXPECT_STREQ(d, "10.0.1.2");
  EXPECT_EQ(f->Str2IP("127.0.0.1"), htonl(0x7F000001));
  // The .invalid domain is reserved and never resolves. Str2IP reports that as 0, while HostToIP
  // leaves the caller's buffer alone, so a caller of HostToIP has to set the buffer beforehand to
  // notice a failure.
  EXPECT_EQ(f->Str2IP("no-such-host.invalid"), 0u);
  std::strcpy(d, "untouched");
  f->HostToIP("no-such-host.invalid", d);
  EXPECT_STREQ(d, "untouched");
  f->HostToIP("localhost", d);
  EXPECT_STREQ(d, "127.0.0.1");
  const Integer n = f->LocalIPs_Count();
  // A machine without a network may report no address at all, and then there is no last entry to
  // compare.
  if (n > 0) {
    char last[v4AddrTextSize], far[v4AddrTextSize];
    f->LocalIPs(n - 1, last);
    // An index past the end gives the last address instead of an error.
    f->LocalIPs(99, far);
    EXPECT_STREQ(last, far);
    EXPECT_NE(f->Str2IP(last), 0u);
  }
}

TEST(Function, MachineFacts) {
  auto f = Make(__Get_Function_Class);
  char mac[v4AddrTextSize];
  // The fill shows that GetMac writes the buffer: leftover x characters would match neither the
  // empty text nor the pattern.
  std::memset(mac, 'x', sizeof mac);
  f->GetMac(mac);
  const std::string m = mac;
  EXPECT_TRUE(m.empty() || std::regex_match(m, std::regex("([0-9A-F]{2}-){5}[0-9A-F]{2}"))) << m;
  EXPECT_EQ(f->fGetVolumeID("D:\\"), 0u);
  char fp[v4AddrTextSize];
  f->GetHardWareMd5Str(fp);
  // MD5 of the decimal serial of C: alone (there is no fixed D:).
  EXPECT_EQ(std::string(fp), quillet::Md5Hex(std::to_string(f->fGetVolumeID("C:\\"))));
  EXPECT_TRUE(std::regex_match(std::string(fp), std::regex("[0-9a-f]{32}")));
  EXPECT_GT(f->GetAvailPhys_Memory(), 0);
}

TEST(Function, FindAndEndProcessByName) {
  TempDir dir;
  // The copy gets a name of its own, so that searching and ending by name cannot hit an unrelated
  // process.
  const std::string exe = dir / "ZqTestFlash.exe";
  fs::copy_file("/bin/sleep", exe);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execl(exe.c_str(), exe.c_str(), "30", static_cast<char*>(nullptr));
    // Reached only if execl fails. _exit leaves without running the exit handlers the child
    // inherited from the test program.
    _exit(127);
  }
  auto f = Make(__Get_Function_Class);
  bool found = false;
  // Until execl has run, the child is still a copy of the test program under the old name, so the
  // search is repeated for up to 200 waits of 10 ms.
  for (int i = 0; i < 200 && !found; ++i) {
    found = f->FindProcess("zqtestflash.exe");
    if (!found) usleep(10000);
  }
  EXPECT_TRUE(found);
  f->EndProcess("ZQTESTFLASH.EXE");
  int status = 0;
  // Collects the ended child. Before this it would remain in the process table as a zombie, which
  // could disturb the last search.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // Ended by a signal, and not by sleep reaching its 30 seconds.
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_FALSE(f->FindProcess("ZqTestFlash.exe"));
}

TEST(Function, ZlibStreams) {
  auto f = Make(__Get_Function_Class);
  auto src = Make(__Get_MemoryStream_Class), packed = Make(__Get_MemoryStream_Class),
       out = Make(__Get_MemoryStream_Class);
  std::string data;
  for (int i = 0; i < 3000; ++i) data += "room " + std::to_string(i) + ";";
  Put(src.get(), data);
  Put(packed.get(), "");
  f->ZlibCompressStream(src.get(), packed.get());
  EXPECT_EQ(src->GetSize(), 0);
  const std::string z = ReadAllFrom(packed.get());
  TempDir dir;
  WriteFile(dir / "z", z);
  // Unpacking with Python's zlib shows that the output is a standard zlib stream and not just
  // something its own counterpart can read.
  EXPECT_EQ(RunCmd("python3 -c 'import sys,zlib;sys.stdout.write(zlib.decompress(open(sys.argv[1],\"rb\").read()).decode())' " +
                   Quote(dir / "z")),
            data);
  Put(packed.get(), z);
  Put(out.get(), "head:");  // results are appended
  EXPECT_TRUE(f->ZlibDeCompressStream(packed.get(), out.get()));
  EXPECT_EQ(packed->GetSize(), 0);
  EXPECT_EQ(ReadAllFrom(out.get()), "head:" + data);

  // Half a stream must fail as a whole: the destination was drained above, so a size of 0 shows
  // that no partial output is left in it.
  Put(packed.get(), z.substr(0, z.size() / 2));
  EXPECT_FALSE(f->ZlibDeCompressStream(packed.get(), out.get()));
  EXPECT_EQ(out->GetSize(), 0);
  Put(packed.get(), "not zlib at all");
  EXPECT_FALSE(f->ZlibDeCompressStream(packed.get(), out.get()));

  // The inflate cap: a small stream that expands past it is refused.
  const std::string bomb(10u << 20, '\0');
  Put(src.get(), bomb);
  f->ZlibCompressStream(src.get(), packed.get());
  // The limit of 1 MiB lies far below the 10 MiB of zeros, although their packed form is small.
  TFunction::SetInflateLimit(1u << 20);
  EXPECT_FALSE(f->ZlibDeCompressStream(packed.get(), out.get()));
  EXPECT_EQ(out->GetSize(), 0);
  // The limit is set through a static method and outlives f, so it is raised again for whatever
  // runs next in this process.
  TFunction::SetInflateLimit(64u << 20);
}

TEST(Function, StringScramblerThroughTheInterface) {
  auto f = Make(__Get_Function_Class);
  const std::string text = "zq|1001|99|\xD5\xC5\xC8\xFD|\xC0\xEE\xCB\xC4|\xB6\xE4|\xC3\xB5\xB9\xE5";
  // The scrambled text takes two characters for each byte, plus one for the terminator.
  std::vector<char> enc(2 * text.size() + 1), dec(text.size() + 1);
  f->StringEncrypt(text.c_str(), 0x5A17, enc.data(), static_cast<Integer>(enc.size()));
  EXPECT_EQ(std::strlen(enc.data()), 2 * text.size());
  f->StringDecrypt(enc.data(), 0x5A17, dec.data(), static_cast<Integer>(dec.size()));
  EXPECT_EQ(std::string(dec.data()), text);
  // One byte short: an empty text rather than a cut one.
  std::vector<char> small(2 * text.size(), 'q');
  f->StringEncrypt(text.c_str(), 0x5A17, small.data(), static_cast<Integer>(small.size()));
  EXPECT_STREQ(small.data(), "");
  char empty[4];
  f->StringEncrypt("", 1, empty, sizeof empty);
  EXPECT_STREQ(empty, "");
}

TEST(Function, BufferCipherSizesAndOpenssl) {
  auto f = Make(__Get_Function_Class);
  // The bytes are first written as hex, zero-padded to blocks of 8, encrypted and written as hex
  // again. So 4 bytes give 8 digits, one block and 16 characters, while 5 bytes give 10 digits,
  // two blocks and 32. No bytes at all still give one block.
  struct Case {
    Integer bytes;
    size_t digits;
  };
  for (const Case c : {Case{0, 16}, Case{4, 16}, Case{5, 32}, Case{12, 48}}) {
    const std::string data = RandomBytes(static_cast<size_t>(c.bytes), static_cast<unsigned>(c.bytes) + 1);
    char text[200];
    f->BufEncrypt(data.data(), c.bytes, text, sizeof text);
    EXPECT_EQ(std::strlen(text), c.digits) << c.bytes;
    std::vector<char> back(64, '\x7f');
    // The return value is the original byte count, without the padding. An output one byte too
    // small gives 0.
    EXPECT_EQ(f->BufDecrypt(text, back.data(), static_cast<Integer>(back.size())), c.bytes);
    EXPECT_EQ(std::string(back.data(), static_cast<size_t>(c.bytes)), data);
    if (c.bytes > 0) {
      EXPECT_EQ(f->BufDecrypt(text, back.data(), c.bytes - 1), 0);
    }
  }
  // Same as openssl's DES-ECB over the zero-padded hex text, with the key
  // bytes summed from the key text.
  const std::string data = "\x01\x23\x45\x67\x89";
  char text[200];
  f->BufEncrypt(data.data(), 5, text, sizeof text);
  const std::string key_text = TFunction::BufCipherKey();
  uint8_t key[8] = {};
  // Character i is added to key byte (i + 1) % 8, keeping the low 8 bits. Character 0 goes to byte
  // 1, character 7 to byte 0, and character 8 to byte 1 again.
  for (size_t i = 0; i < key_text.size(); ++i) key[(i + 1) % 8] = static_cast<uint8_t>(key[(i + 1) % 8] + key_text[i]);
  TempDir dir;
  // The ten hex digits of the five data bytes and six zero bytes fill two blocks exactly, which is
  // why openssl runs with -nopad.
  WriteFile(dir / "in", std::string("0123456789") + std::string(6, '\0'));
  RunCmd("openssl enc -des-ecb -provider legacy -provider default -nopad -K " +
         Hex(std::string(reinterpret_cast<char*>(key), 8)) + " -in " + Quote(dir / "in") + " -out " + Quote(dir / "out"));
  std::string want = Hex(ReadFile(dir / "out"));
  // BufEncrypt writes its hex digits in upper case.
  for (auto& ch : want) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(std::string(text), want);
  // Non-hex input decrypts to nothing.
  char back[16];
  EXPECT_EQ(f->BufDecrypt("ZZ", back, sizeof back), 0);
}

TEST(Function, Base64AndUtf8) {
  auto f = Make(__Get_Function_Class);
  TempDir dir;
  const std::string text = "\xC4\xE3\xBA\xC3, world";  // 你好 in code page 936
  WriteFile(dir / "t", text);
  const std::string want = Trim(RunCmd("base64 -w0 " + Quote(dir / "t")));
  char enc[100], dec[100];
  f->Base64Encode(text.c_str(), enc, sizeof enc);
  EXPECT_EQ(std::string(enc), want);
  // Puts a space in front and a line break with a tab after the first four characters: the decoder
  // has to skip white space anywhere in the text.
  std::string spaced(1, ' ');
  spaced.append(want, 0, 4).append("\r\n\t").append(want, 4);
  f->Base64Decode(spaced.c_str(), dec, sizeof dec);
  EXPECT_EQ(std::string(dec), text);
  std::strcpy(dec, "untouched");
  // Three characters are no complete group of four, so the text is refused and the output keeps
  // its old content.
  f->Base64Decode("QUJ", dec, sizeof dec);
  EXPECT_STREQ(dec, "untouched");
  f->Base64Decode("QQBC", dec, sizeof dec);  // "A\0B": cut at the zero byte
  EXPECT_STREQ(dec, "A");
  f->Base64Encode("", enc, sizeof enc);
  EXPECT_STREQ(enc, "");

  // The last character lies outside the 16-bit range: it takes two units in UTF-16 and four bytes
  // in UTF-8, which tests the pairing in both directions.
  const std::u16string wide = u"\u623F\u95F4 room \U0001F600";
  char utf8[64];
  f->WideToUtf8(wide.c_str(), utf8, sizeof utf8);
  EXPECT_EQ(std::string(utf8), "\xE6\x88\xBF\xE9\x97\xB4 room \xF0\x9F\x98\x80");
  char16_t back[32];
  f->utf8ToWide(utf8, back, 32);
  EXPECT_EQ(std::u16string(back), wide);
  // Sizes count char16_t units. The text has 10, so 11 are needed with the terminator, and 10 give
  // an empty text instead of a cut one.
  f->utf8ToWide(utf8, back, static_cast<Integer>(wide.size()));  // no room for the terminator
  EXPECT_EQ(back[0], u'\0');
}
