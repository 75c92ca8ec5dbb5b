#include "model/stream/source_stream.h"

#include "model/base/byte_io.h"
#include "model/base/extended_real.h"
#include "model/base/message_boxes.h"
#include "model/base/text_codec.h"
#include "model/stream/class_registry.h"

#include <QBuffer>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// The streams open on this thread; objects freed while they are open are forgotten by them.
thread_local std::vector<TZkSourceStream*> t_openStreams;

// Ids of queued references; never reused, so a placeholder left in a tree after its stream
// is gone cannot be taken for a newer one.
std::atomic<std::uint64_t> g_nextReferenceId{1};

} // namespace

// Registered objects and the first of their entries in the loaded list and the queue of
// references: an open-addressing table of pointers (one slot array, no allocation per object),
// since every object of a tree is registered while it loads.
class TZkSourceStream::ObjectIndex {
public:
    struct Slot {
        const TZkSourceObject* Key = nullptr;
        std::int32_t Loaded = -1;     // newest entry in m_loaded
        std::int32_t References = -1; // newest entry in m_pending
    };

    Slot& Get(const TZkSourceObject* key) {
        if (2 * (m_used + 1) > m_slots.size()) Grow();
        std::size_t i = Home(key);
        Slot* tomb = nullptr;
        for (;; i = (i + 1) & m_mask) {
            Slot& slot = m_slots[i];
            if (slot.Key == key) return slot;
            if (slot.Key == Tomb()) {
                if (!tomb) tomb = &slot;
            } else if (!slot.Key) {
                Slot& fresh = tomb ? *tomb : slot;
                if (!tomb) ++m_used;
                fresh = Slot{key, -1, -1};
                return fresh;
            }
        }
    }

    Slot* Find(const TZkSourceObject* key) {
        if (m_slots.empty()) return nullptr;
        for (std::size_t i = Home(key);; i = (i + 1) & m_mask) {
            Slot& slot = m_slots[i];
            if (slot.Key == key) return &slot;
            if (!slot.Key) return nullptr;
        }
    }

    // The slot stays taken (a tombstone), so that the keys after it are still found.
    static void Erase(Slot& slot) { slot = Slot{Tomb(), -1, -1}; }

    // Every object's reference chain starts anew (the queue was emptied).
    void ForgetReferences() {
        for (Slot& slot : m_slots) slot.References = -1;
    }

private:
    static const TZkSourceObject* Tomb() { return reinterpret_cast<const TZkSourceObject*>(std::uintptr_t(1)); }
    std::size_t Home(const TZkSourceObject* key) const {
        return std::size_t((std::uint64_t(reinterpret_cast<std::uintptr_t>(key)) * 0x9E3779B97F4A7C15ULL) >> 20) & m_mask;
    }
    void Grow() {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.assign(old.empty() ? 256 : old.size() * 2, Slot{});
        m_mask = m_slots.size() - 1;
        m_used = 0;
        for (const Slot& slot : old) {
            if (!slot.Key || slot.Key == Tomb()) continue;
            Slot& moved = Get(slot.Key);
            moved.Loaded = slot.Loaded;
            moved.References = slot.References;
        }
    }

    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    std::size_t m_used = 0; // taken slots, tombstones included
};

TZkSourceStream::TZkSourceStream(TZkSourceObject* root, QIODevice& device)
    : m_root(root), m_device(device), m_index(std::make_unique<ObjectIndex>()) {
    RegisterSourceClasses();
    t_openStreams.push_back(this);
    if (auto* buffer = qobject_cast<QBuffer*>(&device)) {
        const auto mode = buffer->openMode();
        if ((mode & QIODevice::ReadWrite) == QIODevice::ReadOnly) {
            m_memory = buffer->data().constData();
            m_memorySize = buffer->size();
            m_memoryPos = buffer->pos();
        } else if ((mode & QIODevice::ReadWrite) == QIODevice::WriteOnly && !(mode & QIODevice::Append)) {
            m_out = &buffer->buffer();
            m_outPos = buffer->pos();
            m_outEnd = m_out->size();
            m_outData = m_out->data();
        }
    }
}

QIODevice& TZkSourceStream::Device() const {
    if (m_memory) m_device.seek(m_memoryPos);
    if (m_out) m_device.seek(m_outPos);
    return m_device;
}

TZkSourceStream::~TZkSourceStream() {
    if (m_memory) m_device.seek(m_memoryPos);
    if (m_out) m_device.seek(m_outPos);
    auto it = std::find(t_openStreams.begin(), t_openStreams.end(), this);
    if (it != t_openStreams.end()) t_openStreams.erase(it);
}

void TZkSourceStream::ReadError() { throw EZkError(QStringLiteral("Erro de leitura de fonte")); }

void TZkSourceStream::WriteError() { throw EZkError(QStringLiteral("Erro de gravação de fonte")); }

void TZkSourceStream::ReadDeviceBuffer(void* buffer, qint64 count) {
    if (count == 0) return;
    if (count < 0 || count > Remaining() || m_memory) ReadError();
    if (m_device.read(static_cast<char*>(buffer), count) != count) ReadError();
}

void TZkSourceStream::GrowOut(qint64 size) {
    if (size > m_out->capacity()) m_out->reserve(std::max<qint64>({size, 2 * m_out->capacity(), 4096}));
    m_out->resize(size);
    m_outData = m_out->data();
    m_outEnd = size;
}

void TZkSourceStream::WriteDeviceBuffer(const void* buffer, qint64 count) {
    if (count == 0) return;
    if (count < 0 || m_out || m_device.write(static_cast<const char*>(buffer), count) != count) WriteError();
}

qint64 TZkSourceStream::GetPosition() const {
    if (m_memory) return m_memoryPos;
    if (m_out) return m_outPos;
    return m_device.pos();
}

void TZkSourceStream::SetPosition(qint64 position) {
    if (m_out) {
        if (position < 0 || position > m_outEnd) ReadError();
        m_outPos = position;
        return;
    }
    if (m_memory) {
        if (position < 0 || position > m_memorySize) ReadError();
        m_memoryPos = position;
        return;
    }
    if (position < 0 || position > m_device.size() || !m_device.seek(position)) ReadError();
}

qint64 TZkSourceStream::Remaining() const {
    if (m_memory) return m_memorySize - m_memoryPos;
    if (m_out) return m_outEnd - m_outPos;
    return std::max<qint64>(0, m_device.size() - m_device.pos());
}

void TZkSourceStream::WriteByte(std::uint8_t value) { WriteBuffer(&value, 1); }

std::uint8_t TZkSourceStream::ReadByte() {
    std::uint8_t value = 0;
    ReadBuffer(&value, 1);
    return value;
}

void TZkSourceStream::WriteUInt16(std::uint16_t value) {
    unsigned char b[2];
    PutU16LE(b, value);
    WriteBuffer(b, 2);
}

std::uint16_t TZkSourceStream::ReadUInt16() {
    unsigned char b[2];
    ReadBuffer(b, 2);
    return GetU16LE(b);
}

void TZkSourceStream::WriteInt32(std::int32_t value) {
    unsigned char b[4];
    PutU32LE(b, std::uint32_t(value));
    WriteBuffer(b, 4);
}

std::int32_t TZkSourceStream::ReadInt32() {
    unsigned char b[4];
    ReadBuffer(b, 4);
    return std::int32_t(GetU32LE(b));
}

void TZkSourceStream::WriteDouble(double value) {
    QByteArray bytes;
    ByteWriter(bytes).f64(value);
    WriteBuffer(bytes.constData(), bytes.size());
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
        m_scratch.resize(std::size_t(length) + 3);
        char* out = m_scratch.data();
        out[0] = char(length & 0xFF);
        out[1] = char(length >> 8);
        for (qsizetype i = 0; i < length; ++i) out[2 + i] = char(chars[i]);
        out[2 + length] = 0;
        WriteBuffer(out, length + 3);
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
    return size == 0 ? QString() : FromAnsi(text, size);
}

void TZkSourceStream::WriteGUID(const TGUID& guid) { WriteBuffer(guid.Bytes.data(), 16); }

TGUID TZkSourceStream::ReadGUID() {
    TGUID guid;
    ReadBuffer(guid.Bytes.data(), 16);
    return guid;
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
    const std::size_t length = std::strlen(name);
    if (length <= std::size_t(kZkMaxClassName) &&
        std::all_of(name, name + length, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        // Class names are ASCII: written as they are, without a text conversion.
        WriteUInt16(std::uint16_t(length));
        WriteBuffer(name, qint64(length) + 1); // with the NUL that ends it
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
    ObjectIndex::Slot& slot = m_index->Get(&object);
    // Entries of one object are chained newest first; resolution looks at load order.
    m_loaded.push_back(Loaded{object.GUID(), &object, slot.Loaded});
    slot.Loaded = std::int32_t(m_loaded.size() - 1);
}

void TZkSourceStream::WriteReference(const TZkSourceObject* object) { WriteGUID(object ? object->GUID() : TGUID{}); }

const TGUIDReference* TZkSourceStream::ReadReference(TZkSourceObject& referrer) {
    const TGUID guid = ReadGUID();
    if (guid.IsNull()) return nullptr;
    TGUIDReference& reference = m_pending.emplace_back();
    reference.GUID = guid;
    reference.Referrer = &referrer;
    reference.Id = g_nextReferenceId.fetch_add(1);
    ObjectIndex::Slot& slot = m_index->Get(&referrer);
    m_pendingNext.push_back(slot.References);
    slot.References = std::int32_t(m_pending.size() - 1);
    return &reference;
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
    const QByteArray className = QByteArray::fromRawData(name, nameSize); // valid while the data is
    const TGUID guid = ReadGUID();
    m_peekStart = start;
    m_peekEnd = GetPosition();
    m_peekGuid = guid;
    SetPosition(start);

    std::unique_ptr<TZkSourceObject> object;
    {
        const ZkConstructForLoadScope loading;
        object = TZkClassRegistry::Create(className, owner);
    }
    if (!object) throw EZkError(QStringLiteral("Classe desconhecida"));
    if (accept && !accept(*object)) return nullptr;
    object->LoadFromStream(*this); // on failure the object is freed and leaves the stream
    return object;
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

bool TZkSourceStream::ResolveReferences() {
    // The first object alive of each GUID, in load order: the one its references find. An
    // open-addressing table keyed by the GUID's bytes.
    struct Target {
        std::uint64_t Key[2];
        std::int32_t Loaded = -1; // index in m_loaded
    };
    const auto keyOf = [](const TGUID& guid) {
        Target t;
        std::memcpy(t.Key, guid.Bytes.data(), 16);
        return t;
    };
    std::size_t capacity = 16;
    while (capacity < 2 * m_loaded.size()) capacity *= 2;
    const std::size_t mask = capacity - 1;
    std::vector<Target> targets(capacity);
    const auto slotOf = [&](const Target& key) -> Target& {
        std::size_t i =
            std::size_t(((key.Key[0] ^ (key.Key[1] * 0x9E3779B97F4A7C15ULL)) * 0xBF58476D1CE4E5B9ULL) >> 17) & mask;
        while (targets[i].Loaded >= 0 && (targets[i].Key[0] != key.Key[0] || targets[i].Key[1] != key.Key[1]))
            i = (i + 1) & mask;
        return targets[i];
    };
    for (std::size_t i = 0; i < m_loaded.size(); ++i) {
        if (!m_loaded[i].Object) continue;
        const Target key = keyOf(m_loaded[i].Guid);
        Target& slot = slotOf(key);
        if (slot.Loaded < 0) slot = Target{{key.Key[0], key.Key[1]}, std::int32_t(i)};
    }
    // The first object of the GUID still alive: one freed while references were being linked
    // gives way to the next one read with the same GUID.
    const auto targetOf = [&](const TGUID& guid) -> TZkSourceObject* {
        const std::int32_t first = slotOf(keyOf(guid)).Loaded;
        if (first < 0) return nullptr;
        for (std::size_t i = std::size_t(first); i < m_loaded.size(); ++i)
            if (m_loaded[i].Object && m_loaded[i].Guid == guid) return m_loaded[i].Object;
        return nullptr;
    };

    // Nothing is retried, and references queued by a ResolveReference override are not
    // resolved in this pass: only those queued so far are taken, each once.
    const std::size_t count = m_pending.size();
    struct Done {
        TZkSourceStream& stream;
        std::size_t count;
        ~Done() {
            if (stream.m_pending.size() == count) {
                stream.m_pending.clear();
                stream.m_pendingNext.clear();
                stream.m_index->ForgetReferences();
            } else {
                for (std::size_t i = 0; i < count; ++i) stream.m_pending[i].Referrer = nullptr;
            }
        }
    } done{*this, count};
    for (std::size_t i = 0; i < count; ++i) {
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

void TZkSourceStream::ForgetObject(const TZkSourceObject* object) noexcept {
    for (TZkSourceStream* stream : t_openStreams) stream->Forget(object);
}

void TZkSourceStream::Forget(const TZkSourceObject* object) noexcept {
    ObjectIndex::Slot* slot = m_index->Find(object);
    if (!slot) return;
    for (std::int32_t i = slot->Loaded; i >= 0; i = m_loaded[std::size_t(i)].Next) m_loaded[std::size_t(i)].Object = nullptr;
    for (std::int32_t i = slot->References; i >= 0; i = m_pendingNext[std::size_t(i)])
        m_pending[std::size_t(i)].Referrer = nullptr;
    ObjectIndex::Erase(*slot);
}
