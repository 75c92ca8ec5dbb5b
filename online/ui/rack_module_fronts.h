#pragma once

// Module fronts of the drawn rack: the CPU (models 1 and 2) and the 8-input 8-output expansion,
// each a 73-pixel strip of drawn elements (lamps, caption, memory-card slot) that reports clicks
// on its elements as (kind, index, action). The HMI front lives in cpl_zlk_ihm.h.

#include "model/base/data_types.h"
#include "online/drawn_elements.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

// The classes of front the rack can make.
enum class TCplFrontClass { Cpu200, Cpu201, Exp200, ExpIHM };

// The CPU front of a controller model; another model raises EZkError.
TCplFrontClass CpuFrontClass(TZkModel model);

// The front pictures, drawn by this program once and kept: "CPLZLKFRONT_200LOGO",
// "CPLZLKFRONT_210LOGO", "CPLZLKFRONT_200COMPS", "CPLZLKFRONT_QUORIN", "CPLZLKFRONT_201COMPS",
// "CPLZLKFRONT_IHMCOMPS", and the two-state scroll glyphs "CPLZLKRACK_SCRBTNLEFT",
// "CPLZLKRACK_SCRBTNRIGHT", "CPLZLKRACK_SCRPGBTNLEFT", "CPLZLKRACK_SCRPGBTNRIGHT" (normal image on
// the left half, disabled on the right). An unknown name gives a null pixmap.
QPixmap CplZlkFrontBitmap(const QString& name);

// Kinds and actions that fronts report.
enum : int {
    fkInput = 0,
    fkOutput = 1,
    fkActive = 2,
    fkCaption = 5,
    fkCard = 6,
    fkDisplay = 7,
    fkVariable = 8,
    fkIHMLed = 9,
};
enum : int { faClick = 0, faContextMenu = 1, faDblClick = 2 };

// The caption strip of a front.
class TCplCaptionID : public TCustomCplZlkInside {
public:
    void Draw(QPainter& painter) const override;
    QString Text;
    bool Bold = false;
};

// The memory-card slot of a CPU front.
class TCplMMCCard : public TCustomCplZlkInside {
public:
    void Draw(QPainter& painter) const override;
    static QString SizeText(std::uint8_t code);
    static int FontSize(std::uint8_t code);
    bool Present = false;
    std::uint8_t SizeCode = 0;
};

// The HMI display: 128 x 64 dots kept as a 256 x 128 one-bit bitmap (each dot 2 x 2), drawn
// inside a 1-pixel grey frame.
class TCplIHMDisplay : public TCustomCplZlkInside {
public:
    static constexpr int kImageSize = 1024;
    TCplIHMDisplay();
    void Draw(QPainter& painter) const override;
    // The controller's display memory: 8 pages of 128 column bytes, bit 0 the top row of a page.
    // Shorter images are padded with zeros, longer ones cut. True when the dots changed.
    bool SetImage(const std::uint8_t* bytes, int count);
    // The dot at column 0..127, row 0..63 is lit.
    bool Dot(int column, int row) const;
    const QImage& Bitmap() const { return m_bitmap; }

private:
    QImage m_bitmap;
    std::array<std::uint8_t, kImageSize> m_image{};
};

class TCustomCplZlkFront : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 73;
    static constexpr int kHeight = 330;
    static const QColor kColor;

    TCustomCplZlkFront(int moduleNumber, QWidget* parent);

    int ModuleNumber() const { return m_moduleNumber; }
    void SetCaption(const QString& text);
    const TCplCaptionID& CaptionBox() const { return m_caption; }
    int ElementCount() const { return int(m_elements.size()); }
    TCustomCplZlkInside* Element(int index) const;
    // The element the last mouse press hit (nullptr: none).
    const TCustomCplZlkInside* HitElement() const { return m_hit; }
    // The rectangle of an input (kind 0) or output (kind 1) lamp 1..8.
    virtual bool GetIORect(int kind, int index, QRect& rect) const;
    // An element changed: repaints its rectangle alone.
    void UpdateElement(const TCustomCplZlkInside& element) { update(element.Rect()); }

signals:
    void OnElementClick(TCustomCplZlkFront* sender, const TCustomCplZlkInside* element);
    void OnElementContextPopup(TCustomCplZlkFront* sender, const TCustomCplZlkInside* element);
    void OnElementDblClick(TCustomCplZlkFront* sender, const TCustomCplZlkInside* element);
    void OnElementAction(TCustomCplZlkFront* sender, int moduleNumber, int kind, int index, int action, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // What is drawn after the elements and the caption; `area` is the part being repainted.
    virtual void PaintExtras(QPainter&, const QRect& /*area*/) {}
    virtual void HitTestElements();
    // Reports the hit element with the action (0 click, 1 context menu, 2 double click).
    virtual void ReportElement(int action);
    virtual void PlaceCaption();
    void Report(int kind, int index, int action, int x, int y);

    template <class T>
    T* Add(std::unique_ptr<T> element) {
        T* raw = element.get();
        m_elements.push_back(std::move(element));
        return raw;
    }
    int IndexOf(const TCustomCplZlkInside* element) const;

    TCplCaptionID m_caption;
    int m_mouseX = 0;
    int m_mouseY = 0;
    Qt::KeyboardModifiers m_shift;
    const TCustomCplZlkInside* m_hit = nullptr;

private:
    void Press(QMouseEvent* event);
    int m_moduleNumber;
    std::vector<std::unique_ptr<TCustomCplZlkInside>> m_elements;
    bool m_afterDouble = false;
};

class TClpZlkFront200Cpu : public TCustomCplZlkFront {
    Q_OBJECT
public:
    explicit TClpZlkFront200Cpu(QWidget* parent);

    void SetErrorLed(bool on);
    virtual void SetExecLed(bool on);
    virtual void SetPowerLed(bool on);
    void SetCardPresent(bool present);
    bool CardPresent() const { return m_card.Present; }
    void SetCardSize(std::uint8_t code) { m_card.SizeCode = code; }
    const TCplMMCCard& Card() const { return m_card; }
    void SetNetAddress(std::uint16_t address);
    std::uint16_t NetAddress() const { return m_netAddress; }
    bool HidePicture = false;

    TCplLed* LedErro() const { return m_erro; }
    TCplLed* LedEnerg() const { return m_energ; }
    TCplLed* LedExec() const { return m_exec; }

protected:
    void PaintExtras(QPainter& painter, const QRect& area) override;
    void HitTestElements() override;
    void ReportElement(int action) override;
    // The card with its shadow.
    QRect CardArea() const { return m_card.Rect().adjusted(0, 0, 1, 1); }
    // The picture above the card (model 2 adds its own over it).
    void PaintPicture(QPainter& painter, const char* name);
    static bool SetLamp(TCplLed* led, std::uint8_t state);

    TCplMMCCard m_card;
    std::uint16_t m_netAddress = 0;
    TCplLed* m_erro;
    TCplLed* m_energ;
    TCplLed* m_exec;
};

class TClpZlkFront201Cpu : public TClpZlkFront200Cpu {
    Q_OBJECT
public:
    explicit TClpZlkFront201Cpu(QWidget* parent) : TClpZlkFront200Cpu(parent) {}
    void SetPowerLed(bool on) override;

protected:
    void PaintExtras(QPainter& painter, const QRect& area) override;
};

class TClpZlkFront200Exp : public TCustomCplZlkFront {
    Q_OBJECT
public:
    TClpZlkFront200Exp(int moduleNumber, QWidget* parent);

    void SetInputs(std::uint8_t bits);
    void SetOutputs(std::uint8_t bits);
    void SetInputsForced(std::uint8_t bits);
    void SetOutputsForced(std::uint8_t bits);
    // Sets the "ATIVO" lamp without repainting it; true when it changed.
    bool SetActive(bool on);
    bool GetIORect(int kind, int index, QRect& rect) const override;

    TCplLed* Led(int listIndex) const { return static_cast<TCplLed*>(Element(listIndex)); }

protected:
    void PaintExtras(QPainter& painter, const QRect& area) override;
    void ReportElement(int action) override;

private:
    void SetGroup(int first, std::uint8_t bits, bool forced);
};
