#pragma once

// Pages built in code for the pre-compiler tests: a fixed clock, ids from a fixed start, a
// temporary folder for the output, and macros tied to their pages as a macro build ties them.

#include "compiler/precompiler.h"
#include "compiler/zk_cipher.h"
#include "model/files/macro.h"
#include "model/files/page_source.h"
#include "tests/model/page_fixtures.h"
#include "tests/support/page_builder.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// An external pin of Macro for Connector, made by hand for a macro built in place (nested),, and the inner pin that ties it
// to everything wired to the connector inside (call it once the inside is wired).
inline TZkConnection* ExposeConnector(TZkMacro* macro, TZkMacConnector* connector, TZkDirection direction,
                                      TZkDataType type = dtLogic) {
    TZkConnection* external = macro->AddPin();
    external->Socket().Name = connector->Name;
    external->Socket().Direction = direction;
    external->Socket().DataType = type;
    auto* inner = AddNew<TZkConnection>(macro->InnerPins, macro);
    inner->ConnectedTo.AddSocket(external);
    for (int i = 0; i < connector->Pins.Count(); ++i) {
        const TZkConnection* pin = connector->Pins.GetConnection(i);
        for (int k = 0; k < pin->ConnectedTo.Count(); ++k) inner->ConnectedTo.AddSocket(pin->ConnectedTo.GetItem(k));
    }
    return external;
}

// A copy of the macro built from MacroPage, placed on Page as the palette places one.
inline TZkMacro* PlaceMacro(TZkPageSource& page, TZkPageSource& macroPage) {
    TZkMacroFile file;
    if (!file.BuildFromPage(&macroPage)) return nullptr;
    return dynamic_cast<TZkMacro*>(page.CloneInto(file.GetMacro(), &page));
}

// The child of Container named Name (macros answer no FindBlock).
inline TZkBlock* ChildNamed(const TZkSrcContainer* container, const QString& name) {
    for (int i = 0; i < container->Count(); ++i)
        if (auto* block = dynamic_cast<TZkBlock*>(container->GetChild(i)); block && block->Name == name) return block;
    return nullptr;
}

inline TZkMacro* AddMacro(PageBuilder& parent, const QString& name) {
    TZkMacro* macro = parent.Add<TZkMacro>();
    macro->Name = name;
    macro->Bounds = {0, 0, 8, 10};
    return macro;
}

struct PreCompileFixture : ::testing::Test {
    QTemporaryDir dir;
    pagefix::ScopedClock clock{QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))};
    TPreCompiler pc;

    void SetUp() override {
        pc.SetLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
        pc.OutputFileName = dir.filePath(QStringLiteral("programa.zlp"));
    }

    // The written text, deciphered; empty when there is no file.
    QByteArray Plain(const QString& fileName = {}) const {
        QFile file(fileName.isEmpty() ? pc.OutputFileName : fileName);
        if (!file.open(QIODevice::ReadOnly)) return {};
        QByteArray data = file.readAll();
        EXPECT_TRUE(ZkDecipherBuffer(data));
        return data;
    }
    QStringList Errors() const {
        QStringList texts;
        for (int i = 0; i < pc.ErrorCount(); ++i) texts << pc.GetError(i)->Text;
        return texts;
    }
};

inline std::int32_t NodeOf(const TZkSocketControl* socket) { return socket->Socket().NodeIndex; }
