#pragma once

// Small persistent classes for the object-stream tests: they use the base classes the way the
// diagram elements do (a control-like node that takes an identity when written, nested owned
// lists, inline reference lists, a single reference, a gated record with a version marker) and
// hand-written byte builders that follow the format, independent of the stream code.

#include "model/stream/class_registry.h"
#include "model/stream/source_stream.h"
#include "model/stream/source_tree.h"
#include "model/stream/zk_list.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <initializer_list>

#include <gtest/gtest.h>

// A control-like element: identity on write, a value, a name, an embedded blob, references to
// other nodes (inline) and owned sub-nodes (a tagged list).
// Record: tag, int32 Value, Name (max 64), data Blob, Links (count + GUIDs), Children (TZkList).
class TTestNode : public TZkComponent {
public:
    ZK_SOURCE_CLASS("TTestNode")
    explicit TTestNode(TZkSourceObject* owner = nullptr) : TZkComponent(owner), Links(this), Children(this) {}

    std::int32_t Value = 0;
    QString Name;
    QByteArray Blob;
    TZkRefList Links;
    TZkListOf<TTestNode> Children;

    TTestNode* AddChild() {
        auto child = std::make_unique<TTestNode>(this);
        TTestNode* raw = child.get();
        Children.Add(std::move(child));
        return raw;
    }
    TTestNode* Child(int i) const { return Children.Get(i); }

    void ClearGUID() override {
        TZkComponent::ClearGUID();
        Children.ClearItemGUIDs();
    }
    void SaveToStream(TZkSourceStream& s) override {
        EnsureGUID();
        TZkComponent::SaveToStream(s);
        s.WriteInt32(Value);
        s.WriteString(Name, kZkMaxName);
        s.WriteData(Blob);
        Links.SaveToStream(s);
        Children.SaveToStream(s);
    }
    void LoadFromStream(TZkSourceStream& s) override {
        TZkComponent::LoadFromStream(s);
        Value = s.ReadInt32();
        Name = s.ReadString();
        Blob = s.ReadData();
        Links.LoadFromStream(s);
        Children.LoadFromStream(s);
    }
};

// Elements with the sort keys of hooks, conduits and text boxes (tag only).
template <int Key>
class TTestKeyed : public TZkComponent {
public:
    using TZkComponent::TZkComponent;
    int ChildSortKey() const override { return Key; }
};
class TTestHook : public TTestKeyed<-1> {
public:
    ZK_SOURCE_CLASS("TTestHook")
    using TTestKeyed::TTestKeyed;
};
class TTestConduit : public TTestKeyed<0> {
public:
    ZK_SOURCE_CLASS("TTestConduit")
    using TTestKeyed::TTestKeyed;
};
class TTestText : public TTestKeyed<2> {
public:
    ZK_SOURCE_CLASS("TTestText")
    using TTestKeyed::TTestKeyed;
};

// One reference that only a TTestNode may fill (like a skin's socket).
// Record: tag, reference.
class TTestSlot : public TZkComponent {
public:
    ZK_SOURCE_CLASS("TTestSlot")
    using TZkComponent::TZkComponent;
    TZkReference Target;

    void SaveToStream(TZkSourceStream& s) override {
        TZkComponent::SaveToStream(s);
        Target.Write(s);
    }
    void LoadFromStream(TZkSourceStream& s) override {
        TZkComponent::LoadFromStream(s);
        Target.Read(s, *this);
    }
    bool ResolveReference(const TGUIDReference& ref, TZkSourceObject& target) override {
        return dynamic_cast<TTestNode*>(&target) && Target.Resolve(ref, target);
    }
};

// A record with the version marker and the gated fields, written and read under the same
// gates. Record: tag, [marker, version], Order (int32, when HasConnectorOrder), DataType (byte,
// when HasConnectorDataType), Group (21 bytes, when HasMacroGroup), then Old (int32) when the
// text box layout is the old one.
class TTestGated : public TZkComponent {
public:
    ZK_SOURCE_CLASS("TTestGated")
    using TZkComponent::TZkComponent;
    bool WriteMarker = true; // not stored: false writes a record from before markers
    std::int32_t Order = 0;
    std::uint8_t DataType = 0;
    QByteArray Group;
    std::int32_t Old = 0;

    void SaveToStream(TZkSourceStream& s) override {
        TZkComponent::SaveToStream(s);
        if (WriteMarker) s.WriteVersionMarker();
        if (s.HasConnectorOrder()) s.WriteInt32(Order);
        if (s.HasConnectorDataType()) s.WriteByte(DataType);
        if (s.HasMacroGroup()) {
            QByteArray g = Group.left(20);
            g.append(21 - g.size(), '\0');
            s.WriteBuffer(g.constData(), 21);
        }
        if (!s.HasNewTextBoxLayout()) s.WriteInt32(Old);
    }
    void LoadFromStream(TZkSourceStream& s) override {
        TZkComponent::LoadFromStream(s);
        s.ReadVersionMarker();
        Order = s.HasConnectorOrder() ? s.ReadInt32() : 0;
        DataType = s.HasConnectorDataType() ? s.ReadByte() : 0;
        Group.clear();
        if (s.HasMacroGroup()) {
            char g[21];
            s.ReadBuffer(g, 21);
            Group = QByteArray(g, qstrnlen(g, 21));
        }
        Old = s.HasNewTextBoxLayout() ? 0 : s.ReadInt32();
    }
};

// A root container (never read by class name): tag, then the child list.
class TTestRoot : public TZkComponent {
public:
    ZK_SOURCE_CLASS("TTestRoot")
    explicit TTestRoot(TZkSourceObject* owner = nullptr) : TZkComponent(owner), Children(this) {}
    TZkControlList Children;

    template <class T = TTestNode>
    T* Add() {
        auto child = std::make_unique<T>(this);
        T* raw = child.get();
        Children.Add(std::move(child));
        return raw;
    }
    TZkSourceObject* Child(int i) const { return Children.GetItem(i); }

    void ClearGUID() override {
        TZkComponent::ClearGUID();
        Children.ClearItemGUIDs();
    }
    void SaveToStream(TZkSourceStream& s) override {
        TZkComponent::SaveToStream(s);
        Children.SaveToStream(s);
    }
    void LoadFromStream(TZkSourceStream& s) override {
        TZkComponent::LoadFromStream(s);
        Children.LoadFromStream(s);
    }
};

// A root that, like a container, recovers from a failure inside its child list: the children
// read so far stay and the stream is marked damaged.
class TTestRecoveringRoot : public TTestRoot {
public:
    using TTestRoot::TTestRoot;
    void LoadFromStream(TZkSourceStream& s) override {
        TZkComponent::LoadFromStream(s);
        try {
            Children.LoadFromStream(s);
        } catch (const EZkError&) {
            s.MarkDamaged();
        }
    }
};

inline void RegisterTestClasses() {
    TZkClassRegistry::Register<TTestNode>();
    TZkClassRegistry::Register<TTestHook>();
    TZkClassRegistry::Register<TTestConduit>();
    TZkClassRegistry::Register<TTestText>();
    TZkClassRegistry::Register<TTestSlot>();
    TZkClassRegistry::Register<TTestGated>();
}

// The bytes of a whole-tree save (which must succeed).
inline QByteArray Save(TZkSourceObject& root, std::int32_t version = kZkSourceVersion) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(SaveSourceTree(root, buffer, version));
    return data;
}

inline bool Load(TZkSourceObject& root, QByteArray data, std::int32_t version = kZkSourceVersion) {
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return LoadSourceTree(root, buffer, version);
}

// The messages of a source file that is not this editor's or of another version.
inline const QString kNotOriginal = QStringLiteral("O arquivo de fonte não é original deste editor ou está corrompido.");
inline const QString kIncompatible = QStringLiteral("Arquivo fonte de versão incompatível com este editor.");

// Byte builders, written from the format description.
namespace bytes {

inline QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

inline QByteArray i32(std::int32_t v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = char((std::uint32_t(v) >> (8 * i)) & 0xFF);
    return b;
}

// A rectangle as stored: left, top, right, bottom.
inline QByteArray rect(int l, int t, int r, int b) { return i32(l) + i32(t) + i32(r) + i32(b); }

inline QByteArray u16(std::uint16_t v) { return QByteArray(1, char(v & 0xFF)) + char(v >> 8); }

// Counted string: length, bytes, NUL.
inline QByteArray cs(const QByteArray& text) { return u16(std::uint16_t(text.size())) + text + '\0'; }

// A GUID whose 16 bytes are all `fill` (distinct fills give distinct identities).
inline TGUID guid(std::uint8_t fill) {
    TGUID g;
    g.Bytes.fill(fill);
    return g;
}
inline QByteArray raw(const TGUID& g) { return QByteArray(reinterpret_cast<const char*>(g.Bytes.data()), 16); }
inline QByteArray zeros(int n) { return QByteArray(n, '\0'); }

inline QByteArray tag(const QByteArray& className, const TGUID& g = {}) { return cs(className) + raw(g); }

inline QByteArray refs(std::initializer_list<TGUID> targets) {
    QByteArray b = i32(std::int32_t(targets.size()));
    for (const TGUID& g : targets) b += raw(g);
    return b;
}

// A TTestNode record; `children` is the concatenation of the child records.
inline QByteArray node(const TGUID& g, std::int32_t value, const QByteArray& name, std::initializer_list<TGUID> links,
                       int childCount = 0, const QByteArray& children = {}, const QByteArray& blob = {}) {
    return tag("TTestNode", g) + i32(value) + cs(name) + i32(std::int32_t(blob.size())) + blob + refs(links) +
           tag("TZkList") + i32(childCount) + children;
}

inline QByteArray root(int childCount, const QByteArray& children) {
    return tag("TTestRoot") + tag("TZkControlList") + i32(childCount) + children;
}

} // namespace bytes
