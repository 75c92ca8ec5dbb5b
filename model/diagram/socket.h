#pragma once

// Sockets: the typed, named endpoints through which a block talks to the rest of a diagram.
//
//   TZkSocket           the endpoint itself (kind, data type, direction, side, shape, flags,
//                       name, value); always has an identity.
//   TZkSocketControl    a control that owns one socket: a pin (TZkConnection) on the block's
//                       edge or a parameter (TZkParameter, TZkVariable) drawn inside it.
//   TZkConnection       a pin; remembers the pins it is wired to in ConnectedTo, written as
//                       GUIDs and linked after loading.
//   TZkConnectionList   a block's own pins (owned; written as a tagged list).
//   TZkConnectedToList  the pins a pin is wired to (not owned; written inline as GUIDs).
//   TZkParameterList    a block's parameters (owned).

#include "model/base/data_types.h"
#include "model/diagram/control.h"
#include "model/stream/zk_list.h"

#include <QString>

#include <cstdint>
#include <memory>

class TZkBlock;

class TZkSocket : public TZkComponent {
public:
    ZK_SOURCE_CLASS("TZkSocket")
    // A socket takes an identity at once.
    explicit TZkSocket(TZkSourceObject* owner = nullptr);

    enum : std::uint8_t { KindParameter = 0, KindPin = 1, KindVariable = 3 };
    enum : std::uint8_t { SideTop = 0, SideBottom = 1, SideLeft = 2, SideRight = 3 };
    enum : std::uint8_t { ShapeArrow = 0, ShapeCircle = 1, ShapeSquare = 2 };
    // The show bit of Flags: the pin name or parameter value is visible.
    static constexpr std::uint8_t FlagShow = 2;

    std::uint8_t Kind = KindParameter;
    TZkDataType DataType = 0;
    TZkDirection Direction = 0; // 0 input, 1 output, 2 neither
    std::uint8_t Side = SideTop;
    std::uint8_t Shape = ShapeArrow;
    // Bits other than the show bit are kept as read.
    std::uint8_t Flags = FlagShow;
    QString Name;  // at most 64 characters stored
    QString Value; // at most 64 characters stored: a literal or a reference
    // The node number given by the pre-compiler; not stored.
    std::int32_t NodeIndex = -2;

    bool Shown() const { return Flags & FlagShow; }

    virtual void SetKind(std::uint8_t value) { Kind = value; }
    virtual void SetDataType(TZkDataType value) { DataType = value; }

    // A socket never stays without identity: a new GUID at once.
    void ClearGUID() override;
    // Record: tag, Kind, DataType, Direction, Shape, Side, Flags, Name, Value.
    void SaveToStream(TZkSourceStream& stream) override;
    void LoadFromStream(TZkSourceStream& stream) override;

    // Text is a valid literal of the socket's data type (or a reference when allowed).
    bool CheckValue(const QString& text, bool allowReference) const;
    bool IsReference() const;
    // The constant of Value: zero on a parse error; "Resolver referência !!!" when Value is a
    // reference.
    void GetDateValue(TZkDate& date) const;
    void GetTimeValue(TZkTime& time) const;
    std::uint16_t GetWeekDayValue() const;
};

// A control that owns one socket.
class TZkSocketControl : public TZkControl {
public:
    ZK_SOURCE_CLASS("TZkSocketControl")
    explicit TZkSocketControl(TZkSourceObject* owner = nullptr);
    ~TZkSocketControl() override;
    bool IsSocketControl() const final { return true; }

    TZkSocket& Socket() const { return m_socket; }

    // Record: the control record, the socket's whole record (its own tag first), then Bounds
    // again; reading keeps the second rectangle.
    void SaveToStream(TZkSourceStream& stream) override;
    void LoadFromStream(TZkSourceStream& stream) override;
    // Own GUID cleared; the socket takes a new one.
    void ClearGUID() override;
    void RemoveReferences(TZkSourceObject* root, TZkSourceObject* target, bool keepLinks) override;
    void RemoveReferencesToAll(const TLeaving& gone) override;
    // The socket's NodeIndex := Index (Pin: who numbers; pins pass the number on).
    virtual void SetNodeIndex(TZkControl* pin, std::int32_t index);

private:
    // Held inline: every pin and parameter has exactly one socket for its whole life, and a
    // page holds tens of thousands of them (a separate block each would double the
    // allocations of a load).
    mutable TZkSocket m_socket;
};

// A value field drawn inside its block.
class TZkParameter : public TZkSocketControl {
public:
    ZK_SOURCE_CLASS("TZkParameter")
    using TZkSocketControl::TZkSocketControl;

    std::uint8_t Reserved = 0;
    // clDefault and clNone both mean the parameter colour of the colour table.
    TColor TextColor = clDefault;

    // Record: the socket control's, then Reserved (1 byte), TextColor (int32).
    void SaveToStream(TZkSourceStream& stream) override;
    void LoadFromStream(TZkSourceStream& stream) override;
    void Paint() override;

    // The font height the value is drawn with in a box of the given pixel size: the box
    // height minus 2, scaled down so that a text wider than the box fits.
    static std::int32_t FittedFontHeight(std::int32_t boxWidth, std::int32_t boxHeight, std::int32_t textWidthAtStart);
};

// A parameter that names a controller variable (socket kind 3).
class TZkVariable : public TZkParameter {
public:
    ZK_SOURCE_CLASS("TZkVariable")
    explicit TZkVariable(TZkSourceObject* owner = nullptr);
};

// The pins a pin is wired to. It owns none of them; entries may be empty (a null GUID read)
// or, while a stream is loading, placeholders. Record: int32 count, then one GUID per entry.
class TZkConnectedToList : public TZkRefList {
public:
    ZK_SOURCE_CLASS("TZkConnectedToList")
    using TZkRefList::TZkRefList;

    // The entry as a pin; nullptr outside the range, for an empty entry and a placeholder.
    TZkConnection* GetConnection(int index) const;
    TZkSourceObject* GetObject(int index) const { return GetItem(index); }

    // Nil or already listed: nothing; a socket control is appended; anything else raises
    // "Conexão deve ser SocketControl.".
    void AddSocket(TZkSourceObject* pin);
    // Nil or already listed: nothing; a pin is appended; a block stands for its first pin
    // (appended without a presence test; "Bloco sem conexões" when it has none); anything else
    // raises "Conexão deve ser Connection ou Block.".
    void AddTarget(TZkSourceObject* control);
    // Nil: nothing. A block first loses every one of its pins from the list; then Control.
    void RemoveTarget(TZkSourceObject* control);
    // Every entry that is in Gone.
    void RemoveTargets(const TZkComponent::TLeaving& gone);

protected:
    // Loaded placeholders are replaced only by socket controls.
    bool AcceptsTarget(const TZkSourceObject& target) const override;
};

// A pin on a block's edge. Its Bounds is a point: only the top-left corner counts.
class TZkConnection : public TZkSocketControl {
public:
    ZK_SOURCE_CLASS("TZkConnection")
    explicit TZkConnection(TZkSourceObject* owner = nullptr);

    TZkConnectedToList ConnectedTo;

    // Record: the socket control's, then ConnectedTo (count and GUIDs, no tag).
    void SaveToStream(TZkSourceStream& stream) override;
    void LoadFromStream(TZkSourceStream& stream) override;
    void RemoveReferences(TZkSourceObject* root, TZkSourceObject* target, bool keepLinks) override;
    void RemoveReferencesToAll(const TLeaving& gone) override;
    void SetNodeIndex(TZkControl* pin, std::int32_t index) override;

    // Some entry of ConnectedTo is a pin owned by Owner.
    bool HasLinkToOwner(const TZkSourceObject* owner) const;
    // The block the pin belongs to, or nullptr.
    TZkBlock* Block() const;

    void Paint() override;
    // Fills the area where the pin's name would be.
    void EraseBackground() override;
    // The pixel square P - (PinSize + 3) .. P + (PinSize + 3) around the pin's point P.
    bool PointInside(int x, int y) const override;
    void Invalidate() override;
    // A left release in the page editor over a pin its block holds free starts a conduit.
    void MouseUp(TZkEditorHost* sender, TMouseButton button, bool& handled, int y, int x, TShiftState shift) override;

    // The arrow of a pin at pixel point (X, Y) with pin size S, by side and direction; false
    // for a side or direction that has none.
    static bool ArrowPoints(std::uint8_t side, TZkDirection direction, int x, int y, int s, TPoint out[3]);
};

// A block's own pins: an owning list of socket controls, tagged "TZkConnectionList".
class TZkConnectionList : public TZkListOf<TZkSocketControl> {
public:
    ZK_SOURCE_CLASS("TZkConnectionList")
    using TZkListOf::TZkListOf;

    // The item as a pin; nullptr outside the range or for another class.
    TZkConnection* GetConnection(int index) const;
    TZkSourceObject* GetObject(int index) const { return GetItem(index); }
    // Appends a socket control; anything else raises "Conexão deve ser SocketControl.".
    int Add(std::unique_ptr<TZkSourceObject> item) override;
    // Every conduit end wired to a listed pin, whose conduit is not being dragged, follows
    // that pin (after the block has moved).
    void RerouteConduits();
};

class TZkParameterList : public TZkListOf<TZkParameter> {
public:
    ZK_SOURCE_CLASS("TZkParameterList")
    using TZkListOf::TZkListOf;

    TZkParameter* GetParameter(int index) const { return Get(index); }
    // The first parameter whose socket name equals Name ignoring case; nullptr for none.
    TZkParameter* FindByName(const QString& name) const;
};
