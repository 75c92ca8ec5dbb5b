#pragma once

// A page holding every standard block a model's libraries offer, with one shared variable per
// type in the operands the user fills in, pre-compiled into the fixture's text.

#include "compiler/precompiler.h"
#include "model/diagram/primitive.h"
#include "model/files/page_source.h"
#include "stdlib/block_table.h"
#include "stdlib/library_builder.h"
#include "tests/compiler/compile_fixture.h"

#include <algorithm>

struct AllBlocksFixture : CompileFixture {
    // Values for the operands the user fills in: one shared variable per type.
    static QString VariableFor(TZkDataType type) {
        switch (type) {
        case dtInteger: return QStringLiteral("VI");
        case dtWord: return QStringLiteral("VW");
        case dtLongInt: return QStringLiteral("VL");
        case dtReal: return QStringLiteral("VR");
        case dtString: return QStringLiteral("VS");
        default: return {};
        }
    }

    // A page with every standard block the model's libraries offer, pre-compiled.
    bool PreCompileAll(TZkModel model, TZkPageSource& page, int& blocks) {
        blocks = 0;
        for (const zkstd::StdBlock& b : zkstd::StandardBlocks()) {
            if (std::find(b.models.begin(), b.models.end(), model) == b.models.end()) continue;
            auto primitive = zkstd::BuildPrimitive(b, &page);
            for (int i = 0; i < primitive->Parameters.Count(); ++i) {
                TZkSocket& s = primitive->Parameters.GetParameter(i)->Socket();
                if (s.Value.isEmpty() && s.Kind == TZkSocket::KindVariable) s.Value = VariableFor(s.DataType);
            }
            page.Children.Add(std::move(primitive));
            ++blocks;
        }
        TPreCompiler pc;
        pc.AddSource(&page, QStringLiteral("tudo.zkg"));
        pc.OutputFileName = zlp;
        pc.Execute();
        for (int i = 0; i < pc.ErrorCount(); ++i) ADD_FAILURE() << pc.GetError(i)->Text.toStdString();
        return pc.ErrorCount() == 0;
    }
};
