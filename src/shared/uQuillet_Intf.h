// Declarations shared by the programs and the class-library DLL: the
// interfaces of the DLL with the records they pass, and the helper classes
// every program compiles in.
#pragma once

#include "intf.h"
#include "types.h"

// ===== Interfaces and records of the class-library DLL =====================
//
// Method order inside each interface is binding: a program and the library
// compile these same declarations, so slot n of the caller is slot n of the
// object. The three reference-counting operations come first (IInterface).
//
// Conventions of every interface below:
// - IPv4 addresses are Cardinal values in network byte order, ports are Word
//   values in host order.
// - 8-bit texts are zero-terminated code-page-936 strings (const char*);
//   wide texts are zero-terminated UTF-16 (const char16_t*).
// - Text results go into a caller buffer. Where the result length depends on
//   the input the caller passes the buffer's size (DestSize, in characters
//   including the terminator) and the object never writes past it.
// - Callbacks are a plain function pointer plus the user data that comes
//   back as their first argument. "Method" handlers are a TMethod: the code
//   and the object it runs on.
// - Callbacks run on the object's worker threads, never on the caller's GUI
//   thread.

#include <array>
#include <type_traits>

using Boolean = bool;

// ----- Records that cross the boundary --------------------------------------

// Base of objects that a collection's FreeAllObj may free: anything stored in
// a list or hash whose owner wants FreeAllObj to destroy it must derive from
// this.
class Tv4Object {
 public:
  virtual ~Tv4Object() = default;
};

// Packet record of the packet lists and caches. In a caller's buffer the data
// follows the 16-byte header inline, so the buffer must hold 16 + Size bytes.
struct TPackItem {
  Cardinal Tag;
  Cardinal IP;    // network byte order
  Word Port;      // host order
  Word Reserved;  // left untouched by the containers
  Cardinal Size;  // number of data bytes behind the header

  // The inline data of a packet held in a caller's buffer.
  Byte* Data() { return reinterpret_cast<Byte*>(this) + sizeof(TPackItem); }
  const Byte* Data() const {
    return reinterpret_cast<const Byte*>(this) + sizeof(TPackItem);
  }
};
constexpr Integer PackItemHeaderSize = 16;
static_assert(sizeof(TPackItem) == PackItemHeaderSize);
static_assert(std::is_standard_layout_v<TPackItem>);

// Item of Iv4List.
struct _Tv4ListItem {
  Cardinal id;
  void* Ptr;
};

// Item of the hash snapshots.
struct _TKeyItem {
  Cardinal key;
  void* Value;
};
using _pKeyA = _TKeyItem*;
constexpr Integer KeyA2kCount = 2000;
using _TKeyA2k = std::array<_TKeyItem, KeyA2kCount>;

// Fixed text field of calls and packets: 256 8-bit characters, zero-terminated.
constexpr Integer v4StringsSize = 256;
using Tv4Strings = char[v4StringsSize];

// Wave-in packet: an 11-byte header, then Size bytes of 16-bit PCM.
#pragma pack(push, 1)
struct TWaveInPacket {
  Byte Kind;       // 1
  Cardinal Index;  // running number
  Cardinal Tick;
  Word Size;       // PCM bytes behind the header
};
#pragma pack(pop)
constexpr Integer WaveInPacketHeaderSize = 11;
constexpr Byte WaveInPacketKind = 1;
static_assert(sizeof(TWaveInPacket) == WaveInPacketHeaderSize);

// Video frame: a 23-byte header, then Size bytes of RGB24 pixels.
#pragma pack(push, 1)
struct TVideoFrame {
  Byte Kind;        // 2
  Cardinal Counter;
  Byte SizeIndex;
  Cardinal Tick;
  Byte One;         // 1
  Cardinal Size;    // pixel bytes behind the header
  Word Zero;        // 0
  Word OneW;        // 1
  Cardinal Size2;   // Size again
};
#pragma pack(pop)
constexpr Integer VideoFrameHeaderSize = 23;
constexpr Byte VideoFrameKind = 2;
static_assert(sizeof(TVideoFrame) == VideoFrameHeaderSize);

// ----- Callbacks --------------------------------------------------------------

// Socket and packet callback: one datagram or one complete message. Buf is
// valid only during the call.
using TOnUdpRead = void (*)(void* Data, Cardinal IP, Word Port, const void* Buf,
                            Integer Size);
// Packet callback of the audio/video receiver.
using TOnAvPack = void (*)(void* Data, Byte Replay, Cardinal UserID,
                           const void* Buf, Integer Size);
// Login check of the SQL-over-UDP server.
using TOnDbLogin = Boolean (*)(void* Data, Cardinal IP, Word Port,
                               Cardinal UserID, const char* UserPass,
                               const char* AgentPass);
// Captured video frame: header and pixels, Size = pixel bytes + 23.
using TOnVideoFrame = void (*)(void* Data, const TVideoFrame* Frame,
                               Integer Size);
// Recorded audio: header and PCM, Size = PCM bytes + 11.
using TOnWaveInData = void (*)(void* Data, const TWaveInPacket* Packet,
                               Integer Size);
// Equaliser output.
using TOnAudioData = void (*)(void* Data, const void* Buf, Cardinal Len);

// A "method" handler: code plus the object it runs on (passed first).
template <class... Args>
struct TMethod {
  void (*Code)(void* Self, Args... args) = nullptr;
  void* Self = nullptr;

  explicit operator bool() const { return Code != nullptr; }
  void operator()(Args... args) const {
    if (Code) Code(Self, args...);
  }
};

// Binds a member function: MakeMethod<&TForm::OnDone>(form).
template <auto M, class C, class... Args>
TMethod<Args...> MakeMethodOf(C* obj, void (C::*)(Args...)) {
  TMethod<Args...> m;
  m.Code = [](void* self, Args... args) { (static_cast<C*>(self)->*M)(args...); };
  m.Self = obj;
  return m;
}
template <auto M, class C, class... Args>
TMethod<Args...> MakeMethodOf(C* obj, void (C::*)(Args...) const) {
  TMethod<Args...> m;
  m.Code = [](void* self, Args... args) { (static_cast<const C*>(self)->*M)(args...); };
  m.Self = obj;
  return m;
}
template <auto M, class C>
auto MakeMethod(C* obj) {
  return MakeMethodOf<M>(obj, M);
}

// Request handler of the buffer-command server: fills OutBuf and sets OutLen.
using TOnBufCmd = TMethod<Cardinal /*IP*/, Word /*Port*/, const void* /*InBuf*/,
                          Integer /*InLen*/, void* /*OutBuf*/,
                          Integer& /*OutLen*/>;
// Handlers of the HTTP download. Sender is the object or thread reporting.
using TOnHttpProgress =
    TMethod<void* /*Sender*/, Integer /*Total*/, Integer /*Received*/>;
using TOnHttpDone =
    TMethod<void* /*Sender*/, const char* /*FileName*/, Integer /*Size*/>;
using TOnHttpError = TMethod<void* /*Sender*/, Integer /*Code*/>;

// ----- Sockets and transports -------------------------------------------------

// Raw UDP socket.
constexpr TGUID IID_Iv4BaseudpServer = {
    0xB90A8F42, 0x6D0E, 0x4BC2, {0x89, 0xA3, 0xB1, 0x03, 0xBE, 0x97, 0x87, 0x90}};

class Iv4BaseudpServer : public IInterface {
 public:
  virtual Word GetPort() = 0;
  virtual void SetPort(Word Port) = 0;  // 0: any free port at activation
  virtual void SetActive(Boolean Value) = 0;
  virtual Boolean GetActive() = 0;
  virtual void SetOnRead(TOnUdpRead Callback, void* Data) = 0;
  virtual void GetOnRead(TOnUdpRead& Callback, void*& Data) = 0;
  virtual void Send(Cardinal IP, Word Port, const void* Buf, Integer Size) = 0;
};

// Reliable, fragmenting packet UDP.
class Iv4PackUdpServer : public IInterface {
 public:
  virtual Word GetPort() = 0;
  virtual void SetPort(Word Port) = 0;
  virtual void SetActive(Boolean Value) = 0;
  virtual Boolean GetActive() = 0;
  virtual void SetOnPack(TOnUdpRead Callback, void* Data) = 0;
  virtual void GetOnPack(TOnUdpRead& Callback, void*& Data) = 0;
  virtual Boolean GetBusy() = 0;
  virtual void SetBusy(Boolean Value) = 0;
  virtual void OpenEx(Cardinal Guard, Integer ResendIntervalMs, Integer Reserved,
                      Integer PassBudget, Integer Stored) = 0;
  virtual void Open(Integer ResendIntervalMs) = 0;
  virtual void SetRemote(Cardinal IP, Word Port) = 0;
  virtual void SendRaw(Cardinal IP, Word Port, const void* Buf,
                       Integer Size) = 0;
  virtual void SendPack(Cardinal IP, Word Port, const void* Buf, Integer Size,
                        Integer AckTries) = 0;
};

// Buffer-command request and response.
class Iv4BufCmdServer : public IInterface {
 public:
  virtual void SetOnCmd(TOnBufCmd Handler) = 0;
  virtual Word GetPort() = 0;
  virtual void SetPort(Word Port) = 0;
  virtual void SetActive(Boolean Value) = 0;
  virtual Boolean GetActive() = 0;
};

class Iv4BufCmdClient : public IInterface {
 public:
  virtual void SetServer(Cardinal IP, Word Port) = 0;
  // OutLen: the capacity of OutBuf on entry, the response length on return.
  virtual Boolean Request(const void* Buf, Integer Len, void* OutBuf,
                          Integer& OutLen, Cardinal TimeoutMs) = 0;
};

// SQL-over-UDP server.
class Iv4db_Server : public IInterface {
 public:
  virtual void SetOnCmd(TOnBufCmd Handler) = 0;
  virtual Word GetPort() = 0;
  virtual void SetPort(Word Port) = 0;
  virtual void SetActive(Boolean Value) = 0;
  virtual Boolean GetActive() = 0;
  virtual void SetOnLogin(TOnDbLogin Callback, void* Data) = 0;
  virtual void OpenW(const char16_t* ConnectionString) = 0;
  virtual void Open(const char* ConnectionString) = 0;
};

// ----- Memory, ticks, buffers ---------------------------------------------------

class Iv4MemMng : public IInterface {
 public:
  virtual void Clear() = 0;
  virtual void* GetMem2(Integer Size) = 0;
  virtual Integer FreeMem2(void* P) = 0;  // 0: freed, -1: not ours
  virtual void* ReallocMem(void* P, Integer OldSize, Integer NewSize) = 0;
  virtual Boolean CheckRange(void* P, Integer Size) = 0;
};

class Iv4TickMng : public IInterface {
 public:
  virtual Cardinal GetTick() = 0;
};

class Iv4TickMng2 : public IInterface {
 public:
  virtual Int64 Elapsed() = 0;  // microseconds
  virtual Int64 GetTicksPerUs() = 0;
  virtual void Restart() = 0;
};

class Iv4BuferReader : public IInterface {
 public:
  virtual Integer GetSize() = 0;
  virtual void SetBuffer(const void* Src, Integer Len) = 0;
  virtual Integer Read(void* Dest, Integer Count) = 0;
  virtual void Clear() = 0;
};

class Iv4BuferWrite : public IInterface {
 public:
  virtual Integer GetSize() = 0;
  virtual void* GetBuffer() = 0;
  virtual void Write(const void* Src, Integer Len) = 0;
  virtual void Clear() = 0;
};

// ----- Collections --------------------------------------------------------------

class Iv4Hash : public IInterface {
 public:
  virtual Integer GetCount() = 0;
  virtual Boolean GetUseMemMng() = 0;
  virtual void SetUseMemMng(Boolean Value) = 0;
  virtual void Add(Cardinal Key, void* Value) = 0;
  virtual Boolean Remove(Cardinal Key) = 0;
  virtual Boolean GetValue(Cardinal Key, void*& Value) = 0;
  virtual void Clear() = 0;
  virtual Boolean HasKey(Cardinal Key) = 0;
  virtual void FreeAllObj() = 0;
  // Snapshot of every entry; give it back with FreeKeyA.
  virtual Integer GetKeyA(_pKeyA& Items) = 0;
  virtual void FreeKeyA(_pKeyA Items) = 0;
  virtual Integer GetKeyA2k(_TKeyA2k& Buf) = 0;
};

class Iv4MemHash : public IInterface {
 public:
  virtual Integer GetCount() = 0;
  virtual Boolean GetUseMemMng() = 0;
  virtual void SetUseMemMng(Boolean Value) = 0;
  virtual Boolean SaveToFile(const char16_t* FileName, Integer BlockSize) = 0;
  virtual Boolean LoadFromFile(const char16_t* FileName, Integer BlockSize) = 0;
  virtual void Add(Cardinal Key, const void* Src, Integer Size) = 0;
  virtual Boolean Remove(Cardinal Key) = 0;
  virtual Boolean GetValue(Cardinal Key, void*& Ptr) = 0;
  virtual void Clear() = 0;
  virtual Boolean HasKey(Cardinal Key) = 0;
  virtual Integer GetKeyA(_pKeyA& Items) = 0;
  virtual void FreeKeyA(_pKeyA Items) = 0;
  virtual Integer GetKeyA2k(_TKeyA2k& Buf) = 0;
};

class Iv4List : public IInterface {
 public:
  virtual Integer GetCount() = 0;
  virtual Cardinal GetKey(Integer Index) = 0;
  virtual void* GetItem(Integer Index) = 0;
  virtual Boolean GetUseMemMng() = 0;
  virtual void SetUseMemMng(Boolean Value) = 0;
  virtual void First(_Tv4ListItem& Item) = 0;
  virtual void Last(_Tv4ListItem& Item) = 0;
  virtual void Add(Cardinal Key, void* Ptr) = 0;
  virtual void Insert(Integer Index, Cardinal Key, void* Ptr) = 0;
  virtual Boolean Remove(Cardinal Key) = 0;
  virtual Boolean HasKey(Cardinal Key) = 0;
  virtual Boolean GetValue(Cardinal Key, void*& Ptr) = 0;
  virtual void Clear() = 0;
  virtual void Delete(Integer Index) = 0;
  virtual Integer IndexOf(Cardinal Key) = 0;
  virtual void MoveToLast(Integer Index) = 0;
  virtual void FreeAllObj() = 0;
};

class Iv4List2 : public IInterface {
 public:
  virtual Integer GetCount() = 0;
  virtual void* GetItem(Integer Index) = 0;
  virtual void* GetItem2(Integer Index) = 0;
  virtual void Add(void* Ptr) = 0;
  virtual void Insert(Integer Index, void* Ptr) = 0;
  virtual void Clear() = 0;
  virtual void Delete(Integer Index) = 0;
};

class Iv4MemList : public IInterface {
 public:
  virtual Cardinal GetKey(Integer Index) = 0;
  virtual void* GetItem(Integer Index) = 0;
  virtual Integer GetCount() = 0;
  virtual Boolean GetUseMemMng() = 0;
  virtual void SetUseMemMng(Boolean Value) = 0;
  virtual void Add(Cardinal Key, const void* Src, Integer Size) = 0;
  virtual void Insert(Integer Index, Cardinal Key, const void* Src,
                      Integer Size) = 0;
  virtual Boolean Remove(Cardinal Key) = 0;
  virtual Boolean HasKey(Cardinal Key) = 0;
  virtual Boolean GetValue(Cardinal Key, void*& Ptr) = 0;
  virtual void Clear() = 0;
  virtual void Delete(Integer Index) = 0;
  virtual Integer IndexOf(Cardinal Key) = 0;
  virtual void MoveToLast(Integer Index) = 0;
  virtual Boolean SaveToFile(const char* FileName, Integer BlockSize) = 0;
  virtual Boolean LoadFromFile(const char* FileName, Integer BlockSize) = 0;
};

class Iv4MemList2 : public IInterface {
 public:
  virtual void* GetItem(Integer Index) = 0;
  virtual Integer GetCount() = 0;
  virtual void Add(const void* Src, Integer Size) = 0;
  virtual void Clear() = 0;
  virtual void Delete(Integer Index) = 0;
  virtual Boolean SaveToFile(const char* FileName, Integer BlockSize) = 0;
  virtual Boolean LoadFromFile(const char* FileName, Integer BlockSize) = 0;
};

class Iv4Queue : public IInterface {
 public:
  virtual Integer GetCount() = 0;
  virtual Boolean GetUseMemMng() = 0;
  virtual void SetUseMemMng(Boolean Value) = 0;
  virtual void Push(Cardinal Value) = 0;
  virtual Cardinal Pop() = 0;  // 0 when empty
  virtual void Clear() = 0;
};

class Iv4MemQueue : public IInterface {
 public:
  virtual Integer GetCount() = 0;
  virtual Boolean GetUseMemMng() = 0;
  virtual void SetUseMemMng(Boolean Value) = 0;
  virtual void Push(const void* Src, Integer Len) = 0;
  // Removes the oldest block; copies it only when it fits in Capacity.
  virtual Boolean Pop(void* Dest, Integer Capacity) = 0;
  virtual void Clear() = 0;
};

// Packet containers. Item points to a caller buffer of Capacity bytes; a
// packet is copied out (header, then data inline) only when 16 + Size fits.
class Iv4PackCache : public IInterface {
 public:
  virtual Integer GetCount() = 0;
  virtual Boolean Push(Cardinal Tag, Cardinal IP, Word Port, const void* Data,
                       Integer Size) = 0;
  virtual Boolean PopGuarded(TPackItem* Item, Integer Capacity) = 0;
  virtual Boolean PushLarge(Cardinal Tag, Cardinal IP, Word Port,
                            const void* Data, Integer Size) = 0;
  virtual Boolean Pop(TPackItem* Item, Integer Capacity) = 0;
  virtual void Clear() = 0;
};

class Iv4PackList : public IInterface {
 public:
  virtual Integer GetCount() = 0;
  virtual Boolean GetPack(Integer Index, TPackItem* Dest, Integer Capacity) = 0;
  virtual Boolean Add(Cardinal Tag, Cardinal IP, Word Port, const void* Data,
                      Integer Size) = 0;
  virtual Boolean First(TPackItem* Item, Integer Capacity) = 0;
  virtual void Clear() = 0;
  virtual void DeleteFirst() = 0;
};

// Thread-safe wrappers: Lock enters the wrapper's (re-entrant) lock and stores
// one counted reference to the inner collection in *Inner; Unlock leaves it.
class Iv4ThreadSafeHash : public IInterface {
 public:
  virtual void Lock(Iv4Hash** Inner) = 0;
  virtual void Unlock() = 0;
};

class Iv4ThreadSafeMemHash : public IInterface {
 public:
  virtual void Lock(Iv4MemHash** Inner) = 0;
  virtual void Unlock() = 0;
};

class Iv4ThreadSafeList : public IInterface {
 public:
  virtual void Lock(Iv4List** Inner) = 0;
  virtual void Unlock() = 0;
};

class Iv4ThreadSafeMemList : public IInterface {
 public:
  virtual void Lock(Iv4MemList** Inner) = 0;
  virtual void Unlock() = 0;
  virtual void Clear() = 0;
};

class Iv4ThreadSafeQueue : public IInterface {
 public:
  virtual void Lock(Iv4Queue** Inner) = 0;
  virtual void Unlock() = 0;
};

class Iv4ThreadSafeMemQueue : public IInterface {
 public:
  virtual void Lock(Iv4MemQueue** Inner) = 0;
  virtual void Unlock() = 0;
};

class Iv4ThreadSafePackCache : public IInterface {
 public:
  virtual void Lock(Iv4PackCache** Inner) = 0;
  virtual void Unlock() = 0;
};

class Iv4ThreadSafePackList : public IInterface {
 public:
  virtual void Lock(Iv4PackList** Inner) = 0;
  virtual void Unlock() = 0;
};

// ----- Audio/video packet transport ------------------------------------------

constexpr Integer AvRelayCount = 10;
using TAvRelays = std::array<Cardinal, AvRelayCount>;  // a 0 ends the list

class ImedlTrans_Server : public IInterface {
 public:
  virtual Word GetPort() = 0;
  virtual void SetPort(Word Port) = 0;
  virtual void SetActive(Boolean Value) = 0;
  virtual Boolean GetActive() = 0;
  virtual void SetSenderUserID(Cardinal UserID) = 0;
  virtual Cardinal GetSenderUserID() = 0;
  virtual void Start(Word Port, Integer Value, Integer Value2, Byte RelayFlag,
                     Cardinal RelayIP, Word RelayPort,
                     const TAvRelays& Relays) = 0;
  // The one address from which a set-sender datagram (Kind 204) is taken;
  // while it is 0 such datagrams are ignored.
  virtual void SetControlAddress(Cardinal IP, Word Port) = 0;
};

class ImedlTrans_Sender : public IInterface {
 public:
  virtual void SetUserID(Cardinal UserID) = 0;
  virtual Cardinal GetUserID() = 0;
  virtual Integer GetResendRate() = 0;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual void SetTarget(Cardinal Channel, Cardinal IP, Word Port) = 0;
  virtual void Send(Byte FrameKind, const void* Data, Integer Len) = 0;
};

class ImedlTrans_Recv : public IInterface {
 public:
  virtual void SetUserID(Cardinal UserID) = 0;
  virtual Cardinal GetUserID() = 0;
  virtual Cardinal GetSenderUserID() = 0;
  virtual void SetSenderUserID(Cardinal UserID) = 0;
  virtual void SetOnPack(TOnAvPack Callback, void* Data) = 0;
  virtual void GetOnPack(TOnAvPack& Callback, void*& Data) = 0;
  virtual void SetTarget(Cardinal Channel, Cardinal IP, Word Port) = 0;
  virtual void Start() = 0;
  virtual void Stop() = 0;
};

// ----- Devices -------------------------------------------------------------------

class Iv4VideoDrvList : public IInterface {
 public:
  virtual void GetName(Integer Index, Tv4Strings& Dest) = 0;  // "" out of range
  virtual Integer GetCount() = 0;
};

class Iv4VideoCap : public IInterface {
 public:
  virtual Integer GetFrameRate() = 0;
  virtual Byte GetSizeIndex() = 0;
  virtual Integer GetDevice() = 0;
  virtual void SetFrameRate(Integer Fps) = 0;
  virtual void SetOnPreview(TOnVideoFrame Callback, void* Data) = 0;
  virtual void SetOnFrame(TOnVideoFrame Callback, void* Data) = 0;
  virtual void SetSizeIndex(Byte Index) = 0;
  virtual void SetDevice(Integer Index) = 0;
  virtual Boolean Open() = 0;
  virtual void Close() = 0;
  virtual void ShowSettings() = 0;
};

class Iv4WaveIn : public IInterface {
 public:
  virtual void SetOnData(TOnWaveInData Callback, void* Data) = 0;
  virtual Boolean GetActive() = 0;
  virtual Word GetVolume() = 0;
  virtual Integer GetLevel() = 0;
  virtual void SetVolume(Word Percent) = 0;
  virtual Word GetTag() = 0;
  virtual void SetTag(Word Value) = 0;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual void Setup(Integer Device, Integer SampleRate, Integer Channels,
                     Integer BufferSize) = 0;
};

class Iv4WaveOut : public IInterface {
 public:
  virtual Boolean GetActive() = 0;
  virtual Integer GetLevel() = 0;
  virtual Word GetVolume() = 0;
  virtual void SetVolume(Word Percent) = 0;
  virtual void SetFormat(Integer SamplesPerSec, Integer Channels) = 0;
  virtual void Open() = 0;
  virtual void Close() = 0;
  // Len: bytes available at Packet (header and PCM); the packet's own Size
  // is checked against it.
  virtual void WritePacket(const TWaveInPacket* Packet, Integer Len) = 0;
  virtual void Write(const void* Buf, Integer Len) = 0;
};

class Iv4AudioEQ : public IInterface {
 public:
  virtual void SetOnData(TOnAudioData Callback, void* Data) = 0;
  virtual Boolean GetActive() = 0;
  virtual float GetBandGain(Integer Band) = 0;
  virtual void SetBandGain(Integer Band, float Gain) = 0;
  virtual float GetBandFreq(Integer Band) = 0;
  virtual Integer GetBandCount() = 0;
  virtual void SetBandCount(Integer N) = 0;
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual void SetFormat(Integer SamplesPerSec, Integer Channels) = 0;
  virtual void Write(const void* Buf, Integer Len) = 0;
};

class Iv4Mixer : public IInterface {
 public:
  virtual Integer SelectSource(Byte Mode) = 0;
  virtual Integer GetSource() = 0;
  virtual Integer GetCount() = 0;
  virtual void GetName(Integer Index, Tv4Strings& Dest) = 0;
};

class Iv4DSound : public IInterface {
 public:
  virtual void Play(const char* FileName, Integer Volume, Boolean Loop) = 0;
  virtual void Stop(const char* FileName) = 0;
  virtual void Pause(const char* FileName) = 0;
  virtual void StopAll() = 0;
  virtual void PauseAll() = 0;
  virtual void SetMute(Boolean Value) = 0;
  virtual void SetVolume(const char* FileName, Integer Volume) = 0;
};

// ----- Files, streams, checksums ---------------------------------------------------

class Iv4HttpDownload : public IInterface {
 public:
  virtual void SetOnProgress(TOnHttpProgress Handler) = 0;
  virtual void SetOnDone(TOnHttpDone Handler) = 0;
  virtual void SetOnError(TOnHttpError Handler) = 0;
  virtual Boolean Download(const char* Url, const char* FileName,
                           Integer Flag) = 0;
  virtual void Stop() = 0;
};

class Iv4UnZip : public IInterface {
 public:
  virtual void Open(const char* ZipFileName) = 0;
  virtual void ExtractAll(const char* DestDir) = 0;
  virtual Integer GetCount() = 0;
  virtual void GetFileName(Integer Index, char* Dest, Integer DestSize) = 0;
  virtual Int64 GetSize(Integer Index) = 0;
  virtual Integer ExtractToBuffer(void*& Buf, Integer Index) = 0;
  virtual Integer ExtractByName(void*& Buf, const char* Name) = 0;
};

class Iv4UnZip2 : public IInterface {
 public:
  virtual void Open(const char* ZipFileName) = 0;
  virtual void ExtractAll(const char* DestDir) = 0;
  virtual Integer GetCount() = 0;
  virtual void GetFileName(Integer Index, Tv4Strings& Dest) = 0;
  virtual void GetPathName(Integer Index, Tv4Strings& Dest) = 0;
  virtual void GetFullName(Integer Index, Tv4Strings& Dest) = 0;
  virtual Integer IndexOf(const char* Name) = 0;
  virtual Int64 GetSize(Integer Index) = 0;
  virtual Integer ExtractToBuffer(void*& Buf, Integer Capacity,
                                  Integer Index) = 0;
  virtual Integer ExtractByName(void*& Buf, Integer Capacity,
                                const Tv4Strings& Name) = 0;
};

class Iv4MemoryStream : public IInterface {
 public:
  virtual Integer GetSize() = 0;
  virtual void Write(const void* Buf, Integer Size) = 0;
  virtual Integer Read(void* Buf, Integer Size, Boolean Remove) = 0;
  virtual void Clear() = 0;
};

class Iv4LB : public IInterface {
 public:
  virtual void EncryptStream(Iv4MemoryStream* Src, Iv4MemoryStream* Dest) = 0;
  virtual void DecryptStream(Iv4MemoryStream* Src, Iv4MemoryStream* Dest) = 0;
  virtual Cardinal EncryptBuffer(const void* InBuf, Cardinal InSize,
                                 void* OutBuf) = 0;
  virtual Cardinal DecryptBuffer(const void* InBuf, Cardinal InSize,
                                 void* OutBuf) = 0;
  virtual void SetKey(const char* PassPhrase) = 0;
};

class Iv4Crc32 : public IInterface {
 public:
  virtual Cardinal BufferCrc(const void* Buf, Integer Len) = 0;
  virtual Cardinal FileCrc(const char* FileName) = 0;
};

constexpr Integer Md5TextSize = 33;  // 32 hex digits and the terminator

class Iv4Md532 : public IInterface {
 public:
  virtual void Md5String(const char* Str, char* Dest) = 0;  // Dest: 33 bytes
  virtual void Md5File(const char* FileName, char* Dest) = 0;
};

class Iv4BufferEnc : public IInterface {
 public:
  virtual void GetKeyTextA(char* Dest) = 0;  // Dest: 1,025 bytes
  virtual void GetKeyTextB(char* Dest) = 0;
  virtual void Encode(Cardinal Seed, void* Buf, Integer Len) = 0;
  virtual void Decode(Cardinal Seed, void* Buf, Integer Len) = 0;
};

// ----- Function object ----------------------------------------------------------------

constexpr Integer v4AddrTextSize = 33;    // addresses and digests
constexpr Integer v4ConvTextSize = 1025;  // conversions

class Iv4Function : public IInterface {
 public:
  virtual void Ip2Str(Cardinal IP, char* Dest) = 0;  // Dest: 33 bytes
  virtual Cardinal Str2IP(const char* Host) = 0;
  virtual void HostToIP(const char* Host, char* Dest) = 0;  // Dest: 33 bytes
  virtual Integer LocalIPs_Count() = 0;
  virtual void LocalIPs(Integer Index, char* Dest) = 0;  // Dest: 33 bytes
  virtual Boolean FindProcess(const char* ExeName) = 0;
  virtual void EndProcess(const char* ExeName) = 0;
  virtual void GetMac(char* Dest) = 0;  // Dest: 33 bytes
  virtual double GetCPUSpeed() = 0;
  virtual Cardinal fGetVolumeID(const char* RootPath) = 0;
  virtual void GetHardWareMd5Str(char* Dest) = 0;  // Dest: 33 bytes
  virtual Int64 GetAvailPhys_Memory() = 0;
  virtual Integer GetTrayHeight() = 0;
  virtual void Swap_Int(Integer& A, Integer& B) = 0;
  virtual Integer MinMax(Integer Min, Integer Max, Integer Value) = 0;
  virtual Integer IIF(Boolean B, Integer A1, Integer A2) = 0;
  virtual Integer IIF2(Integer I1, Integer I2, Integer AEqual, Integer AGreater,
                       Integer ALess) = 0;
  virtual void ZlibCompressStream(Iv4MemoryStream* Src,
                                  Iv4MemoryStream* Dest) = 0;
  // False when the input is not a valid zlib stream.
  virtual Boolean ZlibDeCompressStream(Iv4MemoryStream* Src,
                                       Iv4MemoryStream* Dest) = 0;
  virtual void StringDecrypt(const char* Text, Word Key, char* Dest,
                             Integer DestSize) = 0;
  virtual void StringEncrypt(const char* Text, Word Key, char* Dest,
                             Integer DestSize) = 0;
  virtual void BufEncrypt(const void* Buf, Integer Size, char* Dest,
                          Integer DestSize) = 0;
  virtual Integer BufDecrypt(const char* Text, void* Dest,
                             Integer DestSize) = 0;
  virtual void Base64Encode(const char* Src, char* Dest, Integer DestSize) = 0;
  virtual void Base64Decode(const char* Src, char* Dest, Integer DestSize) = 0;
  virtual void WideToUtf8(const char16_t* Src, char* Dest,
                          Integer DestSize) = 0;
  // DestSize in UTF-16 units, terminator included.
  virtual void utf8ToWide(const char* Src, char16_t* Dest,
                          Integer DestSize) = 0;
};

// ===== End of interfaces and records =======================================


// ===== Helper classes ======================================================

#include <functional>
#include <memory>
#include <vector>

#include "loop.h"

class TsTimer;

// Handler of a TsTimer, called with the timer as sender. Methods bind with
// plat::Method(this, &TFoo::OnTimer).
using TsTimerProc = std::function<void(TsTimer* Sender)>;

// A periodic timer on the GUI loop (a window-message timer): its handler
// runs on the GUI thread, is not called again while it is still running
// (a handler that runs a nested loop or a modal box is not re-entered), and
// what it throws is logged and dropped. No timer runs while the interval is
// 0, the timer is disabled or there is no handler.
class TsTimer {
 public:
  TsTimer();  // enabled, interval 1000, no handler
  ~TsTimer();
  TsTimer(const TsTimer&) = delete;
  TsTimer& operator=(const TsTimer&) = delete;

  // Writers of Enabled and Interval restart the timer only when the value
  // changes; the OnTimer writer always does. A refused timer raises
  // plat::OutOfResourcesError("资源不足").
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  Cardinal GetInterval() const { return FInterval; }
  void SetInterval(Cardinal Value);
  TsTimerProc GetOnTimer() const { return FOnTimer ? *FOnTimer : TsTimerProc(); }
  void SetOnTimer(TsTimerProc Value);

  // Free for the owner (windows count ticks or frames in it); 0 at creation.
  Integer Tag = 0;

 private:
  void UpdateTimer();
  void Timer();

  Integer _Flag = 0;  // 1 while the handler runs
  Cardinal FInterval = 1000;
  plat::TimerId FTimerId = 0;  // our timer on the GUI loop, 0 when idle
  // Shared so that a handler may replace the handler or free the timer
  // while it runs.
  std::shared_ptr<TsTimerProc> FOnTimer;
  bool FEnabled = true;
  std::shared_ptr<bool> FAlive;
};

// Handler of a queued delayed action: (Sender, ATag).
using TsDelayEvent = std::function<void(void* Sender, Integer ATag)>;
// Handler of an independent delayed action:
// (Sender, ATagInt1, ATagInt2, ATagStr, ATagFloat).
using TsDelayEvent2 = std::function<void(void* Sender, Cardinal ATagInt1, Cardinal ATagInt2,
                                         const UnicodeString& ATagStr, double ATagFloat)>;

// One delayed action. Exactly one of Event (a queued action) and Event2
// (an independent action) is set.
struct TsEventItem {
  Cardinal Tick = 0;       // delay in milliseconds
  Cardinal StartTick = 0;  // tick count when added (independent actions)
  void* Obj = nullptr;     // passed back to the handler as sender
  TsDelayEvent Event;
  TsDelayEvent2 Event2;
  Cardinal TagInt1 = 0;  // ATag of a queued action, or ATagInt1
  Cardinal TagInt2 = 0;
  UnicodeString TagStr;
  double TagFloat = 0.0;
  std::uint64_t Serial = 0;  // order of adding, to find the item again
};

// One-shot delayed actions on the GUI thread. The list is looked at when
// its next action is due (never sooner than 1 ms after the last look), so
// a long wait costs one timer and an empty list none.
//
// Queued actions (AddEvent) fire one at a time in the order they were
// added, each at least its Tick ms after the previous queued action fired
// (the first after creation or the last enabling); only the head of the
// list is looked at, so an independent action at the head holds back the
// queued ones behind it. Independent actions (AddEvent2) fire each Tick ms
// after being added; several due together fire last-added first.
//
// An action is taken off the list before its handler runs: a handler that
// throws is logged and not called again, and handlers may add actions,
// Clear the list or free the scheduler.
class TsTimerEvent {
 public:
  TsTimerEvent();  // running at once, without being enabled
  ~TsTimerEvent();
  TsTimerEvent(const TsTimerEvent&) = delete;
  TsTimerEvent& operator=(const TsTimerEvent&) = delete;

  void AddEvent(Cardinal ATick, void* AObj, TsDelayEvent AEvent, Cardinal ATag);
  void AddEvent2(Cardinal ATick, void* AObj, TsDelayEvent2 AEvent2, Cardinal ATagInt1,
                 Cardinal ATagInt2, const UnicodeString& ATagStr, double ATagFloat);
  // Drops every pending action; their handlers are never called.
  void Clear();

  // The last value written (False until then, though the scheduler runs
  // from creation). Enabling restarts the wait of the queued actions.
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool Value);

  int Count() const { return static_cast<int>(_List.size()); }
  const std::vector<std::unique_ptr<TsEventItem>>& List() const { return _List; }

 private:
  void Poll(TsTimer* Sender);
  void RunDue();
  // Sets the timer to the next due action, or stops it.
  void Rearm();
  std::unique_ptr<TsEventItem> Take(std::uint64_t Serial);

  bool FEnabled = false;
  bool FRunning = true;  // from creation until disabled
  std::vector<std::unique_ptr<TsEventItem>> _List;
  TsTimer _Timer;
  Cardinal _LastTick = 0;
  std::uint64_t FNextSerial = 0;
  std::shared_ptr<bool> FAlive;
};

// ----- Tv4Func: the process-wide helper object ------------------------------

#include <array>
#include <cstdio>
#include <iosfwd>
#include <string_view>

class Tv4LogSender;

using TColor = std::int32_t;   // red in the low byte, then green, then blue
using TDateTime = double;      // days, the fraction being the time of day

// Fifty texts, the fields of the array form of Tv4Func::Splite.
constexpr Integer v4StringA50Count = 50;
using Tv4StringA50 = std::array<UnicodeString, v4StringA50Count>;
// Tv4Strings as a value, for String2v4Strings.
using Tv4StringsValue = std::array<char, v4StringsSize>;

// The helper object every program holds once, as v4Func: the log line to
// the local monitor (127.0.0.1:18001), the class library's function object
// and a few of its factories, local text, colour, time, file and bitmap
// helpers, and the program's paths and name.
//
// Text results are sized from their input: no helper cuts a result to a
// fixed buffer. Log may be called from any thread; everything else from
// the thread that owns the data it is given.
class Tv4Func {
 public:
  Tv4Func();
  ~Tv4Func();
  Tv4Func(const Tv4Func&) = delete;
  Tv4Func& operator=(const Tv4Func&) = delete;

  // ---- Paths and name
  // The executable's folder with a trailing separator (plat::AppPath).
  UnicodeString AppPath;
  // The executable's path with the extension ".ini" (kept, never read).
  UnicodeString _IniFileName;
  // The executable's file name; prefixes every log line. Set it at start-up,
  // before other threads log.
  const UnicodeString& GetAppName() const { return FAppName; }
  void SetAppName(const UnicodeString& Value);
  // True: the skinned frameworks read their layouts from the skin archive.
  bool IsReleaseMode = true;

  // ---- Objects of the class library
  const TIntf<Iv4Function>& Func() const { return FFunc; }
  const TIntf<Iv4BaseudpServer>& udp() const { return FLogudp; }

  // ---- Log line: "[AppName]  yy-mm-dd hh:mm:ss:zzz text" as one datagram
  // of code-page text to 127.0.0.1:18001. Never raises; a lost line is not
  // reported. Never pass passwords or digests.
  void Log(std::string_view str);        // code-page text
  void Log(std::u16string_view str);     // converted to the code page
  void Log(const char* str) { Log(std::string_view(str ? str : "")); }
  void Log(const char16_t* str) { Log(std::u16string_view(str ? str : u"")); }
  void Log(Integer i);
  // printf-style: the format and its %s arguments are UTF-8 (our own
  // literals); the result is converted to the code page.
  template <class... A>
    requires(sizeof...(A) > 0)
  void Log(const char* format, A... args) {
    static_assert(((std::is_arithmetic_v<A> || std::is_pointer_v<A>) && ...),
                  "Log formats numbers and zero-terminated texts only");
    LogFormatted([&](char* buf, std::size_t size) {
      return std::snprintf(buf, size, format, args...);
    });
  }
  // A rectangle: anything with Left, Top, Right and Bottom.
  template <class R>
    requires requires(const R& r) { r.Left; r.Top; r.Right; r.Bottom; }
  void Log(const R& r) {
    LogRect(r.Left, r.Top, r.Right, r.Bottom);
  }

  // ---- Through the function object
  UnicodeString Ip2Str(Cardinal Ip);
  Cardinal Str2IP(const UnicodeString& AStr);  // 0 when unknown
  UnicodeString HostToIP(const UnicodeString& AHost);
  Integer MinMax(Integer iMin, Integer iMax, Integer AValue);
  UnicodeString GetHardWareMd5Str();
  AnsiString Base64Encode(const AnsiString& s);
  AnsiString Base64Decode(const AnsiString& s);  // up to the first zero byte
  AnsiString WideToUtf8(const UnicodeString& s);
  UnicodeString utf8ToWide(const AnsiString& s);
  // Inflates the zlib stream read from inStream (from its start) and
  // appends the result to OutStream. False when it is not a zlib stream.
  bool ZlibDeCompressStream(std::istream& inStream, std::ostream& OutStream);
  Integer IIF(bool b, Integer A1, Integer A2);

  // ---- Fresh objects of the class library
  UnicodeString Md5(const UnicodeString& sStr);  // of the code-page bytes
  Cardinal CRCFile32(const UnicodeString& s);    // 0 when unreadable
  // Copies AStream from its start into AIntf (a new memory stream when nil).
  void Stream2Intf(std::istream& AStream, TIntf<Iv4MemoryStream>& AIntf);
  // Moves AIntf's content to the end of AStream (a new memory stream when nil).
  void Intf2Stream(Iv4MemoryStream* AIntf, std::unique_ptr<std::iostream>& AStream);

  // ---- Local helpers
  UnicodeString Color2Str(TColor Ac);
  TColor Str2Clolor(const UnicodeString& s);  // 0 for a malformed text
  UnicodeString Float2Str2(double i);
  UnicodeString TimeTohhmmssStr(TDateTime ATime);
  // Split at ADelimiter; a trailing empty field is dropped. Returns the
  // number of fields (the array form keeps the first 50).
  Integer Splite(const UnicodeString& aValue, char16_t ADelimiter, std::vector<UnicodeString>& L);
  Integer Splite(const UnicodeString& aValue, char16_t ADelimiter, Tv4StringA50& A);
  UnicodeString CopyStrLeft(const UnicodeString& Astr, const UnicodeString& Asep);
  UnicodeString DelStrLeft(const UnicodeString& Astr, const UnicodeString& Asep);
  UnicodeString CopyStrbetween(const UnicodeString& Astr, const UnicodeString& Asep1,
                               const UnicodeString& Asep2);
  UnicodeString WideUnFilterHtmlStr(const UnicodeString& s);
  // A whole text file (UTF-8 or UTF-16 with byte-order mark, else code
  // page 936); empty when missing or unreadable.
  UnicodeString FileToString(const UnicodeString& AFileName);
  Integer FileSize(const AnsiString& sFileName);  // 0 when missing
  UnicodeString GetGuidFileName(const UnicodeString& AExt);
  // Copies s as code-page text with its terminator when it takes at most
  // 254 bytes; otherwise A is left as it was. Returns whether it copied.
  bool StrPCopyv4Strings(Tv4Strings& A, const UnicodeString& s);
  Tv4StringsValue String2v4Strings(const UnicodeString& s);
  // Modal message box, caption "提示", information icon.
  void ShowMessageBox(const UnicodeString& sw);
  // Opens an http(s) address or an existing local file with the desktop's
  // default program; anything else is refused and logged.
  bool ShellExecute(const UnicodeString& s);
  // Hands unused memory back to the system, then runs pending GUI work.
  void ClearMemory();
  // Bilinear resize of 24-bit pixels without row padding. False (nothing
  // written) when a size is not positive or a buffer is missing.
  bool SmoothResizeDBI(const Byte* SrcImage, Integer SrcWidth, Integer SrcHeight, Byte* DstImage,
                       Integer DstWidth, Integer DstHeight);

  // ---- Byte-string helpers of the class library's own code
  AnsiString BufferToString(const void* Abuf, Integer ASize);
  AnsiString CompressStr(const AnsiString& s);    // zlib stream, default level
  AnsiString DeCompressStr(const AnsiString& s);  // empty when not a zlib stream
  // The named parameters (":name") of an SQL text, in order.
  void SpliteSQLParams(const AnsiString& sql, std::vector<AnsiString>& L);

 private:
  template <class F>
  void LogFormatted(F&& print) {
    char small[512];
    const int n = print(small, sizeof small);
    if (n < 0) return;
    if (static_cast<std::size_t>(n) < sizeof small) {
      LogUtf8(std::string_view(small, static_cast<std::size_t>(n)));
      return;
    }
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    print(big.data(), big.size());
    big.resize(static_cast<std::size_t>(n));
    LogUtf8(big);
  }
  void LogUtf8(std::string_view text);
  void LogRect(Int64 Left, Int64 Top, Int64 Right, Int64 Bottom);

  UnicodeString FAppName;
  TIntf<Iv4Function> FFunc;
  TIntf<Iv4BaseudpServer> FLogudp;
  std::unique_ptr<Tv4LogSender> FLogSender;
};

// The program's one helper object, created before main and freed after it.
extern Tv4Func v4Func;

// ===== End of helper classes ===============================================
