#include "model/stream/source_stream.h"

#include "model/base/byte_io.h"
#include "model/stream/class_registry.h"
#include "model/base/extended_real.h"
#include "model/base/message_boxes.h"
#include "model/base/text_codec.h"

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

TZkSourceStream::TZkSourceStream(TZkSourceObject* root, QIODevice& device) : m_root(root), m_device(device) {
    RegisterSourceClasses();
    t_openStreams.push_back(this);
    if (auto* buffer = qobject_cast<QBuffer*>(&device); buffer && (buffer->openMode() & QIODevice::ReadWrite) == QIODevice::ReadOnly) {
        m_memory = buffer->data().constData();
        m_memorySize = buffer->size();
        m_memoryPos = buffer->pos();
    }
}

QIODevice& TZkSourceStream::Device() const {
    if (m_memory) m_device.seek(m_memoryPos);
    return m_device;
}

TZkSourceStream::~TZkSourceStream() {
    if (m_memory) m_device.seek(m_memoryPos);
    auto it = std::find(t_openStreams.begin(), t_openStreams.end(), this);
    if (it != t_openStreams.end()) t_openStreams.erase(it);
}

void TZkSourceStream::ReadError() { throw EZkError(QStringLiteral("Erro de leitura de fonte")); }

void TZkSourceStream::WriteError() { throw EZkError(QStringLiteral("Erro de gravação de fonte")); }

void TZkSourceStream::ReadBuffer(void* buffer, qint64 count) {
    if (count == 0) return;
    if (count < 0 || count > Remaining()) ReadError();
    if (m_memory) {
        std::memcpy(buffer, m_memory + m_memoryPos, std::size_t(count));
        m_memoryPos += count;
        return;
    }
    if (m_device.read(static_cast<char*>(buffer), count) != count) ReadError();
}

void TZkSourceStream::WriteBuffer(const void* buffer, qint64 count) {
    if (count == 0) return;
    if (count < 0 || m_device.write(static_cast<const char*>(buffer), count) != count) WriteError();
}

qint64 TZkSourceStream::GetPosition() const { return m_memory ? m_memoryPos : m_device.pos(); }

void TZkSourceStream::SetPosition(qint64 position) {
    if (m_memory) {
        if (position < 0 || position > m_memorySize) ReadError();
        m_memoryPos = position;
        return;
    }
    if (position < 0 || position > m_device.size() || !m_device.seek(position)) ReadError();
}

qint64 TZkSourceStream::Remaining() const {
    if (m_memory) return m_memorySize - m_memoryPos;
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
    QByteArray bytes = ToAnsi(text);
    if (max > 0 && bytes.size() > max) bytes.truncate(max);
    if (bytes.size() > 0xFFFF) bytes.truncate(0xFFFF);
    WriteUInt16(std::uint16_t(bytes.size()));
    WriteBuffer(bytes.constData(), bytes.size());
    WriteByte(0);
}

QByteArray TZkSourceStream::ReadStringBytes() {
    const qint64 length = ReadUInt16();
    if (length + 1 > Remaining()) ReadError();
    QByteArray bytes(length + 1, Qt::Uninitialized);
    ReadBuffer(bytes.data(), length + 1);
    bytes.truncate(length);
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0) bytes.truncate(nul);
    return bytes;
}

QString TZkSourceStream::ReadString() { return FromAnsi(ReadStringBytes()); }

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
    WriteString(QString::fromLatin1(object.ClassName()), kZkMaxClassName);
    WriteGUID(object.GUID());
}

void TZkSourceStream::ReadTag(TZkSourceObject& object) {
    ReadStringBytes(); // the class name was used to construct the object
    object.SetGUID(ReadGUID());
    if (object.GUID().IsNull()) return;
    m_loaded[object.GUID()].append(&object);
    m_registrations[&object].loadedAs.append(object.GUID());
}

void TZkSourceStream::WriteReference(const TZkSourceObject* object) { WriteGUID(object ? object->GUID() : TGUID{}); }

const TGUIDReference* TZkSourceStream::ReadReference(TZkSourceObject& referrer) {
    const TGUID guid = ReadGUID();
    if (guid.IsNull()) return nullptr;
    auto reference = std::make_unique<TGUIDReference>();
    reference->GUID = guid;
    reference->Referrer = &referrer;
    reference->Id = g_nextReferenceId.fetch_add(1);
    m_registrations[&referrer].references.append(reference.get());
    m_pending.push_back(std::move(reference));
    return m_pending.back().get();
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
    // Peek at the tag; the object reads it again itself.
    const qint64 start = GetPosition();
    const QByteArray className = ReadStringBytes();
    ReadGUID();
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
    // Taken out first: nothing is retried, and references queued by a ResolveReference
    // override are not resolved in this pass.
    std::vector<std::unique_ptr<TGUIDReference>> pending;
    pending.swap(m_pending);
    // However resolution ends, these references are freed with it: their referrers no longer
    // list them.
    struct Unlist {
        TZkSourceStream* stream;
        std::vector<std::unique_ptr<TGUIDReference>>* pending;
        ~Unlist() {
            for (const auto& reference : *pending) {
                if (!reference->Referrer) continue;
                auto found = stream->m_registrations.find(reference->Referrer);
                if (found != stream->m_registrations.end()) found->references.removeOne(reference.get());
            }
        }
    } unlist{this, &pending};
    for (const auto& reference : pending) {
        TZkSourceObject* referrer = reference->Referrer;
        if (!referrer) continue; // freed during the load
        const auto found = m_loaded.constFind(reference->GUID);
        if (found == m_loaded.constEnd() || found->isEmpty()) {
            ShowError(QStringLiteral("Falha de referência interna"));
            return false;
        }
        if (!referrer->ResolveReference(*reference, *found->first())) {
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
    const auto found = m_registrations.constFind(object);
    if (found == m_registrations.constEnd()) return;
    for (const TGUID& guid : found->loadedAs) {
        auto loaded = m_loaded.find(guid);
        if (loaded == m_loaded.end()) continue;
        loaded->removeAll(const_cast<TZkSourceObject*>(object));
        if (loaded->isEmpty()) m_loaded.erase(loaded);
    }
    for (TGUIDReference* reference : found->references) reference->Referrer = nullptr;
    m_registrations.erase(found);
}
