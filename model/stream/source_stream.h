#pragma once

// The object stream inside every diagram file, undo snapshot and copy.
//
// A tree of source objects is written depth first, each object as a tagged record: its class
// name (counted string, max 64) and GUID, then the fields of each class of its inheritance
// chain, base class first. There is no length prefix: a reader must know every field. Objects
// are read back by class name (model/class_registry.h); references between them are written
// as GUIDs and linked by ResolveReferences once the whole tree is read.
//
// All integers are little-endian, nothing is padded or aligned. Every read is bounded by the
// data: a short read raises EZkError "Erro de leitura de fonte" and never reads past the end;
// a count or length the remaining data cannot hold is refused before anything is allocated.
//
// The stream owns nothing of the tree. While it reads, it keeps the objects it registered and
// the references it queued; an object freed during the load (a failed item, a replaced
// constructor-made part) drops out of both by itself, so resolution never touches a freed
// object.

#include "model/base/byte_io.h"
#include "model/base/errors.h"
#include "model/stream/class_registry.h"
#include "model/stream/source_object.h"
#include "platform/memory_tuning.h"

#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QList>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// Format versions of page, macro page and macro files; the object stream of a file is read
// and written under its file's version. A stream of version 0 belongs to no file (copies) and
// counts as the current version, except where a gate says otherwise.
constexpr std::int32_t kZkSourceVersion = 0x0105;
// Page files of this version hold the old flat layout (tagged objects one after another).
constexpr std::int32_t kZkOldFlatVersion = 0x0100;
// Marks a block record written with its stream version after it.
constexpr std::int32_t kZkVersionMarker = 0x0FFFFFEE;

// The smallest tagged record: an empty class name (3 bytes) and a GUID.
constexpr qint64 kZkMinTaggedRecord = 3 + 16;

// Maximum lengths of counted strings, by field.
constexpr int kZkMaxClassName = 64;
constexpr int kZkMaxName = 64;
constexpr int kZkMaxNote = 400;

// How deeply tagged records may nest (a macro inside a macro inside a page...). A damaged
// file nesting deeper is refused with the read error instead of exhausting the stack.
constexpr int kZkMaxObjectDepth = 128;

// A growing array of trivially destructible items kept in chunks of fixed size: appending
// never moves an item (addresses stay) nor copies the ones before, and only the memory used is
// touched. The stream's tables of a large tree would otherwise be copied at every doubling.
template <class T>
class ZkChunkedArray {
public:
    static_assert(std::is_trivially_destructible_v<T>);
    static constexpr std::size_t kChunkItems = 4096;

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T& operator[](std::size_t i) { return m_chunks[i / kChunkItems].get()[i % kChunkItems]; }
    const T& operator[](std::size_t i) const { return m_chunks[i / kChunkItems].get()[i % kChunkItems]; }
    T& push_back(const T& item) {
        if (m_size == m_chunks.size() * kChunkItems) {
            m_chunks.emplace_back(static_cast<T*>(::operator new(kChunkItems * sizeof(T))));
            PrefaultForWrite(m_chunks.back().get(), kChunkItems * sizeof(T));
        }
        T* at = m_chunks[m_size / kChunkItems].get() + m_size % kChunkItems;
        ++m_size;
        return *new (at) T(item);
    }
    void clear() {
        m_chunks.clear();
        m_size = 0;
    }

private:
    struct Free {
        void operator()(T* p) const { ::operator delete(p); }
    };
    std::vector<std::unique_ptr<T, Free>> m_chunks;
    std::size_t m_size = 0;
};

class TZkSourceStream {
public:
    // Root: the tree being written or read (not owned). Device: a random-access device open
    // for reading or writing (not owned). Version 0 until set.
    TZkSourceStream(TZkSourceObject* root, QIODevice& device);
    ~TZkSourceStream();
    TZkSourceStream(const TZkSourceStream&) = delete;
    TZkSourceStream& operator=(const TZkSourceStream&) = delete;

    TZkSourceObject* Root() const { return m_root; }
    // The device, positioned where the stream stands (a stream writing into a memory buffer
    // writes through the device from then on).
    QIODevice& Device();

    // The version in force. A block record's version marker changes it while reading, for
    // everything read after it.
    std::int32_t Version() const { return m_version; }
    void SetVersion(std::int32_t version) { m_version = version; }

    // Version gates. Writers and readers of a gated field both ask the same gate, so a tree
    // written under a version reads back under it.
    bool HasNewTextBoxLayout() const { return m_version == 0 || m_version >= 258; } // else the 176-byte record
    bool HasConnectorOrder() const { return m_version == 0 || m_version >= 258; }
    bool HasConnectorDataType() const { return m_version == 0 || m_version >= 260; }
    bool HasMacroGroup() const { return m_version >= 259; } // version 0 has none

    // Exact transfers; a count of 0 does nothing.
    void ReadBuffer(void* buffer, qint64 count) {
        if (m_memory && count >= 0 && count <= m_memorySize - m_memoryPos) {
            if (count > 0) std::memcpy(buffer, m_memory + m_memoryPos, std::size_t(count));
            m_memoryPos += count;
            return;
        }
        ReadDeviceBuffer(buffer, count);
    }
    void WriteBuffer(const void* buffer, qint64 count) {
        if (m_out && count > 0) {
            if (m_outPos + count > m_outEnd) GrowOut(m_outPos + count); // may hand a block on
            std::memcpy(m_outData + m_outPos, buffer, std::size_t(count));
            m_outPos += count;
            if (m_outPos > m_outSize) m_outSize = m_outPos;
            return;
        }
        WriteDeviceBuffer(buffer, count);
    }
    qint64 GetPosition() const;
    void SetPosition(qint64 position);
    // Bytes left to read.
    qint64 Remaining() const;

    // The fixed-size fields are inline: a tree is written and read a field at a time.
    void WriteByte(std::uint8_t value) { WriteBuffer(&value, 1); }
    std::uint8_t ReadByte() {
        std::uint8_t value = 0;
        ReadBuffer(&value, 1);
        return value;
    }
    void WriteBool(bool value) { WriteByte(value ? 1 : 0); }
    bool ReadBool() { return ReadByte() != 0; }
    void WriteUInt16(std::uint16_t value) {
        unsigned char b[2];
        PutU16LE(b, value);
        WriteBuffer(b, 2);
    }
    std::uint16_t ReadUInt16() {
        unsigned char b[2];
        ReadBuffer(b, 2);
        return GetU16LE(b);
    }
    void WriteInt32(std::int32_t value) {
        unsigned char b[4];
        PutU32LE(b, std::uint32_t(value));
        WriteBuffer(b, 4);
    }
    std::int32_t ReadInt32() {
        unsigned char b[4];
        ReadBuffer(b, 4);
        return std::int32_t(GetU32LE(b));
    }
    void WriteUInt32(std::uint32_t value) { WriteInt32(std::int32_t(value)); }
    std::uint32_t ReadUInt32() { return std::uint32_t(ReadInt32()); }
    void WriteDouble(double value);
    double ReadDouble();
    // One 10-byte extended real, from and to a double.
    void WriteExtended(double value);
    double ReadExtended();
    // One 10-byte extended real kept in long double: exact where long double is 80-bit.
    void WriteExtendedL(long double value);
    long double ReadExtendedL();
    // Four extended reals (40 bytes): the coordinates of a skin element, kept in long double.
    void WriteBlock40(const std::array<long double, 4>& values);
    std::array<long double, 4> ReadBlock40();

    // Reads an int32 count of items that take at least MinItemBytes each; a negative count,
    // or one the remaining data cannot hold, raises the read error.
    std::int32_t ReadCount(qint64 minItemBytes = 1);

    // Counted string: uint16 length L, L bytes of 8-bit text, one NUL. A text longer than Max
    // bytes (0: no maximum; never more than 65535) is cut to Max.
    void WriteString(const QString& text, int max);
    // Takes whatever length the stream holds and keeps the text up to its first NUL.
    QString ReadString();
    // The same, as raw bytes.
    QByteArray ReadStringBytes();

    // A rectangle: Left, Top, Right, Bottom as int32 (any type with those four members).
    template <class Rect>
    void WriteRect(const Rect& r) {
        WriteInt32(r.Left);
        WriteInt32(r.Top);
        WriteInt32(r.Right);
        WriteInt32(r.Bottom);
    }
    template <class Rect>
    void ReadRect(Rect& r) {
        r.Left = ReadInt32();
        r.Top = ReadInt32();
        r.Right = ReadInt32();
        r.Bottom = ReadInt32();
    }

    void WriteGUID(const TGUID& guid) { WriteBuffer(guid.Bytes.data(), 16); }
    TGUID ReadGUID() {
        TGUID guid;
        ReadBuffer(guid.Bytes.data(), 16);
        return guid;
    }

    // Embedded data: int32 size N, then N bytes; an empty array is written as size 0.
    void WriteData(const QByteArray& data);
    QByteArray ReadData();

    // The object tag: class name (max 64) and GUID. ReadTag takes the GUID and, when it is
    // not null, registers the object for reference resolution (references to a GUID find the
    // first object read with it that is still alive).
    void WriteTag(const TZkSourceObject& object);
    void ReadTag(TZkSourceObject& object);

    // The object's GUID, or 16 zero bytes for none. Gives the object no identity.
    void WriteReference(const TZkSourceObject* object);
    // A reference to Target written as Guid (its identity, or the one a pending reference
    // holds), or as none when the reference filter turns Target down.
    void WriteReferenceTo(const TZkSourceObject* target, const TGUID& guid) {
        if (target && m_referenceFilter && !m_referenceFilter(*target)) {
            WriteGUID(TGUID{});
            return;
        }
        WriteGUID(guid);
    }
    // Where only part of a tree is written: asked about the object of every reference written
    // from then on; a reference it turns down is written as none, so that the part reads back
    // whole on its own. Without one (the default) every reference is written.
    using ReferenceFilter = std::function<bool(const TZkSourceObject& target)>;
    void SetReferenceFilter(ReferenceFilter filter) { m_referenceFilter = std::move(filter); }
    // Reads 16 bytes; a null GUID answers nullptr and queues nothing; otherwise a reference
    // {GUID, Referrer} is queued and returned (owned by the stream). Holders normally use
    // TZkReference::Read instead.
    const TGUIDReference* ReadReference(TZkSourceObject& referrer);

    // Writes the object's record; a null object raises "Somente objetos-fonte podem ser
    // gravados".
    void WriteObject(TZkSourceObject* object);
    // Reads one tagged record: constructs the object of the tag's class with Owner and loads
    // it. An unregistered class raises "Classe desconhecida". When Accept is given and turns
    // the class down, nothing is read and the answer is nullptr. If the load fails, the
    // object is freed and the error propagates. A record nested more than kZkMaxObjectDepth
    // deep raises the read error.
    using AcceptFn = std::function<bool(const TZkSourceObject&)>;
    std::unique_ptr<TZkSourceObject> ReadObject(TZkSourceObject* owner, const AcceptFn& accept = {});

    // The version marker of a block record: writes the marker and Version; reading, takes a
    // marker and the version after it (which becomes Version), or steps back over the 4
    // bytes of an older record that has none.
    void WriteVersionMarker();
    void ReadVersionMarker();

    // Hands the bytes written so far to the device (a stream writing a file holds some back);
    // a device that takes fewer raises "Erro de gravação de fonte".
    void Flush();

    // Links every queued reference, in order, to the first loaded object with its GUID,
    // through the referrer's ResolveReference. Shows "Falha de referência interna" when no
    // object has the GUID, "Impossível resolver referência interna" when the referrer refuses,
    // and answers false at the first failure. Nothing is retried.
    bool ResolveReferences();

    // A reader that recovered from a failure inside the tree (the container's child list)
    // marks the stream; a whole-tree load then fails after resolution.
    void MarkDamaged() { m_damaged = true; }
    bool Damaged() const { return m_damaged; }

    // Called by ~TZkSourceObject: an object freed while streams are open leaves them.
    static void ForgetObject(const TZkSourceObject* object) noexcept;
    // How many streams are open on this thread: those constructed and not yet destroyed (a
    // stream whose construction failed never counts).
    static std::size_t OpenStreams() noexcept;

private:
    [[noreturn]] static void ReadError();
    [[noreturn]] static void WriteError();
    void ReadDeviceBuffer(void* buffer, qint64 count);
    // Makes room in the output array for Size bytes: its length is doubled whenever it runs
    // out, so that it is resized and its bytes moved a few times in all, not at every write.
    void GrowOut(qint64 size);
    void WriteDeviceBuffer(const void* buffer, qint64 count);
    // Reads a counted string and hands back where its text lies (up to the first NUL) without
    // copying it where the stream reads from memory; Scratch holds it otherwise.
    std::pair<const char*, qsizetype> ReadStringView(QByteArray& scratch);
    void Forget(const TZkSourceObject* object) noexcept;
    // Short texts read lately, by their bytes: a page repeats the same pin names, values and
    // captions thousands of times, and a text read again shares the one already made (Qt's
    // implicit sharing) instead of allocating its own. Made at the first short text read.
    static constexpr qsizetype kSharedTextMax = 15;
    struct SharedText {
        QString Text;
        std::array<char, kSharedTextMax> Bytes;
        std::uint8_t Size = 0xFF; // none
    };
    std::unique_ptr<std::array<SharedText, 256>> m_sharedTexts;
    QString SharedString(const char* text, qsizetype size);

    TZkSourceObject* m_root;
    QIODevice& m_device;
    // A read-only in-memory buffer is read straight from its bytes (no device call per field);
    // the device is brought to the stream's position when it is handed out or the stream ends.
    // Any other read-only random-access device (a file) is read the same way through a window
    // of its bytes, refilled as the stream moves on: the memory touched stays the same small
    // block however large the file.
    const char* m_memory = nullptr; // the bytes, from the stream position m_memoryStart
    qint64 m_memorySize = 0;        // bytes held
    qint64 m_memoryPos = 0;         // the stream's place in them
    qint64 m_memoryStart = 0;       // the device position of the first byte held
    qint64 m_deviceSize = 0;        // the device's size (what Remaining counts to)
    std::vector<char> m_window;     // the window's bytes, empty for an in-memory buffer
    // Makes the window hold at least Count bytes from the stream position (read error when
    // the device has fewer), keeping some bytes before it for the steps back readers make.
    void FillWindow(qint64 count);
    // Empties the window and puts it at Position of the device.
    void MoveWindow(qint64 position);
    // A write-only in-memory buffer is written straight into its byte array, likewise. Any
    // other write-only device (a file) is written through a block of bytes handed to it
    // whenever it fills (m_outToDevice), so that no copy of the whole file is made.
    QByteArray* m_out = nullptr;
    QByteArray m_outBlock;
    bool m_outToDevice = false;
    qint64 m_outStart = 0;     // the device position of the array's first byte
    char* m_outData = nullptr; // the array's bytes
    qint64 m_outPos = 0;
    qint64 m_outSize = 0; // the bytes written so far (and those the array held before)
    qint64 m_outEnd = 0;  // the array's length: room to write, cut to m_outSize at the end
    // Cuts the output array to the bytes written and brings the device to the position; a
    // block is handed to the device.
    void FinishOut();
    void FlushBlock();
    std::string m_scratch;
    // The classes this stream constructed, by name: a tree holds a handful of classes, each
    // named in thousands of tags, and the registry's table is looked up once for each.
    struct KnownClass {
        std::array<char, kZkMaxClassName> Name;
        qsizetype Size;
        TZkSourceFactory Factory;
    };
    std::vector<KnownClass> m_classes;
    TZkSourceFactory FactoryOf(const char* name, qsizetype size);
    std::int32_t m_version = 0;
    bool m_damaged = false;
    ReferenceFilter m_referenceFilter;
    // Records being read, one inside the other.
    int m_depth = 0;
    // The tag ReadObject last looked at: the object's own ReadTag at that position takes it
    // from here instead of reading it a second time.
    qint64 m_peekStart = -1;
    qint64 m_peekEnd = -1;
    TGUID m_peekGuid;
    // Objects read with a non-null GUID, in load order; a freed object leaves a null Object.
    struct Loaded {
        TGUID Guid;
        TZkSourceObject* Object;
    };
    ZkChunkedArray<Loaded> m_loaded;
    // References queued by reads, in order (each keeps its address); a freed referrer leaves a
    // null Referrer, and so does a reference once resolution took it.
    ZkChunkedArray<TGUIDReference> m_pending;
    // Objects freed while the stream reads, with how many entries each list held then: their
    // entries (all made before) are dropped before resolution, in one pass. Nothing is kept
    // per registered object, since every object of a tree is registered while it loads.
    struct Freed {
        const TZkSourceObject* Object;
        std::size_t Loaded;
        std::size_t Pending;
    };
    std::vector<Freed> m_freed;
    void DropFreed();
    // The lowest and highest address registered so far: an object freed outside them (the old
    // children a container drops as it starts to read) was never registered and is not noted.
    std::uintptr_t m_lowest = UINTPTR_MAX;
    std::uintptr_t m_highest = 0;
    void NoteRegistered(const TZkSourceObject* object) {
        const auto at = reinterpret_cast<std::uintptr_t>(object);
        m_lowest = std::min(m_lowest, at);
        m_highest = std::max(m_highest, at);
    }
    // While references are linked, an object freed leaves at once. Entries by object (a
    // loaded entry as its index, a reference as -1 - its index), sorted, made at the first
    // such free; entries added after it are looked at one by one.
    bool m_resolving = false;
    std::vector<std::pair<const TZkSourceObject*, std::int64_t>> m_byObject;
    std::size_t m_byObjectLoaded = 0;
    std::size_t m_byObjectPending = 0;
    bool m_byObjectMade = false;
};
