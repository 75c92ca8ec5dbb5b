/*
 * Implements GUID creation and conversion, the base read and write of an object's tag, and
 * TZkReference, which packs either an object address or a pending placeholder id into one word. A
 * reference read from a stream holds its placeholder until Resolve is handed the record queued for
 * it; the thread-local flag tells constructors that a load is building them.
 */
#include "model/stream/source_object.h"

#include "model/stream/source_stream.h"

#include <QHashFunctions>
#include <QRandomGenerator>

TGUID TGUID::Create() {
    // A random version-4 GUID in the Windows layout. The bits come from the application's
    // generator (seeded from the system's): asking the system for every one of them makes
    // loading a large page slow, since every socket takes an identity when it is made.
    quint32 words[4];
    QRandomGenerator::global()->fillRange(words);
    TGUID guid;
    // Word i fills bytes 4i to 4i+3, least significant byte first.
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) guid.Bytes[std::size_t(4 * i + k)] = std::uint8_t(words[i] >> (8 * k));
    guid.Bytes[7] = std::uint8_t((guid.Bytes[7] & 0x0F) | 0x40); // version 4 (high nibble of Data3)
    guid.Bytes[8] = std::uint8_t((guid.Bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    // A version-4 GUID is never null.
    return guid;
}

TGUID TGUID::FromUuid(const QUuid& uuid) {
    TGUID guid;
    auto& b = guid.Bytes;
    // data1, data2 and data3 go in little-endian, the Windows layout; ToUuid undoes exactly this.
    for (int i = 0; i < 4; ++i) b[i] = std::uint8_t(uuid.data1 >> (8 * i));
    b[4] = std::uint8_t(uuid.data2);
    b[5] = std::uint8_t(uuid.data2 >> 8);
    b[6] = std::uint8_t(uuid.data3);
    b[7] = std::uint8_t(uuid.data3 >> 8);
    for (int i = 0; i < 8; ++i) b[8 + i] = uuid.data4[i];
    return guid;
}

QUuid TGUID::ToUuid() const {
    const auto& b = Bytes;
    const uint d1 = uint(b[0]) | (uint(b[1]) << 8) | (uint(b[2]) << 16) | (uint(b[3]) << 24);
    return QUuid(d1, ushort(b[4] | (b[5] << 8)), ushort(b[6] | (b[7] << 8)), b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                 b[15]);
}

QString TGUID::ToString() const { return ToUuid().toString(); }

std::size_t qHash(const TGUID& guid, std::size_t seed) noexcept {
    return qHashBits(guid.Bytes.data(), guid.Bytes.size(), seed);
}

TZkSourceObject::~TZkSourceObject() { TZkSourceStream::ForgetObject(this); }

// Only a null identity is replaced, so a GUID read from a file or given earlier stays.
void TZkSourceObject::EnsureGUID() {
    if (m_guid.IsNull()) m_guid = TGUID::Create();
}

void TZkSourceObject::SaveToStream(TZkSourceStream& stream) { stream.WriteTag(*this); }

void TZkSourceObject::LoadFromStream(TZkSourceStream& stream) { stream.ReadTag(*this); }

bool TZkSourceObject::ResolveReference(const TGUIDReference&, TZkSourceObject&) { return true; }

void TZkComponent::RemoveReferences(TZkSourceObject*, TZkSourceObject*, bool) {}

void TZkComponent::RemoveReferencesToAll(const TLeaving&) {}

void TZkReference::Set(TZkSourceObject* object) {
    m_bits = reinterpret_cast<std::uintptr_t>(object);
    m_pendingGuid = TGUID{};
}

TGUID TZkReference::TargetGUID() const {
    if (IsPending()) return m_pendingGuid;
    const TZkSourceObject* object = Get();
    return object ? object->GUID() : TGUID{};
}

void TZkReference::Write(TZkSourceStream& stream) const { stream.WriteReferenceTo(Get(), TargetGUID()); }

void TZkReference::Read(TZkSourceStream& stream, TZkSourceObject& referrer) {
    // Emptied first: a null reference read leaves the holder empty rather than keeping an old
    // link.
    Set(nullptr);
    if (const TGUIDReference* ref = stream.ReadReference(referrer)) {
        m_pendingGuid = ref->GUID;
        // E.g. Id 5 is stored as 11 (5 << 1 | 1); the set low bit keeps Get() from dereferencing
        // it.
        m_bits = std::uintptr_t((ref->Id << 1) | 1);
    }
}

bool TZkReference::Resolve(const TGUIDReference& reference, TZkSourceObject& target) {
    // Answers false for any other placeholder, e.g. bits 11 match only Id 5, so each holder links
    // just its own.
    if (!IsPending() || m_bits != std::uintptr_t((reference.Id << 1) | 1)) return false;
    Set(&target);
    return true;
}

namespace {
thread_local bool t_constructingForLoad = false;
} // namespace

bool ZkConstructingForLoad() { return t_constructingForLoad; }

// The previous flag is saved so that a nested scope restores the outer one on exit.
ZkConstructForLoadScope::ZkConstructForLoadScope() : m_previous(t_constructingForLoad) { t_constructingForLoad = true; }

ZkConstructForLoadScope::~ZkConstructForLoadScope() { t_constructingForLoad = m_previous; }
