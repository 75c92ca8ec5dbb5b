#pragma once

// Small helpers for the page, container and macro tests: blocks with pins wired between them,
// byte access to saved files, a fixed clock and scoped preferences for new pages.

#include "model/diagram/block.h"
#include "model/files/container.h"
#include "model/files/page_source.h"
#include "platform/clock.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace pagefix {

// A block named Name at (X, Y), 6 x 4, with an input pin "E" on the left, an output pin "S" on
// the right, a parameter and a one-rectangle skin.
inline TZkBlock* AddBlock(TZkSrcContainer& container, const QString& name, int x, int y) {
    auto* block = container.AddNewChild<TZkBlock>();
    block->Name = name;
    block->Note = QStringLiteral("nota de ") + name;
    block->Bounds = {x, y, x + 6, y + 4};
    TZkConnection* in = block->AddPin();
    in->Bounds = {0, 2, 0, 2};
    in->Socket().Kind = TZkSocket::KindPin;
    in->Socket().Name = QStringLiteral("E");
    in->Socket().Side = TZkSocket::SideLeft;
    TZkConnection* out = block->AddPin();
    out->Bounds = {6, 2, 6, 2};
    out->Socket().Kind = TZkSocket::KindPin;
    out->Socket().Name = QStringLiteral("S");
    out->Socket().Direction = 1;
    out->Socket().Side = TZkSocket::SideRight;
    TZkParameter* parameter = block->AddParameter();
    parameter->Bounds = {1, 1, 5, 3};
    parameter->Socket().Value = QStringLiteral("10");
    block->AddSkin()->AddElement<TSkinRectangle>()->SetRect(0, 0, 6, 4);
    return block;
}

// Wires A and B both ways.
inline void Wire(TZkConnection* a, TZkConnection* b) {
    a->ConnectedTo.AddSocket(b);
    b->ConnectedTo.AddSocket(a);
}

inline TZkConnection* PinOf(const TZkBlock* block, int index) { return block->Pins.GetConnection(index); }

// The bytes SaveToStream writes (the save must succeed).
template <class Container>
QByteArray Saved(Container& container) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(container.SaveToStream(static_cast<QIODevice&>(buffer)));
    return data;
}

template <class Container>
bool LoadBytes(Container& container, QByteArray data) {
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return container.LoadFromStream(static_cast<QIODevice&>(buffer));
}

inline QByteArray FileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// A clock standing at one moment.
class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime at) : m_at(std::move(at)) {}
    QDateTime now() const override { return m_at; }
    std::uint32_t tickCount() const override { return 0; }

private:
    QDateTime m_at;
};

// Installs a clock for the life of the guard.
class ScopedClock {
public:
    explicit ScopedClock(QDateTime at) : m_clock(std::move(at)) { InstallClock(&m_clock); }
    ~ScopedClock() { InstallClock(nullptr); }

private:
    FixedClock m_clock;
};

// Hands new pages these defaults for the life of the guard.
class ScopedPageDefaults {
public:
    explicit ScopedPageDefaults(TZkPageDefaults defaults) {
        SetPageDefaultsProvider([defaults] { return defaults; });
    }
    ~ScopedPageDefaults() { SetPageDefaultsProvider({}); }
};

} // namespace pagefix
