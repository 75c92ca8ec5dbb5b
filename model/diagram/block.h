#pragma once

// TZkBlock: the function block of a diagram, and the base of primitives, labels, macro
// connectors, conduits, hooks, containers and macros, which reuse its record, its painting
// and its pin handling.

#include "model/diagram/control.h"
#include "model/diagram/skin.h"
#include "model/diagram/socket.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

constexpr int kZkMaxBlockNote = 400;

class TZkBlock : public TZkControl {
public:
    ZK_SOURCE_CLASS("TZkBlock")
    explicit TZkBlock(TZkSourceObject* owner = nullptr);
    ~TZkBlock() override;

    TZkParameterList Parameters;
    // The block's pins, owned.
    TZkConnectionList Pins;
    // The inner pins of a macro block, one per external pin; owned; empty for other blocks.
    TZkConnectionList InnerPins;
    TZkSkinList Skins;
    QString Note; // at most 400 characters stored
    QString Name; // at most 64 characters stored
    // Carried through files unchanged.
    std::array<std::uint8_t, 4> Code{};
    // Not stored: a bitmap, when there is one, is drawn instead of the body fill.
    bool ShowBitmap = true;

    // The icon (icon file format) and bitmap (BMP file format) exactly as stored; empty for
    // none. Kept as bytes so that a file round-trips unchanged.
    const QByteArray& IconData() const;
    const QByteArray& BitmapData() const;
    void SetIconData(const QByteArray& data);
    void SetBitmapData(const QByteArray& data);
    bool HasIcon() const { return !IconData().isEmpty(); }
    bool HasBitmap() const { return !BitmapData().isEmpty(); }
    // The decoded images (null when absent or not decodable).
    const QImage& Icon() const;
    const QImage& Bitmap() const;

    // Adds an owned pin or parameter of class T and returns it.
    template <class T = TZkConnection>
    T* AddPin() {
        return AddNew<T>(Pins, this);
    }
    template <class T = TZkParameter>
    T* AddParameter() {
        return AddNew<T>(Parameters, this);
    }
    template <class T = TZkSkin>
    T* AddSkin() {
        return AddNew<T>(Skins, this);
    }

    // Record: the control record, Name (max 64), Code (4 bytes), the version marker, Note
    // (max 400), the Parameters, Pins, InnerPins and Skins lists (each with its tag), then
    // Icon and Bitmap as sized data (size 0 for none). Reading replaces the block's lists (a
    // derived block's constructor-made pins included) by what the record holds.
    void SaveToStream(TZkSourceStream& stream) override;
    void LoadFromStream(TZkSourceStream& stream) override;
    // Own GUID, then every parameter, pin and inner pin.
    void ClearGUID() override;
    void RemoveReferences(TZkSourceObject* root, TZkSourceObject* target, bool keepLinks) override;
    void RemoveReferencesToAll(const TLeaving& gone) override;

    void SelectAt(TMouseButton button, TShiftState shift, int y, int x) override;
    void Paint() override;
    void HitTest(TMouseButton button, TShiftState shift, TZkControl*& found, int y, int x, int flag) override;
    void EndDrag() override;
    void MouseUp(TZkEditorHost* sender, TMouseButton button, bool& handled, int y, int x, TShiftState shift) override;
    void HoverConnection(TMouseButton button, TShiftState shift, bool& over, TZkControl* exceptBlock, int y, int x) override;
    bool ConnectionAt(TMouseButton button, TShiftState shift, TZkControl*& pin, int y, int x) override;
    void SetSelected(bool value) override;

    // Called by Paint after the pins: derived blocks draw their decorations here.
    virtual void PaintExtras() {}
    // A conduit may start at Pin: its connected-to list is empty. Hooks override it.
    virtual bool IsPinFree(TZkConnection* pin) const;
    virtual TZkConnectionList& GetPins() { return Pins; }
    const TZkConnectionList& GetPins() const { return const_cast<TZkBlock*>(this)->GetPins(); }
    virtual void ResetNodeIndex() { SetNodeIndex(-2); }
    // Every parameter, then every pin, takes Index (pins pass it on to their partners).
    virtual void SetNodeIndex(std::int32_t index);
    // The end of this block at EndPin follows TargetPin after TargetPin's block moved. A
    // plain block has no movable ends; conduits override it.
    virtual void ReattachEnd(TZkConnection* endPin, TZkConnection* targetPin);

    // The sum of the connected-to counts of all pins.
    int LinkCount() const;

private:
    // The icon and the bitmap, made only for a block that has either: most elements of a page
    // (pins' blocks, conduits, hooks, labels) have neither, and a page holds tens of thousands.
    struct StoredImage {
        QByteArray Data;
        QImage Image;
        bool Decoded = false;
    };
    struct Images {
        StoredImage Icon;
        StoredImage Bitmap;
    };
    // The image's bytes (empty without images), stored anew, and decoded on first use.
    const QByteArray& ImageData(StoredImage Images::*which) const;
    void SetImageData(StoredImage Images::*which, const QByteArray& data);
    const QImage& DecodedImage(StoredImage Images::*which, const char* format) const;
    std::unique_ptr<Images> m_images;
};
