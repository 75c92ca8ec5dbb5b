#pragma once

// A program pre-compiled from a page of standard-library blocks, compiled and sent by the
// compile window's session to the simulated controller over loopback TCP or a pty.

#include "compiler/precompiler.h"
#include "model/diagram/primitive.h"
#include "model/files/page_source.h"
#include "online/program_session.h"
#include "stdlib/block_table.h"
#include "stdlib/library_builder.h"
#include "tests/compiler/compile_fixture.h"
#include "tests/link/sim_fixture.h"
#include "tests/support/scripted_prompter.h"

#include <QTemporaryDir>

#include <algorithm>
#include <ostream>

// Pre-compiles a page holding up to `count` standard blocks of the model into `zlp`.
inline bool PreCompileStandardPage(TZkModel model, const QString& zlp, int count) {
    TZkPageSource page;
    int added = 0;
    for (const zkstd::StdBlock& b : zkstd::StandardBlocks()) {
        if (added == count) break;
        if (std::find(b.models.begin(), b.models.end(), model) == b.models.end()) continue;
        auto primitive = zkstd::BuildPrimitive(b, &page);
        bool needsOperand = false;
        for (int i = 0; i < primitive->Parameters.Count(); ++i) {
            const TZkSocket& s = primitive->Parameters.GetParameter(i)->Socket();
            needsOperand = needsOperand || (s.Value.isEmpty() && s.Kind == TZkSocket::KindVariable);
        }
        if (needsOperand) continue; // blocks whose operands the user must fill in are left out
        page.Children.Add(std::move(primitive));
        ++added;
    }
    TPreCompiler pc;
    pc.AddSource(&page, QStringLiteral("pagina.zkg"));
    pc.OutputFileName = zlp;
    pc.Execute();
    for (int i = 0; i < pc.ErrorCount(); ++i) ADD_FAILURE() << pc.GetError(i)->Text.toStdString();
    return added > 0 && pc.ErrorCount() == 0;
}

class SessionFixture : public SimLinkFixture {
protected:
    SessionFixture(Transport transport, int simModel) : SimLinkFixture(transport, simModel) {}

    void SetUp() override {
        SimLinkFixture::SetUp();
        ASSERT_TRUE(WaitOpen());
        zlp = dir.filePath(QStringLiteral("pagina.zlp"));
        QFile i2c(dir.filePath(QStringLiteral("i2c_desc.txt")));
        ASSERT_TRUE(i2c.open(QIODevice::WriteOnly));
        i2c.write(kTestI2cDesc);
        i2c.close();
        session = std::make_unique<TCplProgramSession>(&comm);
        session->DeviceFileName = i2c.fileName();
        session->OnCompilerMessage = [this](const QString& text, const TCplMessageRef&, int kind) {
            messages << QString::number(kind) + QLatin1Char(' ') + text;
        };
        session->OnGauge = [this](bool visible, int maximum, int position) {
            gaugeVisible = visible;
            if (visible && maximum > 0) gauge.emplace_back(maximum, position);
        };
    }

    // The bytes the controller's flash must hold: the image, word 14 carrying the code start.
    QByteArray ExpectedFlash() const {
        TCplAeeCompiler& c = *session->Compiler();
        QByteArray out;
        for (int i = 0; i < c.GetImageWordCount(); ++i) {
            const std::uint16_t w = i == 14 ? c.GetCodeStartAddress() : c.GetImageWord(i);
            out.append(char(w & 0xFF));
            out.append(char(w >> 8));
        }
        return out;
    }

    QTemporaryDir dir;
    QString zlp;
    ScopedPrompter prompter;
    std::unique_ptr<TCplProgramSession> session;
    QStringList messages;
    bool gaugeVisible = false;
    std::vector<std::pair<int, int>> gauge;
};
