#pragma once

// The HMI module front: the 128 x 64 dot display drawn at twice its size, the two cursor
// variable read-outs, the light, buzzer and output lamps, the two input boxes and the lamp that
// switches display refresh.

#include "online/ui/rack_module_fronts.h"

#include <span>

// A two-cell box: the caption in a 25-pixel cell, then a number, right-aligned.
class TCplIHMEntradas : public TCplLed {
public:
    using TCplLed::TCplLed;
    void Draw(QPainter& painter) const override;
    std::uint8_t Number = 0;
};

// Indices (and tags) of the HMI lamps.
enum : int { ihmLuzLsb = 0, ihmLuzMsb = 1, ihmSaida = 2, ihmBuzz = 3, ihmAtualizar = 4 };

class TClpZlkFront201ExpIHM : public TCustomCplZlkFront {
    Q_OBJECT
public:
    static constexpr int kWidth = 292;

    TClpZlkFront201ExpIHM(int moduleNumber, QWidget* parent);

    void SetDisplayImage(const std::uint8_t* bytes, int count);
    // System node bytes: byte 2 bits 7, 6, 5 light MSB, light LSB, buzzer; byte 3 bit 0 output.
    // Fewer than 4 bytes raise EZkError.
    void SetLedNodosSys(std::span<const std::uint8_t> bytes);
    void SetIHMInputs(std::uint8_t e1, std::uint8_t e2);
    void SetUpdateLed(bool on);
    // 0 "LUZ LSB", 1 "LUZ MSB", 2 "SAÍDA", 3 "BUZZ"; nullptr for another index.
    TCplLed* GetIHMLed(int index) const;
    // The lamp whose tag is `tag` (the four above and 4 "ATUALIZAR"), nullptr when none.
    TCplLed* LedByTag(int tag) const;

    const TCplIHMDisplay& Display() const { return m_display; }
    TCplIHMVar* CursorVarX() const { return m_varX; }
    TCplIHMVar* CursorVarY() const { return m_varY; }
    TCplIHMEntradas* InputBox(int n) const { return n == 1 ? m_e1 : n == 2 ? m_e2 : nullptr; }
    // The display dot last clicked.
    int MouseColumn() const { return m_column; }
    int MouseRow() const { return m_row; }
    // The cursor words the controller last reported.
    void SetCursorValues(std::int16_t x, std::int16_t y);
    std::int16_t CursorValueX() const { return m_cursorX; }
    std::int16_t CursorValueY() const { return m_cursorY; }

protected:
    void PaintExtras(QPainter& painter, const QRect& area) override;
    void HitTestElements() override;
    void ReportElement(int action) override;
    void PlaceCaption() override;

private:
    // Sets a lamp and repaints it when it changed.
    void SetLamp(TCplLed* led, std::uint8_t state);
    TCplIHMDisplay m_display;
    TCplIHMVar* m_varX;
    TCplIHMVar* m_varY;
    TCplLed* m_leds[5] = {};
    TCplIHMEntradas* m_e1;
    TCplIHMEntradas* m_e2;
    int m_column = 0;
    int m_row = 0;
    std::int16_t m_cursorX = 0;
    std::int16_t m_cursorY = 0;
};
