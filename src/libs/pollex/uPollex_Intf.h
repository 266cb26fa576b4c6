// Declarations of the older class library: the interfaces its factories hand
// out, the records they pass and the errors they raise.
//
// Method order inside each interface is binding: a program and the library
// compile these same declarations, so slot n of the caller is slot n of the
// object. The three reference-counting operations come first (IInterface).
//
// Conventions of every interface below:
// - Keys are Cardinal values; IPv4 addresses are Cardinal values in network
//   byte order, ports Word values in host order.
// - Texts of the string helper and the network helper are AnsiString values
//   (code-page-936 bytes, which may hold zero bytes); file names and the
//   texts of the second-generation objects are zero-terminated 8-bit texts,
//   results of those copied into the caller's Tv4Strings buffer.
// - A bad index or a missing key answers 0, nil or False and raises nothing,
//   except where a method says it raises one of the errors at the end.
// - None of the containers locks; the thread-safe wrappers add one
//   re-entrant lock, held from Lock to Unlock on one thread.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "intf.h"
#include "types.h"
#include "uQuillet_Intf.h"  // Iv4BaseudpServer, Tv4Strings

using Boolean = bool;

// ----- Records ------------------------------------------------------------------

// Item of IsLinkList: a key and the caller's pointer.
struct TsLinkItem {
  Cardinal Key;
  void* Ptr;
};

// Packet record of IsPackList (1,520 bytes): what Add stores and what
// GetPack copies into a caller's buffer.
constexpr Integer PackListDataSize = 1500;
struct TsPackListItem {
  Cardinal Tag;
  Cardinal Key;
  Cardinal IP;    // network byte order
  Word Port;      // host order
  Word Reserved;  // zero
  Cardinal Size;  // data bytes in use
  Byte Data[PackListDataSize];
};
constexpr Integer PackListItemSize = 1520;
static_assert(sizeof(TsPackListItem) == PackListItemSize);
static_assert(std::is_standard_layout_v<TsPackListItem>);

// Packet record of the pack and send caches. The record lives in the
// cache's block pool; Data points at the data bytes, which follow the
// header directly (at offset 24 on 64-bit systems).
struct TsCachePack {
  Cardinal Tag;
  Cardinal IP;    // network byte order
  Cardinal Port;  // host order, widened with zeros
  Cardinal Size;  // data bytes behind the header
  Byte* Data;
};
constexpr Integer CachePackHeaderSize = static_cast<Integer>(sizeof(TsCachePack));
static_assert(sizeof(TsCachePack) == 16 + sizeof(void*));
static_assert(std::is_standard_layout_v<TsCachePack>);

// ----- Errors ---------------------------------------------------------------------
//
// Defined here, inline, so a caller catches them by type across the library
// boundary.

class EsPollexError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A block or packet longer than its pool's block size (or negative).
class EsSizeTooBig : public EsPollexError {
 public:
  EsSizeTooBig() : EsPollexError("Size too big") {}
};

// IsList3.GetItem and IsMemList3.GetItem outside 0 ... count - 1.
class EsListGetItem : public EsPollexError {
 public:
  EsListGetItem(Integer Count, Integer Index) : EsPollexError(Text(Count, Index)) {}

 private:
  static std::string Text(Integer Count, Integer Index) {
    char line[64];
    std::snprintf(line, sizeof line, "TsList3.GetItem Count:%d,GetIndex:%d ", Count, Index);
    return line;
  }
};

// A send cache whose count says it holds records but whose list has none.
class EsGetFirstPack : public EsPollexError {
 public:
  EsGetFirstPack() : EsPollexError("GetFirstPack Error") {}
};

// A negative item index of a text list.
class EsListIndexError : public EsPollexError {
 public:
  explicit EsListIndexError(Integer Index) : EsPollexError(Text(Index)) {}

 private:
  static std::string Text(Integer Index) {
    char line[48];
    std::snprintf(line, sizeof line, "List index out of bounds (%d)", Index);
    return line;
  }
};

// Packed data that does not inflate to what its length prefix says.
class EsZlibError : public EsPollexError {
 public:
  using EsPollexError::EsPollexError;
};

// SetPort of a socket endpoint with a port another socket holds.
class EsPortIsUsed : public EsPollexError {
 public:
  explicit EsPortIsUsed(Word Port) : EsPollexError("Port Is Used " + std::to_string(Port)) {}
};

// ----- Hash and block pool -----------------------------------------------------------

constexpr TGUID IID_IsHash = {
    0x66C78832, 0x23DE, 0x4E9D, {0xA0, 0x9A, 0x36, 0x24, 0xBB, 0x8A, 0x3F, 0x88}};

// Chained hash of keys to the caller's pointers; keys may repeat, and every
// lookup takes the entry added last. Index operations read the key snapshot
// that RefreshKeys took last.
class IsHash : public IInterface {
 public:
  virtual Integer GetCount() = 0;
  virtual void Init(Integer Size) = 0;  // bucket count; first of all calls
  virtual void Add(Cardinal Key, void* Value) = 0;
  virtual Integer Remove(Cardinal Key) = 0;  // 1 removed, 0 none
  virtual Boolean GetValue(Cardinal Key, void*& Value) = 0;
  virtual void Clear() = 0;
  virtual Boolean HasKey(Cardinal Key) = 0;
  virtual Boolean GetValueByIndex(Integer Index, void*& Value) = 0;
  virtual void RemoveByIndex(Integer Index) = 0;
  virtual Boolean GetKey(Integer Index, Cardinal& Key) = 0;
  virtual Integer RefreshKeys() = 0;
};

constexpr TGUID IID_IsMem = {
    0x970F8D07, 0x9219, 0x436A, {0x90, 0xED, 0xC2, 0xB0, 0x64, 0x89, 0xAE, 0xEC}};

// Pool of blocks of one size. GetMem zeroes the first Len bytes and raises
// EsSizeTooBig for a Len above the block size. GetMem and FreeMem may come
// from several threads.
class IsMem : public IInterface {
 public:
  virtual Integer GetFreeCount() = 0;
  virtual Integer GetCount() = 0;
  virtual void Init(Integer Size) = 0;  // block size; first of all calls
  virtual void* GetMem(Integer Len) = 0;
  virtual void FreeMem(void* P) = 0;
  virtual void Clear() = 0;  // every block handed out becomes invalid
};

class IsThreadSafeHash : public IInterface {
 public:
  virtual void Init(Integer Size) = 0;  // forwarded without the lock
  virtual void Lock(IsHash** Inner) = 0;
  virtual void Unlock() = 0;
};

class IsThreadSafeMem : public IInterface {
 public:
  virtual void Init(Integer Size) = 0;  // forwarded without the lock
  virtual void Lock(IsMem** Inner) = 0;
  virtual void Unlock() = 0;
};

// ----- Lists ------------------------------------------------------------------------

// Doubly linked list of (key, pointer) items addressed by index. Get, Insert
// and IndexOf remember the node they reach, so walking forward or backward
// one index at a time costs one step; an invalid index is logged as
// "Index out of Range".
class IsLinkList : public IInterface {
 public:
  virtual void Get(Integer Index, TsLinkItem& Item) = 0;  // Item kept when invalid
  virtual Integer GetCount() = 0;
  virtual void Add(Cardinal Key, void* Ptr) = 0;
  virtual void Clear() = 0;
  virtual Boolean Insert(const TsLinkItem& Item, Integer Index) = 0;  // before Index
  virtual Integer Delete(Integer Index) = 0;  // 1 deleted, 0 invalid index
  virtual Integer IndexOf(Cardinal Key) = 0;  // -1 when none
  virtual Integer IndexOfNext(Cardinal Key) = 0;  // after the remembered node
};

// Keyed list: every item is in a hash (lookup by key) and in a list (order).
// Keys may repeat; Remove and Delete take one and the same item out of both.
// GetItem raises EsListGetItem outside 0 ... count - 1.
class IsList3 : public IInterface {
 public:
  virtual Integer GetCount() = 0;
  virtual void* GetItem(Integer Index) = 0;
  virtual void Init(Integer Size) = 0;  // bucket count; first of all calls
  virtual void Add(Cardinal Key, void* Ptr) = 0;
  virtual Boolean Remove(Cardinal Key) = 0;  // the item added last under Key
  virtual Boolean GetValue(Cardinal Key, void*& Ptr) = 0;
  virtual void Clear() = 0;
  virtual Boolean HasKey(Cardinal Key) = 0;
  virtual void Delete(Integer Index) = 0;
};

// Keyed list of copies of blocks of size B, with block files of B-byte
// records (key = a record's first 4 bytes). Add raises EsSizeTooBig for a Len
// above B; GetItem and Delete raise EsListGetItem for an invalid index.
class IsMemList3 : public IInterface {
 public:
  virtual Integer GetCount() = 0;
  virtual void* GetItem(Integer Index) = 0;
  virtual void Init(Integer Size, Integer BlockSize) = 0;  // first of all calls
  virtual void SaveToFile(const char* FileName) = 0;
  virtual void LoadFromFile(const char* FileName) = 0;
  virtual void Add(Cardinal Key, const void* Src, Integer Len) = 0;
  virtual void Remove(Cardinal Key) = 0;
  virtual Boolean GetValue(Cardinal Key, void*& Ptr) = 0;
  virtual void Clear() = 0;
  virtual Boolean HasKey(Cardinal Key) = 0;
  virtual void Delete(Integer Index) = 0;
};

// Set of integers in the order they were added.
class IsIntList3 : public IInterface {
 public:
  virtual Integer GetItem(Integer Index) = 0;  // raises EsListGetItem when invalid
  virtual void Add(Integer Value) = 0;  // nothing when already held
  virtual void Remove(Integer Value) = 0;
  virtual void Delete(Integer Index) = 0;
  virtual Boolean HasKey(Integer Value) = 0;
  virtual Integer GetCount() = 0;
};

constexpr TGUID IID_IsPackList = {
    0x4847D54C, 0x3632, 0x40F8, {0xA3, 0x7D, 0x6A, 0xFC, 0xE8, 0xA2, 0x0C, 0x54}};

// Keyed list of packet records. Add raises EsSizeTooBig for a Size above
// 1,500 bytes; lookups copy the whole 1,520-byte record to Dest.
class IsPackList : public IInterface {
 public:
  virtual Integer GetCount() = 0;
  virtual Boolean GetPack(Integer Index, TsPackListItem* Dest) = 0;
  virtual void Add(Cardinal Tag, Cardinal Key, Cardinal IP, Word Port, const void* Data,
                   Integer Size) = 0;
  virtual void Delete(Integer Index) = 0;
  virtual void Clear() = 0;
  virtual Boolean HasKey(Cardinal Key) = 0;
  virtual Boolean GetPackByKey(Cardinal Key, TsPackListItem* Dest) = 0;
  virtual void Remove(Cardinal Key) = 0;
};

class IsThreadSafeLinkList : public IInterface {
 public:
  virtual void Lock(IsLinkList** Inner) = 0;
  virtual void Unlock() = 0;
};

class IsThreadSafeList3 : public IInterface {
 public:
  virtual void Init(Integer Size) = 0;  // forwarded without the lock
  virtual void Lock(IsList3** Inner) = 0;
  virtual void Unlock() = 0;
};

class IsThreadSafeMemList3 : public IInterface {
 public:
  virtual void Init(Integer Size, Integer BlockSize) = 0;  // forwarded without the lock
  virtual void Lock(IsMemList3** Inner) = 0;
  virtual void Unlock() = 0;
};

class IsThreadSafeIntList3 : public IInterface {
 public:
  virtual void Lock(IsIntList3** Inner) = 0;
  virtual void Unlock() = 0;
};

class IsThreadSafePackList : public IInterface {
 public:
  virtual void Lock(IsPackList** Inner) = 0;
  virtual void Unlock() = 0;
};

// ----- Caches ------------------------------------------------------------------------
//
// Both caches lock every call except GetCount, so one producer and one
// consumer thread may share a cache. Push and Add raise EsSizeTooBig for a
// Size above the MaxSize given to Init.

constexpr TGUID IID_IsPackCache = {
    0x495C4007, 0x5195, 0x4FD5, {0xB1, 0xA6, 0xFC, 0x28, 0xA1, 0x13, 0x14, 0x7D}};

// FIFO of received packets. A popped record belongs to the caller until it
// gives it back with FreePack.
class IsPackCache : public IInterface {
 public:
  virtual Integer GetCount() = 0;
  virtual void Init(Integer MaxSize) = 0;  // first of all calls
  virtual void Push(Cardinal Tag, Cardinal IP, Word Port, const void* Data, Integer Size) = 0;
  virtual Boolean Pop(TsCachePack*& P) = 0;
  virtual void FreePack(TsCachePack* P) = 0;
};

constexpr TGUID IID_IsSendCache = {
    0x6D2A6578, 0xE2DE, 0x4643, {0x9A, 0x3F, 0x9A, 0xC0, 0x05, 0xCA, 0xC2, 0x7C}};

// Ordered packets to send. PeekFirst hands out the first record, which stays
// the cache's and is valid until DeleteFirst. Add with nil Data stores Size
// zero bytes.
class IsSendCache : public IInterface {
 public:
  virtual Integer GetCount() = 0;
  virtual void Init(Integer MaxSize) = 0;  // first of all calls
  virtual void Add(Cardinal Tag, Cardinal IP, Word Port, const void* Data, Integer Size) = 0;
  virtual Boolean PeekFirst(TsCachePack*& P) = 0;
  virtual void DeleteFirst() = 0;
};

// ----- Timers --------------------------------------------------------------------------

constexpr TGUID IID_IsTimer = {
    0xF5720CA3, 0x867D, 0x4FA6, {0xB1, 0xD6, 0x76, 0x77, 0xB4, 0x5D, 0xAF, 0x83}};

class IsTimer;

// Timer handler: code and the object it runs on (passed first), then the
// timer as sender.
struct TsTimerNotify {
  void (*Code)(void* Self, IsTimer* Sender) = nullptr;
  void* Self = nullptr;
};

// A periodic timer. What its handler raises is logged and dropped.
// - from __Get_sTimer_class: a window timer on the creating (GUI) thread's
//   loop, enabled at creation; "SetTimer Error EOutOfResources" when the loop
//   refuses it;
// - from __Get_Thread_Timer_class: a timer fired by the library's polling
//   thread, disabled at creation; interval 0 or below fires at every poll
//   (about every millisecond). Releasing it waits for a handler running on
//   the polling thread, unless the handler itself releases it.
class IsTimer : public IInterface {
 public:
  virtual void SetEnabled(Boolean Value) = 0;
  virtual Boolean GetEnabled() = 0;
  virtual void SetInterval(Integer Value) = 0;  // milliseconds; 1000 at creation
  virtual Integer GetInterval() = 0;
  virtual void SetOnTimer(TsTimerNotify Handler) = 0;
};

// ----- String helper -----------------------------------------------------------------

constexpr TGUID IID_IsStrFunc = {
    0xC2E813A6, 0xF610, 0x44C4, {0xA0, 0x96, 0xAB, 0xFB, 0x40, 0x18, 0x95, 0x14}};

// Stateless string helpers. Results go to R; where a method says so R keeps
// its value.
class IsStrFunc : public IInterface {
 public:
  // u32 little-endian length of S, then S as a zlib stream at level 9. R
  // kept when S is empty.
  virtual void CompressStr(const AnsiString& S, AnsiString& R) = 0;
  // The inverse; R kept when S is empty. Raises EsZlibError when S does not
  // inflate to exactly the length in its first 4 bytes.
  virtual void DeCompressStr(const AnsiString& S, AnsiString& R) = 0;
  // Text before the first Sub; empty when Sub does not occur.
  virtual void CopyStrLeft(const AnsiString& Text, const AnsiString& Sub, AnsiString& R) = 0;
  // Text after the first Sub; Text itself when Sub does not occur.
  virtual void DelStrLeft(const AnsiString& Text, const AnsiString& Sub, AnsiString& R) = 0;
  // The text between the first Left and the next Right after it.
  virtual void CopyStrbetween(const AnsiString& Text, const AnsiString& Left,
                              const AnsiString& Right, AnsiString& R) = 0;
  virtual void Base64Encode(const AnsiString& S, AnsiString& R) = 0;
  // Empty R for text that is not Base64.
  virtual void Base64Decode(const AnsiString& S, AnsiString& R) = 0;
  // Rolling-XOR cipher with a 16-bit key; the output has the input's length
  // and may hold zero bytes.
  virtual void Decrypt(const AnsiString& Text, Word Key, AnsiString& R) = 0;
  virtual void Encrypt(const AnsiString& Text, Word Key, AnsiString& R) = 0;
  // Item Index (from 0) of Text split at Delim: consecutive delimiters give
  // empty items, a delimiter at the end adds none; empty R past the last
  // item. Raises EsListIndexError for a negative Index.
  virtual void GetSplitItem(const AnsiString& Text, char Delim, Integer Index,
                            AnsiString& R) = 0;
};

// ----- UDP endpoints ---------------------------------------------------------------------
//
// IBaseudpServer is the first class library's raw endpoint interface under
// another name: same identifier, same seven methods, same callback
// (Data, IP, Port, Buf, Size), so either library's endpoint serves the other's
// callers.
using IBaseudpServer = Iv4BaseudpServer;
constexpr TGUID IID_IBaseudpServer = IID_Iv4BaseudpServer;

constexpr TGUID IID_IBaseudpServer2 = {
    0x10F78806, 0x8013, 0x4C60, {0xBB, 0x10, 0xD3, 0x62, 0x5A, 0xB4, 0x68, 0x14}};

class IBaseudpServer2;

// Receive callback of IBaseudpServer2, called on the endpoint's receive
// thread once per datagram. Sender is the endpoint; Buf holds the datagram
// and is the callee's to change in place during the call.
using TOnUdpRead2 = void (*)(void* Data, IBaseudpServer2* Sender, Cardinal IP, Word Port,
                             void* Buf, Integer Size);

// The second-generation endpoint: a simulated loss rate and a bind address.
// Send never reports a failure; SetActive logs one and leaves the endpoint
// closed. Once SetActive(False) has returned (called from any thread but
// the receive thread) the callback is not called again; called from inside
// the callback it takes effect when the callback returns.
class IBaseudpServer2 : public IInterface {
 public:
  virtual Word GetPort() = 0;  // the bound port while open
  virtual void SetPort(Word Port) = 0;
  virtual void SetActive(Boolean Value) = 0;  // only when Value differs
  virtual Boolean GetActive() = 0;
  virtual void SetOnRead(TOnUdpRead2 Callback, void* Data) = 0;
  // Percent of sends dropped at random (0 at creation; 100 drops all).
  virtual void SetLossRate(Integer Percent) = 0;
  virtual void SetBindIP(const char* IP) = 0;  // dotted text; empty = every address
  virtual void Send(Cardinal IP, Word Port, const void* Buf, Integer Size) = 0;
};

// ----- Network and machine helpers ------------------------------------------------------

constexpr TGUID IID_IsNetFunc = {
    0x87E0704E, 0x5047, 0x4DBE, {0xBA, 0x8D, 0x58, 0x87, 0x60, 0xD7, 0x35, 0xA3}};

// Port checks bind a socket of the kind on the port and close it again:
// True when that fails. Addresses are dotted texts; the local addresses are
// those of the machine's interfaces that are up (loopback left out).
class IsNetFunc : public IInterface {
 public:
  virtual Boolean UdpPortInUse(Word Port) = 0;
  virtual Boolean TcpPortInUse(Word Port) = 0;
  // The first address of a host name; False and an empty Text when it does
  // not resolve.
  virtual Boolean HostToIPText(const AnsiString& Host, AnsiString& Text) = 0;
  virtual void LocalIP(AnsiString& Text) = 0;  // the last local address
  virtual void IPToText(Cardinal IP, AnsiString& Text) = 0;
  virtual Cardinal HostToIP(const AnsiString& Host) = 0;  // 0 when it does not resolve
  // The first adapter's hardware address as "00-1A-2B-3C-4D-5E"; empty
  // without one.
  virtual void GetMac(AnsiString& Text) = 0;
  virtual Integer LocalIPCount() = 0;
  // The address at Index (0 first); past the end the last one, before the
  // start the first one.
  virtual void LocalIPByIndex(Integer Index, AnsiString& Text) = 0;
};

// The same operations with zero-terminated texts, each result copied into
// the caller's buffer (True when it is not empty), and the disk serial.
class IsNetFunc2 : public IInterface {
 public:
  virtual Boolean UdpPortInUse(Word Port) = 0;
  virtual Boolean TcpPortInUse(Word Port) = 0;
  virtual Boolean HostToIPText(const char* Host, Tv4Strings& Text) = 0;
  virtual Boolean LocalIP(Tv4Strings& Text) = 0;
  virtual Boolean IPToText(Cardinal IP, Tv4Strings& Text) = 0;
  virtual Cardinal HostToIP(const char* Host) = 0;
  virtual Boolean GetMac(Tv4Strings& Text) = 0;
  virtual Integer LocalIPCount() = 0;
  virtual Boolean LocalIPByIndex(Integer Index, Tv4Strings& Text) = 0;
  // Serial number of the machine's first disk as 20 characters (blank
  // padded), or empty. The text stays valid until the object's next
  // GetDiskSerial call or its release.
  virtual const char* GetDiskSerial() = 0;
};

// ----- Named log ---------------------------------------------------------------------------

constexpr TGUID IID_IsLog = {
    0x5766E776, 0x85A6, 0x4427, {0xBF, 0x19, 0xDA, 0x36, 0xAD, 0x66, 0x28, 0x0F}};
constexpr TGUID IID_IsLog2 = {
    0x30C3B72C, 0xEE0D, 0x469B, {0x92, 0x27, 0x87, 0xCE, 0x9B, 0xCF, 0x1F, 0x44}};

// A log whose lines "[mm-dd hh:mm:ss] [Name]:Text" go as one datagram each
// to the local monitor (127.0.0.1 port 18001). Whether a name sends is
// switched in section "config" of LogConfig.ini in the library's folder,
// re-read at most every 20 seconds; Force sends whatever the switch says.
// One object serves one thread at a time.
class IsLog : public IInterface {
 public:
  // Counted 8-bit texts (they may hold zero bytes).
  virtual void SetName(const char* Name, Integer Len) = 0;
  virtual void Log(const char* Text, Integer Len, Boolean Force) = 0;
};

class IsLog2 : public IInterface {
 public:
  virtual void SetName(const char* Name) = 0;  // zero-terminated
  virtual void Log(const char* Text, Boolean Force) = 0;
};

// ----- Small objects -------------------------------------------------------------------------

// CRC-32 over the reflected polynomial 0xEDB88320.
class IsCrc32 : public IInterface {
 public:
  // Standard CRC-32 of the file; 0 when it cannot be opened.
  virtual void FileCrc(const char* FileName, Cardinal& Crc) = 0;
  // The register advanced from Start over Len bytes, no final complement.
  virtual Cardinal BufferCrc(const void* Buf, Integer Len, Cardinal Start) = 0;
};

// The datagram scrambler of the packet endpoints: Decode(Seed) undoes
// Encode(Seed); both work in place and do nothing for Len <= 0.
class IsSimpleEnc : public IInterface {
 public:
  virtual void Encode(Cardinal Seed, void* Buf, Integer Len) = 0;
  virtual void Decode(Cardinal Seed, void* Buf, Integer Len) = 0;
};

// Microsecond stopwatch.
class IsTick : public IInterface {
 public:
  virtual Cardinal Elapsed() = 0;  // since creation or Restart, low 32 bits
  virtual void Restart() = 0;
};

// Blowfish over buffers; the key comes from a pass phrase.
class IsBF : public IInterface {
 public:
  // OutBuf must hold (InSize / 8 + 1) * 8 bytes; returns that count.
  virtual Cardinal EncryptBuffer(const void* InBuf, Cardinal InSize, void* OutBuf) = 0;
  // OutBuf must hold InSize bytes; returns the plain size, 0 when InBuf is
  // not a whole encrypted buffer.
  virtual Cardinal DecryptBuffer(const void* InBuf, Cardinal InSize, void* OutBuf) = 0;
  virtual void SetKey(const char* PassPhrase) = 0;
};

// Byte FIFO with a lock of its own that a caller may hold across calls
// (re-entrant: the holder's own calls go through).
class IsMemoryStream : public IInterface {
 public:
  virtual void Write(const void* Buf, Integer Size) = 0;
  // Up to Size bytes from the front; Remove takes them out.
  virtual Integer Read(void* Buf, Integer Size, Boolean Remove) = 0;
  virtual Integer GetSize() = 0;
  virtual Boolean Lock() = 0;  // waits up to 10,000 ms; True when held
  virtual void Unlock() = 0;
};

// ----- Device lists ----------------------------------------------------------------

// The recording devices and the recording inputs of the first sound card.
// Until the object is ready (a recording device and a card were found) every
// getter answers 0, -1 for a device number, or an empty name (a name buffer
// is left as it was), and every setter does nothing.
class IsAudioDrvList : public IInterface {
 public:
  virtual void GetDeviceName(Integer Index, Tv4Strings& Name) = 0;  // "" out of range
  virtual Integer GetDeviceID(Integer Index) = 0;                    // -1 out of range
  virtual Integer GetDeviceCount() = 0;
  virtual Integer GetInputCount() = 0;
  virtual void GetInputName(Integer Index, Tv4Strings& Name) = 0;
  virtual Boolean GetInputEnabled(Integer Index) = 0;
  virtual void SetInputEnabled(Integer Index, Boolean Value) = 0;
  virtual double GetInputLevel(Integer Index) = 0;  // 0.0 to 1.0
  virtual void SetInputLevel(Integer Index, double Level) = 0;
  virtual Word GetSpeakerVolume() = 0;  // 0 to 65,535
  virtual void SetSpeakerVolume(Word Value) = 0;
};

// The mixer devices that carry the speakers, the microphone and the line
// input, and the volume of one line of a chosen device.
class IsAudioDrvList2 : public IInterface {
 public:
  virtual Integer GetMixerCount() = 0;
  virtual Integer GetMixer() = 0;
  virtual void SetMixer(Integer Index) = 0;
  virtual Byte GetLineKind() = 0;
  // 0 microphone, 1 line input, 2 speakers; other values are only stored.
  virtual void SetLineKind(Byte Kind) = 0;
  virtual void SetVolume(Word Value) = 0;  // 0 to 65,535
  virtual Word GetVolume() = 0;
  virtual Boolean IsInactive() = 0;
  virtual Integer GetMicMixer() = 0;      // -1 when none
  virtual Integer GetLineMixer() = 0;     // -1 when none
  virtual Integer GetSpeakerMixer() = 0;  // -1 when none
  // Copies the line's name, at most 63 bytes and a terminator; returns 1.
  virtual Integer GetLineName(char* Dest) = 0;
};

// The cameras: same slots as the first class library's camera list.
using IsVideoDrvList = Iv4VideoDrvList;
