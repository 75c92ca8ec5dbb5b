#pragma once

// Skins: the vector drawing on the face of a block, in grid units relative to the block's
// top-left corner (so it scales with the zoom). Coordinates are extended reals kept in long
// double, so a file round-trips byte for byte and converts to pixels with its full precision.

#include "model/base/color.h"
#include "model/base/geometry.h"
#include "model/stream/source_object.h"
#include "model/stream/zk_list.h"

#include <QString>

#include <array>
#include <cstdint>

class TZkBlock;
class TZkCanvas;

class TSkinElement : public TZkSourceObject {
public:
    ZK_SOURCE_CLASS("TSkinElement")
    using TZkSourceObject::TZkSourceObject;

    // X1, Y1, X2, Y2.
    std::array<TExtended, 4> Coords{1.0L, 1.0L, 0.0L, 0.0L};
    // Pen colour (text colour of a text element).
    TColor Colour = clBlack;
    // Fill colour; clNone: no fill.
    TColor Colour2 = clWhite;
    // Pixels; 0 draws as 1.
    std::uint16_t PenWidth = 0;

    // Record: tag, Coords (40 bytes), Colour, Colour2 (int32), PenWidth (uint16).
    void SaveToStream(TZkSourceStream& stream) override;
    void LoadFromStream(TZkSourceStream& stream) override;

    // Draws the element on the block's canvas. Base: the colours only, no shape.
    virtual void Draw(TZkBlock* block);

    TFloatRect Rect() const { return {Coords[0], Coords[1], Coords[2], Coords[3]}; }
    void SetRect(TExtended x1, TExtended y1, TExtended x2, TExtended y2) { Coords = {x1, y1, x2, y2}; }
    // The block being drawn (set by Draw).
    TZkBlock* DrawnBlock() const { return m_block; }

protected:
    // Remembers the block and prepares its canvas (pen colour and width, solid brush of the
    // fill colour); nullptr when there is nothing to draw on.
    TZkCanvas* BeginDraw(TZkBlock* block);
    // Pen width back to 1.
    static void EndDraw(TZkCanvas& canvas);
    // The pen and fill colours with the erase rules applied.
    TColor PenColour() const;
    TColor FillColour() const;
    // The coordinates in pixels through the block.
    TRect PixelRect() const;
    TPoint PixelPoint(TExtended x, TExtended y) const;
    // Draws a filled shape: a hollow brush when Colour2 is clNone, the previous brush after.
    template <class Shape>
    void Filled(TZkCanvas& canvas, Shape&& shape) const;

private:
    TZkBlock* m_block = nullptr;
};

class TSkinLine : public TSkinElement {
public:
    ZK_SOURCE_CLASS("TSkinLine")
    using TSkinElement::TSkinElement;
    void Draw(TZkBlock* block) override;
};

class TSkinRectangle : public TSkinElement {
public:
    ZK_SOURCE_CLASS("TSkinRectangle")
    using TSkinElement::TSkinElement;
    void Draw(TZkBlock* block) override;
};

class TSkinRoundRectangle : public TSkinElement {
public:
    ZK_SOURCE_CLASS("TSkinRoundRectangle")
    using TSkinElement::TSkinElement;
    void Draw(TZkBlock* block) override;
    // The corner ellipse size for a rectangle PixelWidth pixels wide.
    static std::int32_t CornerSize(std::int32_t pixelWidth) { return pixelWidth > 23 ? pixelWidth / 8 : 3; }
};

class TSkinEllipse : public TSkinElement {
public:
    ZK_SOURCE_CLASS("TSkinEllipse")
    using TSkinElement::TSkinElement;
    void Draw(TZkBlock* block) override;
};

// An arc of the ellipse in the rectangle, counter-clockwise from the direction of Start to
// the direction of End; pen only.
class TSkinArc : public TSkinElement {
public:
    ZK_SOURCE_CLASS("TSkinArc")
    using TSkinElement::TSkinElement;
    TFloatPoint Start;
    TFloatPoint End;
    // Record: the element's, then Start and End (two extended values each).
    void SaveToStream(TZkSourceStream& stream) override;
    void LoadFromStream(TZkSourceStream& stream) override;
    void Draw(TZkBlock* block) override;
};

// The triangle (X1, Y1), (X2, Y2), (X3, Y3).
class TSkinTriang : public TSkinElement {
public:
    ZK_SOURCE_CLASS("TSkinTriang")
    using TSkinElement::TSkinElement;
    TFloatPoint Third;
    void SaveToStream(TZkSourceStream& stream) override;
    void LoadFromStream(TZkSourceStream& stream) override;
    void Draw(TZkBlock* block) override;
};

// Text word-wrapped and centred in the rectangle; "|" breaks a line.
class TSkinText : public TSkinElement {
public:
    ZK_SOURCE_CLASS("TSkinText")
    explicit TSkinText(TZkSourceObject* owner = nullptr);
    // Font height in grid units.
    double FontScale = 0.5;
    QString Text;     // at most 120 characters stored
    QString FontName; // "Arial" when empty
    // Record: the element's, then FontScale (IEEE double), Text (max 120), FontName.
    void SaveToStream(TZkSourceStream& stream) override;
    void LoadFromStream(TZkSourceStream& stream) override;
    void Draw(TZkBlock* block) override;
    // The text as drawn: every "|" a line break.
    QString ShownText() const;
    // The font height at a zoom: zoom x FontScale, rounded.
    std::int32_t FontHeightAt(std::int32_t zoom) const;
};

constexpr int kZkMaxSkinText = 120;

// A list of skin elements. Record: tag, int32 count, each element as a tagged record.
class TSkin : public TZkComponent {
public:
    ZK_SOURCE_CLASS("TSkin")
    explicit TSkin(TZkSourceObject* owner = nullptr) : TZkComponent(owner), Elements(this) {}

    TZkListOf<TSkinElement> Elements;

    // Appends an element of class T (owned by the skin) and returns it.
    template <class T>
    T* AddElement() {
        return AddNew<T>(Elements, this);
    }

    void SaveToStream(TZkSourceStream& stream) override;
    // An element that cannot be read fails with "Erro ao carregar lista de elementos de pele".
    void LoadFromStream(TZkSourceStream& stream) override;
    // Draws the elements in list order.
    virtual void Draw(TZkBlock* block);
};

// A skin of a block, optionally bound to one of its sockets.
class TZkSkin : public TSkin {
public:
    ZK_SOURCE_CLASS("TZkSkin")
    using TSkin::TSkin;

    // A TZkSocket (not owned), or nothing.
    TZkReference Socket;
    std::uint8_t Reserved = 0;

    virtual bool IsGeneric() const { return Socket.Get() == nullptr && !Socket.IsPending(); }

    // Record: the skin's, then the socket reference (16 bytes), then Reserved.
    void SaveToStream(TZkSourceStream& stream) override;
    void LoadFromStream(TZkSourceStream& stream) override;
    // Takes only its own placeholder, and only for a socket.
    bool ResolveReference(const TGUIDReference& reference, TZkSourceObject& target) override;
};

class TZkSkinList : public TZkListOf<TSkin> {
public:
    ZK_SOURCE_CLASS("TZkSkinList")
    using TZkListOf::TZkListOf;
};
