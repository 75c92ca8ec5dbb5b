#pragma once

// Persistent diagram objects: identity, the root classes and references between objects.
//
// Every element of a diagram (page, block, pin, parameter, conduit, skin, list...) is a
// TZkSourceObject. It has an Owner (a plain back pointer, never owning), a 16-byte GUID that is
// its identity inside one object stream, and writes and reads its own record on a
// TZkSourceStream (model/source_stream.h). docs/object-stream.md shows how to add a class.
//
// Ownership: an object is owned by exactly one thing, visible in the type that holds it: an
// owning list (TZkList and its kin, model/zk_list.h), a std::unique_ptr member of its owner,
// or the caller's std::unique_ptr for a root. Owner() never owns. References between objects
// (TZkReference, TZkRefList) never own.

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <array>
#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <utility>

class TZkSourceStream;

// A 16-byte identity in the Windows GUID layout: a 32-bit, then two 16-bit fields, each
// little-endian, then 8 bytes. All zero is the null GUID (no identity yet).
struct TGUID {
    std::array<std::uint8_t, 16> Bytes{};

    bool IsNull() const {
        const auto [a, b] = Words();
        return (a | b) == 0;
    }
    // Compared as two 64-bit words: every reference read is looked up by its GUID.
    bool operator==(const TGUID& other) const { return Words() == other.Words(); }
    std::pair<std::uint64_t, std::uint64_t> Words() const {
        std::uint64_t w[2];
        std::memcpy(w, Bytes.data(), 16);
        return {w[0], w[1]};
    }

    // A new random identity.
    static TGUID Create();
    static TGUID FromUuid(const QUuid& uuid);
    QUuid ToUuid() const;
    // "{xxxxxxxx-xxxx-...}" for messages and test output.
    QString ToString() const;
};

inline bool IsNullGUID(const TGUID& guid) { return guid.IsNull(); }
std::size_t qHash(const TGUID& guid, std::size_t seed = 0) noexcept;

class TZkSourceObject;

// A reference read from a stream that is not linked yet: the GUID read, the object that read
// it (Referrer), and an id that is never reused, so that a holder can recognise its own
// placeholder. The stream owns these records and hands each one back to its referrer's
// ResolveReference once the whole tree is read.
struct TGUIDReference {
    TGUID GUID;
    TZkSourceObject* Referrer = nullptr;
    std::uint64_t Id = 0;
};

// Declares the name a class writes in its tag and registers under. Put it in the public
// section of every persistent class; the name is stored in files and must never change.
//     class TZkBlock : public TZkControl {
//     public:
//         ZK_SOURCE_CLASS("TZkBlock")
#define ZK_SOURCE_CLASS(NameLiteral)                                                                                        \
    static constexpr const char* StaticClassName = NameLiteral;                                                             \
    const char* ClassName() const override { return StaticClassName; }

// True while an object stream constructs an object it is about to read. Constructors that
// make default parts the record replaces anyway (a label's or a hook's pins) skip them then.
bool ZkConstructingForLoad();

// Marks the construction of an object that is read next (used by the object stream).
class ZkConstructForLoadScope {
public:
    ZkConstructForLoadScope();
    ~ZkConstructForLoadScope();
    ZkConstructForLoadScope(const ZkConstructForLoadScope&) = delete;
    ZkConstructForLoadScope& operator=(const ZkConstructForLoadScope&) = delete;

private:
    bool m_previous;
};

class TZkSourceObject {
public:
    explicit TZkSourceObject(TZkSourceObject* owner = nullptr) : m_owner(owner) {}
    virtual ~TZkSourceObject();
    TZkSourceObject(const TZkSourceObject&) = delete;
    TZkSourceObject& operator=(const TZkSourceObject&) = delete;

    // The class name of the tag (see ZK_SOURCE_CLASS).
    virtual const char* ClassName() const = 0;

    // The object that holds this one (for a list item: the list's owner, not the list).
    TZkSourceObject* Owner() const { return m_owner; }
    void SetOwner(TZkSourceObject* owner) { m_owner = owner; }

    const TGUID& GUID() const { return m_guid; }
    void SetGUID(const TGUID& guid) { m_guid = guid; }
    // Gives the object a new identity when it has none. Writers of controls, parameters and
    // pins call it before writing their tag; writers of references call it on the object
    // they refer to, so both places write the same GUID.
    void EnsureGUID();
    // Forgets the identity. Overrides also clear everything the object owns (a block its
    // parameters and pins, a container all its children), so that a copy written next gets
    // fresh identities.
    virtual void ClearGUID() { m_guid = TGUID{}; }

    // Writes the record: the base writes the tag (class name, GUID). An override writes
    // its base class's record first (call the base), then its own fields in order.
    virtual void SaveToStream(TZkSourceStream& stream);
    // Reads the record in the same order. The base reads the tag, takes the GUID and
    // registers the object with the stream for reference resolution.
    virtual void LoadFromStream(TZkSourceStream& stream);
    // Called once per reference this object read (ReadReference / TZkReference::Read), after
    // the whole tree is read, with the loaded object of the same GUID. Link it and answer
    // true; false fails the load. Base: true, nothing done.
    virtual bool ResolveReference(const TGUIDReference& reference, TZkSourceObject& target);

    // Place among a container's children (TZkControlList): hooks -1, conduits 0, text boxes
    // 2, every other element 1. TZkHook, TZkConduit and TZkTextBox override it.
    virtual int ChildSortKey() const { return 1; }
    // Whether the object is a diagram element (TZkControl answers true): the walks up an
    // owner chain, done for every element painted, tell elements apart without a dynamic_cast.
    virtual bool IsControl() const { return false; }
    // Whether the object is a pin or a parameter (TZkSocketControl answers true): every link
    // of a pin read from a stream is checked, without a dynamic_cast.
    virtual bool IsSocketControl() const { return false; }

private:
    TZkSourceObject* m_owner;
    TGUID m_guid;
};

// The base of diagram elements: a source object that can be told that another element is
// leaving the diagram.
class TZkComponent : public TZkSourceObject {
public:
    ZK_SOURCE_CLASS("TZkComponent")
    using TZkSourceObject::TZkSourceObject;

    // Target is leaving the diagram rooted at Root: overrides pass it on to everything they
    // own, and pins drop Target from their connected-to lists unless KeepLinks. Base: nothing.
    virtual void RemoveReferences(TZkSourceObject* root, TZkSourceObject* target, bool keepLinks);
    // Many elements leave at once: what RemoveReferences (KeepLinks false) does for each of
    // them, in one pass over the tree. Gone holds the leaving elements and the pins of their
    // pin lists. Base: nothing.
    using TLeaving = std::unordered_set<const TZkSourceObject*>;
    virtual void RemoveReferencesToAll(const TLeaving& gone);
};

// One reference held by an object (a skin's socket, an entry of a connected-to list): empty,
// linked to an object it does not own, or, between reading and resolution, a placeholder
// holding the GUID read. A placeholder never dereferences: Get() answers nullptr until the
// reference is resolved, also when the load failed and the placeholder stays.
class TZkReference {
public:
    TZkReference() = default;
    explicit TZkReference(TZkSourceObject* object) : m_bits(reinterpret_cast<std::uintptr_t>(object)) {}

    TZkSourceObject* Get() const { return IsPending() ? nullptr : reinterpret_cast<TZkSourceObject*>(m_bits); }
    void Set(TZkSourceObject* object);
    bool IsPending() const { return m_bits & 1; }
    // The object's GUID, or the GUID read while the reference is pending.
    TGUID TargetGUID() const;

    // Writes the 16-byte reference (zeros for none). Like TZkSourceStream::WriteReference it
    // gives the target no identity: call EnsureGUID on it first where the format asks.
    void Write(TZkSourceStream& stream) const;
    // Reads 16 bytes; a non-null GUID becomes a placeholder queued with Referrer.
    void Read(TZkSourceStream& stream, TZkSourceObject& referrer);
    // Links Target when this reference is the placeholder of Reference; true when it was.
    bool Resolve(const TGUIDReference& reference, TZkSourceObject& target);

private:
    // The object, or while pending the placeholder's id shifted left with the low bit set
    // (an object's address has it clear): pins hold tens of thousands of references.
    std::uintptr_t m_bits = 0;
    TGUID m_pendingGuid;
};
