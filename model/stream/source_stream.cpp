#include "model/stream/source_stream.h"

#include "model/base/byte_io.h"
#include "model/base/extended_real.h"
#include "model/base/message_boxes.h"
#include "model/base/text_codec.h"
#include "model/stream/class_registry.h"
#include "platform/memory_tuning.h"

#include <QBuffer>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

namespace {

// The window of a file read: its usual size, and the bytes kept before the position when it
// is refilled (a reader steps back over a tag it looked at, or over 4 bytes of a marker).
constexpr qint64 kWindowBytes = 64 * 1024;
constexpr qint64 kWindowBehind = 4 * 1024;

// The streams open on this thread; objects freed while they are open are forgotten by them.
thread_local std::vector<TZkSourceStream*> t_openStreams;

// Ids of queued references; never reused, so a placeholder left in a tree after its stream
// is gone cannot be taken for a newer one.
std::atomic<std::uint64_t> g_nextReferenceId{1};

} // namespace

TZkSourceStream::TZkSourceStream(TZkSourceObject* root, QIODevice& device) : m_root(root), m_device(device) {
    RegisterSourceClasses();
    const bool readOnly = (device.openMode() & QIODevice::ReadWrite) == QIODevice::ReadOnly;
    if (auto* buffer = qobject_cast<QBuffer*>(&device)) {
        const auto mode = buffer->openMode();
        if (readOnly) {
            m_memory = buffer->data().constData();
            m_memorySize = buffer->size();
            m_deviceSize = m_memorySize;
            m_memoryPos = buffer->pos();
        } else if ((mode & QIODevice::ReadWrite) == QIODevice::WriteOnly && !(mode & QIODevice::Append)) {
            m_out = &buffer->buffer();
            m_outPos = buffer->pos();
            m_outSize = m_out->size();
            m_outEnd = m_outSize;
            m_outData = m_out->data();
        }
    } else if ((device.openMode() & QIODevice::ReadWrite) == QIODevice::WriteOnly) {
        m_outToDevice = true;
        m_outBlock.resize(kWindowBytes);
        m_out = &m_outBlock;
        m_outData = m_outBlock.data();
        m_outEnd = m_outBlock.size();
        m_outStart = device.pos();
    } else if (readOnly && !device.isSequential()) {
        m_deviceSize = device.size();
        m_window.resize(kWindowBytes);
        m_memory = m_window.data();
        MoveWindow(device.pos());
    }
    // Entered last, once nothing can throw any more: a stream whose construction failed (no
    // memory for its buffers, a device that cannot seek) has no destructor to take it out.
    t_openStreams.push_back(this);
}

QIODevice& TZkSourceStream::Device() {
    if (m_memory) {
        const qint64 position = GetPosition();
        if (!m_window.empty()) MoveWindow(position); // the caller may move the device
        m_device.seek(position);
    }
    // Whoever writes to the device directly moves the array: the stream writes through the
    // device from here on.
    FinishOut();
    m_out = nullptr;
    return m_device;
}

void TZkSourceStream::FlushBlock() {
    if (m_outSize > 0 && m_device.write(m_outData, m_outSize) != m_outSize) WriteError();
    m_outStart += m_outSize;
    m_outPos -= m_outSize;
    m_outSize = 0;
}

void TZkSourceStream::Flush() {
    if (m_outToDevice) FlushBlock();
}

void TZkSourceStream::FinishOut() {
    if (!m_out) return;
    if (m_outToDevice) {
        try {
            FlushBlock();
        } catch (const EZkError&) {
            // Writers call Flush and see the failure; here nobody would.
        }
        m_out = nullptr;
        return;
    }
    if (m_outEnd != m_outSize) m_out->resize(m_outSize);
    m_outData = m_out->data();
    m_outEnd = m_outSize;
    m_device.seek(m_outPos);
}

TZkSourceStream::~TZkSourceStream() {
    if (m_memory) m_device.seek(GetPosition());
    FinishOut();
    auto it = std::find(t_openStreams.begin(), t_openStreams.end(), this);
    if (it != t_openStreams.end()) t_openStreams.erase(it);
}

void TZkSourceStream::ReadError() { throw EZkError(QStringLiteral("Erro de leitura de fonte")); }

void TZkSourceStream::WriteError() { throw EZkError(QStringLiteral("Erro de gravação de fonte")); }

void TZkSourceStream::ReadDeviceBuffer(void* buffer, qint64 count) {
    if (count == 0) return;
    if (count < 0 || count > Remaining()) ReadError();
    if (m_window.empty()) {
        if (m_memory || m_device.read(static_cast<char*>(buffer), count) != count) ReadError();
        return;
    }
    if (count <= kWindowBytes / 2) {
        FillWindow(count);
        std::memcpy(buffer, m_memory + m_memoryPos, std::size_t(count));
        m_memoryPos += count;
        return;
    }
    // A large block (an embedded image): what the window holds, then the rest straight from
    // the device.
    const qint64 held = m_memorySize - m_memoryPos;
    std::memcpy(buffer, m_memory + m_memoryPos, std::size_t(held));
    const qint64 rest = count - held;
    const qint64 end = GetPosition() + count;
    MoveWindow(m_memoryStart + m_memorySize);
    if (m_device.read(static_cast<char*>(buffer) + held, rest) != rest) ReadError();
    MoveWindow(end);
}

void TZkSourceStream::MoveWindow(qint64 position) {
    m_memoryStart = position;
    m_memorySize = 0;
    m_memoryPos = 0;
    if (m_device.pos() != position && !m_device.seek(position)) ReadError();
}

void TZkSourceStream::FillWindow(qint64 count) {
    if (m_memorySize - m_memoryPos >= count) return;
    if (count > Remaining()) ReadError();
    // Keep a few bytes before the position, drop the rest, read on after what is held.
    const qint64 keepFrom = std::max<qint64>(0, m_memoryPos - kWindowBehind);
    const qint64 kept = m_memorySize - keepFrom;
    if (qint64(m_window.size()) < kWindowBehind + count) m_window.resize(std::size_t(kWindowBehind + count));
    char* bytes = m_window.data();
    std::memmove(bytes, bytes + keepFrom, std::size_t(kept));
    m_memory = bytes;
    m_memoryStart += keepFrom;
    m_memoryPos -= keepFrom;
    m_memorySize = kept;
    const qint64 devicePos = m_memoryStart + m_memorySize;
    if (m_device.pos() != devicePos && !m_device.seek(devicePos)) ReadError();
    while (m_memorySize - m_memoryPos < count) {
        const qint64 got = m_device.read(bytes + m_memorySize, qint64(m_window.size()) - m_memorySize);
        if (got <= 0) ReadError();
        m_memorySize += got;
    }
}

void TZkSourceStream::GrowOut(qint64 size) {
    if (m_outToDevice) {
        const qint64 count = size - m_outPos;
        FlushBlock();
        if (m_outPos + count > m_outEnd) {
            m_outBlock.resize(m_outPos + count);
            m_outData = m_outBlock.data();
            m_outEnd = m_outBlock.size();
        }
        return;
    }
    const qint64 room = std::max<qint64>({size, 2 * m_outEnd, 4096});
    m_out->resize(room);
    m_outData = m_out->data();
    m_outEnd = room;
}

void TZkSourceStream::WriteDeviceBuffer(const void* buffer, qint64 count) {
    if (count == 0) return;
    if (count < 0 || m_out || m_device.write(static_cast<const char*>(buffer), count) != count) WriteError();
}

qint64 TZkSourceStream::GetPosition() const {
    if (m_memory) return m_memoryStart + m_memoryPos;
    if (m_out) return m_outStart + m_outPos;
    return m_device.pos();
}

void TZkSourceStream::SetPosition(qint64 position) {
    if (m_out) {
        // A stream writing a file goes forward only: its bytes reach the file as they come.
        if (m_outToDevice ? position != GetPosition() : (position < 0 || position > m_outSize)) ReadError();
        m_outPos = position - m_outStart;
        return;
    }
    if (m_memory) {
        if (position >= m_memoryStart && position <= m_memoryStart + m_memorySize) {
            m_memoryPos = position - m_memoryStart;
            return;
        }
        if (m_window.empty() || position < 0 || position > m_deviceSize) ReadError();
        MoveWindow(position);
        return;
    }
    if (position < 0 || position > m_device.size() || !m_device.seek(position)) ReadError();
}

qint64 TZkSourceStream::Remaining() const {
    if (m_memory) return std::max<qint64>(0, m_deviceSize - GetPosition());
    if (m_out) return m_outSize - m_outPos;
    return std::max<qint64>(0, m_device.size() - m_device.pos());
}

void TZkSourceStream::WriteDouble(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, 8);
    unsigned char b[8];
    PutU32LE(b, std::uint32_t(bits));
    PutU32LE(b + 4, std::uint32_t(bits >> 32));
    WriteBuffer(b, 8);
}

double TZkSourceStream::ReadDouble() {
    char b[8];
    ReadBuffer(b, 8);
    return ByteReader(b, 8).f64();
}

void TZkSourceStream::WriteExtended(double value) {
    unsigned char b[10];
    EncodeExtended(value, b);
    WriteBuffer(b, 10);
}

double TZkSourceStream::ReadExtended() {
    unsigned char b[10];
    ReadBuffer(b, 10);
    return DecodeExtended(b);
}

void TZkSourceStream::WriteExtendedL(long double value) {
    unsigned char b[10];
    EncodeExtendedL(value, b);
    WriteBuffer(b, 10);
}

long double TZkSourceStream::ReadExtendedL() {
    unsigned char b[10];
    ReadBuffer(b, 10);
    return DecodeExtendedL(b);
}

void TZkSourceStream::WriteBlock40(const std::array<long double, 4>& values) {
    for (long double v : values) WriteExtendedL(v);
}

std::array<long double, 4> TZkSourceStream::ReadBlock40() {
    if (Remaining() < 40) ReadError();
    std::array<long double, 4> values{};
    for (long double& v : values) v = ReadExtendedL();
    return values;
}

std::int32_t TZkSourceStream::ReadCount(qint64 minItemBytes) {
    const std::int32_t count = ReadInt32();
    if (count < 0 || qint64(count) * std::max<qint64>(minItemBytes, 0) > Remaining()) ReadError();
    return count;
}

void TZkSourceStream::WriteString(const QString& text, int max) {
    // ASCII and the accented letters of Latin-1 (names, most values) are their own 8-bit text:
    // written without a table lookup.
    const qsizetype size = text.size();
    const auto* chars = reinterpret_cast<const char16_t*>(text.constData());
    qsizetype direct = 0;
    while (direct < size && (chars[direct] < 0x80 || (chars[direct] >= 0xA0 && chars[direct] <= 0xFF))) ++direct;
    if (direct == size) {
        qsizetype length = size;
        if (max > 0 && length > max) length = max;
        if (length > 0xFFFF) length = 0xFFFF;
        // Straight into the output array where the stream writes into one.
        char* out = nullptr;
        if (m_out) {
            if (m_outPos + length + 3 > m_outEnd) GrowOut(m_outPos + length + 3);
            out = m_outData + m_outPos;
        } else {
            m_scratch.resize(std::size_t(length) + 3);
            out = m_scratch.data();
        }
        out[0] = char(length & 0xFF);
        out[1] = char(length >> 8);
        for (qsizetype i = 0; i < length; ++i) out[2 + i] = char(chars[i]);
        out[2 + length] = 0;
        if (m_out) {
            m_outPos += length + 3;
            if (m_outPos > m_outSize) m_outSize = m_outPos;
        } else {
            WriteBuffer(out, length + 3);
        }
        return;
    }
    QByteArray bytes = ToAnsi(text);
    if (max > 0 && bytes.size() > max) bytes.truncate(max);
    if (bytes.size() > 0xFFFF) bytes.truncate(0xFFFF);
    WriteUInt16(std::uint16_t(bytes.size()));
    WriteBuffer(bytes.constData(), bytes.size());
    WriteByte(0);
}

std::pair<const char*, qsizetype> TZkSourceStream::ReadStringView(QByteArray& scratch) {
    const qint64 length = ReadUInt16();
    if (length + 1 > Remaining()) ReadError();
    const char* text = nullptr;
    if (m_memory) {
        FillWindow(length + 1);
        text = m_memory + m_memoryPos;
        m_memoryPos += length + 1;
    } else {
        scratch.resize(length + 1);
        ReadBuffer(scratch.data(), length + 1);
        text = scratch.constData();
    }
    const void* nul = std::memchr(text, 0, std::size_t(length));
    return {text, nul ? qsizetype(static_cast<const char*>(nul) - text) : qsizetype(length)};
}

QByteArray TZkSourceStream::ReadStringBytes() {
    QByteArray scratch;
    const auto [text, size] = ReadStringView(scratch);
    return QByteArray(text, size);
}

QString TZkSourceStream::ReadString() {
    QByteArray scratch;
    const auto [text, size] = ReadStringView(scratch);
    if (size == 0) return QString();
    if (size <= kSharedTextMax) return SharedString(text, size);
    return FromAnsi(text, size);
}

QString TZkSourceStream::SharedString(const char* text, qsizetype size) {
    if (!m_sharedTexts) m_sharedTexts = std::make_unique<std::array<SharedText, 256>>();
    std::uint32_t hash = 2166136261u; // FNV-1a
    for (qsizetype i = 0; i < size; ++i) hash = (hash ^ static_cast<unsigned char>(text[i])) * 16777619u;
    SharedText& slot = (*m_sharedTexts)[(hash ^ (hash >> 8) ^ (hash >> 16)) & 0xFF];
    if (slot.Size == size && std::memcmp(slot.Bytes.data(), text, std::size_t(size)) == 0) return slot.Text;
    slot.Text = FromAnsi(text, size);
    std::memcpy(slot.Bytes.data(), text, std::size_t(size));
    slot.Size = std::uint8_t(size);
    return slot.Text;
}

void TZkSourceStream::WriteData(const QByteArray& data) {
    WriteInt32(std::int32_t(data.size()));
    WriteBuffer(data.constData(), data.size());
}

QByteArray TZkSourceStream::ReadData() {
    const std::int32_t size = ReadCount(1);
    QByteArray data(size, Qt::Uninitialized);
    ReadBuffer(data.data(), size);
    return data;
}

void TZkSourceStream::WriteTag(const TZkSourceObject& object) {
    const char* name = object.ClassName();
    // Class names are literals: each is measured once per thread, then known by its address.
    struct KnownName {
        const char* Name = nullptr;
        std::size_t Length = 0;
        bool Plain = false;
    };
    thread_local std::array<KnownName, 64> known;
    KnownName& entry = known[(reinterpret_cast<std::uintptr_t>(name) >> 3) % known.size()];
    if (entry.Name != name) {
        const std::size_t length = std::strlen(name);
        const bool plain = length <= std::size_t(kZkMaxClassName) &&
                           std::all_of(name, name + length, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        entry = KnownName{name, length, plain};
    }
    if (entry.Plain) {
        // Class names are ASCII: written as they are, without a text conversion.
        WriteUInt16(std::uint16_t(entry.Length));
        WriteBuffer(name, qint64(entry.Length) + 1); // with the NUL that ends it
    } else {
        WriteString(QString::fromLatin1(name), kZkMaxClassName);
    }
    WriteGUID(object.GUID());
}

void TZkSourceStream::ReadTag(TZkSourceObject& object) {
    if (GetPosition() == m_peekStart) {
        // ReadObject has just read this very tag.
        SetPosition(m_peekEnd);
        object.SetGUID(m_peekGuid);
    } else {
        QByteArray scratch;
        ReadStringView(scratch); // the class name was used to construct the object
        object.SetGUID(ReadGUID());
    }
    if (object.GUID().IsNull()) return;
    m_loaded.push_back(Loaded{object.GUID(), &object});
    NoteRegistered(&object);
}

void TZkSourceStream::WriteReference(const TZkSourceObject* object) {
    WriteReferenceTo(object, object ? object->GUID() : TGUID{});
}

const TGUIDReference* TZkSourceStream::ReadReference(TZkSourceObject& referrer) {
    const TGUID guid = ReadGUID();
    if (guid.IsNull()) return nullptr;
    NoteRegistered(&referrer);
    return &m_pending.push_back(TGUIDReference{guid, &referrer, g_nextReferenceId.fetch_add(1)});
}

void TZkSourceStream::WriteObject(TZkSourceObject* object) {
    if (!object) throw EZkError(QStringLiteral("Somente objetos-fonte podem ser gravados"));
    object->SaveToStream(*this);
}

std::unique_ptr<TZkSourceObject> TZkSourceStream::ReadObject(TZkSourceObject* owner, const AcceptFn& accept) {
    if (m_depth >= kZkMaxObjectDepth) ReadError();
    struct Nesting {
        int& depth;
        explicit Nesting(int& d) : depth(d) { ++depth; }
        ~Nesting() { --depth; }
    } nesting(m_depth);
    // Look at the tag; the object's own ReadTag takes it from here without reading it again.
    const qint64 start = GetPosition();
    QByteArray scratch;
    const auto [name, nameSize] = ReadStringView(scratch);
    // Looked up before the GUID is read: that may refill the window the name lies in.
    const TZkSourceFactory factory = FactoryOf(name, nameSize);
    const TGUID guid = ReadGUID();
    m_peekStart = start;
    m_peekEnd = GetPosition();
    m_peekGuid = guid;
    SetPosition(start);

    if (!factory) throw EZkError(QStringLiteral("Classe desconhecida"));
    std::unique_ptr<TZkSourceObject> object;
    {
        const ZkConstructForLoadScope loading;
        object = factory(owner);
    }
    if (accept && !accept(*object)) return nullptr;
    object->LoadFromStream(*this); // on failure the object is freed and leaves the stream
    return object;
}

TZkSourceFactory TZkSourceStream::FactoryOf(const char* name, qsizetype size) {
    for (const KnownClass& known : m_classes)
        if (known.Size == size && std::memcmp(known.Name.data(), name, std::size_t(size)) == 0) return known.Factory;
    const TZkSourceFactory factory = TZkClassRegistry::Find(QByteArray(name, size));
    if (factory && size <= kZkMaxClassName) {
        KnownClass known{{}, size, factory};
        std::memcpy(known.Name.data(), name, std::size_t(size));
        m_classes.push_back(known);
    }
    return factory;
}

void TZkSourceStream::WriteVersionMarker() {
    WriteInt32(kZkVersionMarker);
    WriteInt32(m_version);
}

void TZkSourceStream::ReadVersionMarker() {
    const qint64 start = GetPosition();
    if (ReadInt32() == kZkVersionMarker)
        m_version = ReadInt32();
    else
        SetPosition(start);
}

void TZkSourceStream::DropFreed() {
    if (m_freed.empty()) return;
    // The last time an address was freed covers every entry made before it; an entry made
    // after it belongs to a newer object at the same address.
    std::stable_sort(m_freed.begin(), m_freed.end(), [](const Freed& a, const Freed& b) { return a.Object < b.Object; });
    std::vector<Freed> last;
    for (std::size_t i = 0; i < m_freed.size(); ++i)
        if (i + 1 == m_freed.size() || m_freed[i + 1].Object != m_freed[i].Object) last.push_back(m_freed[i]);
    m_freed.clear();
    const auto freedAt = [&](const TZkSourceObject* object) -> const Freed* {
        const auto it = std::lower_bound(last.begin(), last.end(), object,
                                         [](const Freed& f, const TZkSourceObject* o) { return f.Object < o; });
        return it != last.end() && it->Object == object ? &*it : nullptr;
    };
    for (std::size_t i = 0; i < m_loaded.size(); ++i) {
        Loaded& entry = m_loaded[i];
        if (!entry.Object) continue;
        const Freed* freed = freedAt(entry.Object);
        if (freed && i < freed->Loaded) entry.Object = nullptr;
    }
    for (std::size_t i = 0; i < m_pending.size(); ++i) {
        TGUIDReference& reference = m_pending[i];
        if (!reference.Referrer) continue;
        const Freed* freed = freedAt(reference.Referrer);
        if (freed && i < freed->Pending) reference.Referrer = nullptr;
    }
}

bool TZkSourceStream::ResolveReferences() {
    DropFreed();
    // The first object alive of each GUID, in load order: the one its references find. An
    // open-addressing table of indexes in m_loaded, keyed by the GUID's bytes.
    const auto hashOf = [](const TGUID& guid) {
        const auto [a, b] = guid.Words();
        return ((a ^ (b * 0x9E3779B97F4A7C15ULL)) * 0xBF58476D1CE4E5B9ULL) >> 17;
    };
    std::size_t capacity = 16;
    while (capacity < 2 * m_loaded.size()) capacity *= 2;
    const std::size_t mask = capacity - 1;
    std::unique_ptr<std::int32_t[]> firstSlots(new std::int32_t[capacity]);
    PrefaultForWrite(firstSlots.get(), capacity * sizeof(std::int32_t));
    std::fill_n(firstSlots.get(), capacity, -1);
    std::int32_t* const first = firstSlots.get();
    // The slot of the GUID: its entry, or the free slot where it goes.
    const auto slotOf = [&](const TGUID& guid) -> std::int32_t& {
        std::size_t i = std::size_t(hashOf(guid)) & mask;
        while (first[i] >= 0 && m_loaded[std::size_t(first[i])].Guid != guid) i = (i + 1) & mask;
        return first[i];
    };
    for (std::size_t i = 0; i < m_loaded.size(); ++i) {
        if (!m_loaded[i].Object) continue;
        std::int32_t& slot = slotOf(m_loaded[i].Guid);
        if (slot < 0) slot = std::int32_t(i);
    }
    // The first object of the GUID still alive: one freed while references were being linked
    // gives way to the next one read with the same GUID.
    const std::size_t loadedCount = m_loaded.size();
    const auto targetOf = [&](const TGUID& guid) -> TZkSourceObject* {
        const std::int32_t at = slotOf(guid);
        if (at < 0) return nullptr;
        for (std::size_t i = std::size_t(at); i < loadedCount; ++i)
            if (m_loaded[i].Object && m_loaded[i].Guid == guid) return m_loaded[i].Object;
        return nullptr;
    };
    // Referrers, table slots, entries and targets lie all over memory. References further on
    // are fetched ahead in stages, each stage using what the one before brought in: the slot
    // of reference I + 3D with its referrer, the entry the slot names for I + 2D, the target
    // for I + D.
    constexpr std::size_t kAhead = 8;
    const auto prefetchSlot = [&](const TGUIDReference& reference) {
        __builtin_prefetch(reference.Referrer);
        __builtin_prefetch(&first[std::size_t(hashOf(reference.GUID)) & mask]);
    };
    const auto prefetchEntry = [&](const TGUIDReference& reference) {
        const std::int32_t at = first[std::size_t(hashOf(reference.GUID)) & mask];
        if (at >= 0) __builtin_prefetch(&m_loaded[std::size_t(at)]);
    };
    const auto prefetchTarget = [&](const TGUIDReference& reference) {
        const std::int32_t at = first[std::size_t(hashOf(reference.GUID)) & mask];
        if (at >= 0) __builtin_prefetch(m_loaded[std::size_t(at)].Object);
    };

    // Nothing is retried, and references queued by a ResolveReference override are not
    // resolved in this pass: only those queued so far are taken, each once.
    const std::size_t count = m_pending.size();
    struct Done {
        TZkSourceStream& stream;
        std::size_t count;
        ~Done() {
            stream.m_resolving = false;
            stream.m_byObject.clear();
            stream.m_byObject.shrink_to_fit();
            stream.m_byObjectMade = false;
            if (stream.m_pending.size() == count)
                stream.m_pending.clear();
            else
                for (std::size_t i = 0; i < count; ++i) stream.m_pending[i].Referrer = nullptr;
        }
    } done{*this, count};
    m_resolving = true;
    for (std::size_t i = 0; i < count; ++i) {
        if (i + 3 * kAhead < count) prefetchSlot(m_pending[i + 3 * kAhead]);
        if (i + 2 * kAhead < count) prefetchEntry(m_pending[i + 2 * kAhead]);
        if (i + kAhead < count) prefetchTarget(m_pending[i + kAhead]);
        const TGUIDReference& reference = m_pending[i];
        TZkSourceObject* referrer = reference.Referrer;
        if (!referrer) continue; // freed during the load, or taken before
        TZkSourceObject* target = targetOf(reference.GUID);
        if (!target) {
            ShowError(QStringLiteral("Falha de referência interna"));
            return false;
        }
        if (!referrer->ResolveReference(reference, *target)) {
            ShowError(QStringLiteral("Impossível resolver referência interna"));
            return false;
        }
    }
    return true;
}

std::size_t TZkSourceStream::OpenStreams() noexcept { return t_openStreams.size(); }

void TZkSourceStream::ForgetObject(const TZkSourceObject* object) noexcept {
    for (TZkSourceStream* stream : t_openStreams) stream->Forget(object);
}

void TZkSourceStream::Forget(const TZkSourceObject* object) noexcept {
    const auto at = reinterpret_cast<std::uintptr_t>(object);
    if (at < m_lowest || at > m_highest) return; // never registered: nothing to drop
    try {
        if (!m_resolving) {
            m_freed.push_back(Freed{object, m_loaded.size(), m_pending.size()});
            return;
        }
        if (!m_byObjectMade) {
            m_byObjectLoaded = m_loaded.size();
            m_byObjectPending = m_pending.size();
            m_byObject.reserve(m_byObjectLoaded + m_byObjectPending);
            for (std::size_t i = 0; i < m_byObjectLoaded; ++i)
                if (m_loaded[i].Object) m_byObject.emplace_back(m_loaded[i].Object, std::int64_t(i));
            for (std::size_t i = 0; i < m_byObjectPending; ++i)
                if (m_pending[i].Referrer) m_byObject.emplace_back(m_pending[i].Referrer, -1 - std::int64_t(i));
            std::sort(m_byObject.begin(), m_byObject.end());
            m_byObjectMade = true;
        }
    } catch (const std::bad_alloc&) {
        // Without room to note it, the object is looked for entry by entry.
        m_byObjectMade = false;
        m_byObject.clear();
        for (std::size_t i = 0; i < m_loaded.size(); ++i)
            if (m_loaded[i].Object == object) m_loaded[i].Object = nullptr;
        for (std::size_t i = 0; i < m_pending.size(); ++i)
            if (m_pending[i].Referrer == object) m_pending[i].Referrer = nullptr;
        return;
    }
    const auto drop = [&](std::int64_t entry) {
        if (entry >= 0)
            m_loaded[std::size_t(entry)].Object = nullptr;
        else
            m_pending[std::size_t(-1 - entry)].Referrer = nullptr;
    };
    for (auto it = std::lower_bound(m_byObject.begin(), m_byObject.end(),
                                    std::make_pair(object, std::numeric_limits<std::int64_t>::min()));
         it != m_byObject.end() && it->first == object; ++it)
        drop(it->second);
    for (std::size_t i = m_byObjectLoaded; i < m_loaded.size(); ++i)
        if (m_loaded[i].Object == object) m_loaded[i].Object = nullptr;
    for (std::size_t i = m_byObjectPending; i < m_pending.size(); ++i)
        if (m_pending[i].Referrer == object) m_pending[i].Referrer = nullptr;
}
