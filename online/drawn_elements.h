#pragma once

// Drawn elements of the online tools: a captioned lamp (a node, a front lamp) and a monitored
// variable, each painting itself into a rectangle of somebody else's surface. Every element
// carries a serial number that is never reused, so read-outs and menus can refer to an element
// by id and find it gone after a rebuild instead of holding a dangling pointer.

#include "online/value_text.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <cstdint>

class QPainter;

// Draw-state bits handed to an element.
enum : std::uint16_t { odSelected = 1 };

class TCustomCplZlkInside {
public:
    TCustomCplZlkInside();
    virtual ~TCustomCplZlkInside() = default;
    TCustomCplZlkInside(const TCustomCplZlkInside&) = delete;
    TCustomCplZlkInside& operator=(const TCustomCplZlkInside&) = delete;

    virtual bool HitTest(int x, int y) const { return m_rect.contains(x, y); }
    virtual void SetRect(const QRect& rect) { m_rect = rect; }
    virtual void Draw(QPainter& painter) const = 0;
    void SetState(QPainter& painter, std::uint16_t state) {
        DrawState = state;
        Draw(painter);
    }
    const QRect& Rect() const { return m_rect; }
    std::uint64_t Id() const { return m_id; }

    bool Forced = false;
    std::uint16_t DrawState = 0;
    int Inset = 0;

protected:
    // The rectangle less the inset on the left and the right.
    QRect Frame() const;

private:
    QRect m_rect;
    std::uint64_t m_id;
};

class TCplLed : public TCustomCplZlkInside {
public:
    TCplLed() = default;
    TCplLed(const QString& caption, int tag, int address, const QRect& rect);
    // A box 43 by 14 at the point.
    TCplLed(const QString& caption, int tag, int address, const QPoint& topLeft);

    void Draw(QPainter& painter) const override;

    bool LampAtRight = false;
    std::uint8_t LampState = 0; // 0 silver, 1 black, 2 red, 3 lime, 4 yellow, 5 aqua
    QString Caption;
    bool SmallFont = false;
    std::int32_t Tag = 0;
    std::int32_t Address = 0;
    std::uint8_t Alignment = 2; // 0 left, 1 right, other centred

    static QColor LampColor(int state);
};

class TCplNode : public TCplLed {
public:
    TCplNode();
    TCplNode(const QString& name, int bitAddress);
};

class TCplVar : public TCplLed {
public:
    static constexpr std::uint32_t kNoMark = 0x1FFFFFFF;
    static constexpr std::uint32_t kCrossMark = 0xFFFFFFFF;

    TCplVar();

    void SetRect(const QRect& rect) override;
    void Draw(QPainter& painter) const override;
    void SetMarkColor(std::uint32_t color);
    void UpdateColumns();

    // Columns: mark, short label, caption, type letter, value.
    int MarkWidth = 0;
    int ColShortLabel = 40;
    int ColCaption = 0;
    int ColType = 14;
    int ColValue = 0;
    QString ShortLabel;
    TCplVarValue Value;
    TCplVarFormat Format;
    // Words of the type (1 or 2) and the size as listed: bytes for built-in items, words for the
    // program's (the monitoring schedule takes it as it stands).
    int WordLength = 1;
    int Size = 2;
    std::uint32_t MarkColor = kNoMark;
    // The value is the last one read and no longer follows the controller: drawn grey.
    bool Stale = false;

protected:
    void DrawCells(QPainter& painter, const TCplVarValue& value, const QString& shortLabel, const QString& caption) const;
};

// The read-out of an HMI cursor variable: shows a variable of another list, found by id.
class TCplIHMVar : public TCplVar {
public:
    std::uint64_t SourceId = 0;
    // Copied from the source each time it is resolved; cleared when the source is gone.
    bool HasSource = false;
    void Draw(QPainter& painter) const override;
    // Copies value, short label and caption from `source` (nullptr: the source is gone); true
    // when the read-out looks different now.
    bool TakeFrom(const TCplVar* source);
};

// The same value, bit for bit (a real that is not a number equals itself).
bool CplSameValue(const TCplVarValue& a, const TCplVarValue& b);

// Fonts of the elements: "Arial" 8 and "Small Fonts" 5, resolved to the bundled substitutes.
// Made once and kept: painting sets them for every element it draws.
const QFont& CplElementFont(bool small, bool bold);
