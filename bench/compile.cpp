// Compiling a program that fills the block store: 4,501 blocks (contacts, coils, inputs,
// timers, arithmetic and compare blocks) read from the enciphered intermediate text, laid out
// and generated into a Zlk300 image, with the hardware file loaded and saved. Reports the CPU
// time (ms) against its 50 ms target (vs_target), and the wall time beside it.
//
// One Compile under callgrind: 495 M instructions before reading the text once, taking plain
// token runs whole and converting Latin-1 lines in one call; 398 M after (reading the lines
// 240 M -> 142 M, of which tokenizing 126 M -> 66 M). 230 M of what is left is deciphering the
// 0.99 MB text: one Blowfish block per byte, already run as bulk ECB over registers known
// beforehand, the floor of this cipher. Medians of 5, CPU time, one run on the shared host at a
// load of 20 to 29, before and after alternating: before 109 and 105 ms, after 64 and 83 ms.
//
// Then: deciphering through libgcrypt's CFB decipher, which runs several blocks at a time
// (230 M -> 205 M instructions, about 2.5 times faster), tokens written over the strings of
// the line before, identities read in place: 398 M -> 350 M instructions. Medians of 5, CPU
// time, one run at a load of 34 to 42, old and new alternating: before 104 and 67 ms, after
// 52 and 35 ms (vs_target 1.04 and 0.70).
//
// Then: the RAM-table pass passes over operation lines whose plain opcode opens no table
// instead of tokenizing them (they are tokenized again when the blocks are read): 346 M ->
// 331 M instructions, 141 M -> 126 M of them besides deciphering. Medians of 5, CPU time, old
// and new alternating, two sittings of three at a load of 12 to 14: before 44.0 / 47.9 / 50.6
// and 37.0 / 45.8 / 40.2 ms, after 43.6 / 37.4 / 46.0 and 36.7 / 48.6 / 31.2 ms (about 45 ->
// 40 ms; at that load the host's noise is as large as the gain).

#include "bench/figures.h"
#include "compiler/cpl_compiler.h"
#include "compiler/zk_cipher.h"
#include "compiler/zlp_writer.h"
#include "model/base/prompter.h"
#include "platform/memory_tuning.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>

namespace {

constexpr int kBlocks = 4501;

QString Par(const QString& name, const QString& type, int node, const QString& value) {
    return QStringLiteral("PAR \t") + ZlpPad(name, 15) + QStringLiteral(" \t") + ZlpPad(type, 10) + QStringLiteral(" \t") +
           ZlpNodeField(node) + QStringLiteral(" \t") + value;
}

QString Con(const QString& name, int node) {
    return QStringLiteral("CON \t") + ZlpPad(name, 15) + QStringLiteral(" \t") + ZlpPad(QStringLiteral("Lógico"), 10) +
           QStringLiteral(" \t") + ZlpNodeField(node) + QStringLiteral(" \t");
}

// Logic nodes 0..1499, word nodes from 100000 on (300 variables).
QStringList ProgramText() {
    QStringList l{QStringLiteral(";QUORIN"), QStringLiteral(";"), QStringLiteral(";BLOCOS"), QString()};
    for (int i = 0; i < kBlocks; ++i) {
        const int a = i % 1500, b = (i + 7) % 1500;
        const QString var = QStringLiteral("V_%1").arg(i % 300);
        const int word = 100000 + i % 300;
        const QString op = QStringLiteral("OP \t%1 \tSIM-SR:00000001 \t SIM-BK:%2 \t;B%3");
        switch (i % 10) {
        case 0:
        case 1:
        case 2:
        case 3:
            l << op.arg(2).arg(i + 1, 8, 16, QLatin1Char('0')).arg(i) << Con(QStringLiteral("E"), a)
              << Con(QStringLiteral("C"), b) << Con(QStringLiteral("S"), (a + 1) % 1500);
            break;
        case 4:
        case 5:
            l << op.arg(4).arg(i + 1, 8, 16, QLatin1Char('0')).arg(i) << Con(QStringLiteral("E"), a)
              << Con(QStringLiteral("S"), b);
            break;
        case 6:
            l << op.arg(128).arg(i + 1, 8, 16, QLatin1Char('0')).arg(i)
              << Par(QStringLiteral("Módulo"), QStringLiteral("Word"), 200000 + i, QString::number(i % 4 + 1))
              << Par(QStringLiteral("Entrada"), QStringLiteral("Word"), 300000 + i, QString::number(i % 8 + 1))
              << Con(QStringLiteral("S"), a);
            break;
        case 7:
            l << op.arg(6).arg(i + 1, 8, 16, QLatin1Char('0')).arg(i) << QStringLiteral("ESP \t6 \tx 100 ms")
              << Par(QStringLiteral("Tempo"), QStringLiteral("Word"), 400000 + i, QString::number(i % 50 + 1))
              << Par(QStringLiteral("Var.Auxiliar"), QStringLiteral("Word"), word, var) << Con(QStringLiteral("E"), a)
              << Con(QStringLiteral("S"), b);
            break;
        case 8:
            l << op.arg(14 + 256 * (i % 4)).arg(i + 1, 8, 16, QLatin1Char('0')).arg(i) << QStringLiteral("ESP \t3 \t1")
              << Par(QStringLiteral("Operando1"), QStringLiteral("Inteiro"), word, var)
              << Par(QStringLiteral("Operando2"), QStringLiteral("Inteiro"), 500000 + i, QString::number(i % 100))
              << Par(QStringLiteral("Resultado"), QStringLiteral("Inteiro"), word, var) << Con(QStringLiteral("E"), a)
              << Con(QStringLiteral("S"), b);
            break;
        default:
            l << op.arg(16 + 256 * (i % 6)).arg(i + 1, 8, 16, QLatin1Char('0')).arg(i) << QStringLiteral("ESP \t3 \t1")
              << Par(QStringLiteral("Operando1"), QStringLiteral("Inteiro"), word, var)
              << Par(QStringLiteral("Operando2"), QStringLiteral("Inteiro"), 600000 + i, QString::number(i % 1000))
              << Par(QStringLiteral("Faixa"), QStringLiteral("Inteiro"), 700000 + i, QStringLiteral("0"))
              << Con(QStringLiteral("E"), a) << Con(QStringLiteral("S"), b);
            break;
        }
        l << QString();
    }
    return l;
}

class QuietPrompter final : public Prompter {
public:
    int showBox(const BoxRequest& box) override { return box.defaultButton(); }
    QString openFileName(const FileRequest&) override { return {}; }
    QStringList openFileNames(const FileRequest&) override { return {}; }
    QString saveFileName(const FileRequest&) override { return {}; }
    QString folderName(const QString&, const QString&) override { return {}; }
};

void BM_CompileFullBlockStore(benchmark::State& state) {
    InstallPrompter(std::make_unique<QuietPrompter>());
    QTemporaryDir dir;
    const QString zlp = dir.filePath(QStringLiteral("cheio.zlp"));
    {
        std::unique_ptr<TZkCipher> cipher;
        ZkCipherCreate(cipher, zlp);
        for (const QString& line : ProgramText()) ZkCipherWriteLn(cipher.get(), line);
        if (!cipher->Save()) state.SkipWithError("cannot write the text");
    }
    {
        QFile i2c(dir.filePath(QStringLiteral("i2c_desc.txt")));
        if (i2c.open(QIODevice::WriteOnly)) i2c.write("SENSOR_TEMP\r\nI 3 A C W R K F\r\n");
    }
    TCplAeeCompiler compiler;
    compiler.SetDeviceFileName(dir.filePath(QStringLiteral("i2c_desc.txt")));
    compiler.SetFileName(zlp);
    compiler.SetDeviceModel(mdl300);
    QString firstError;
    compiler.SetOnMessage([&](const QString& text, std::uint32_t, std::uint32_t, int, int severity) {
        if (severity == 3 && firstError.isEmpty()) firstError = text;
    });
    // This thread's CPU time (the host is shared); the wall time beside it.
    auto cpuMs = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    double total = 0, wall = 0;
    for (auto _ : state) {
        const auto w0 = std::chrono::steady_clock::now();
        const double t0 = cpuMs();
        const bool ok = compiler.Compile();
        const double t1 = cpuMs();
        const auto w1 = std::chrono::steady_clock::now();
        if (!ok) {
            state.SkipWithError(("compilation failed: " + firstError.toStdString()).c_str());
            break;
        }
        benchmark::DoNotOptimize(compiler.GetProgramCRC());
        total += t1 - t0;
        wall += std::chrono::duration<double, std::milli>(w1 - w0).count();
        state.SetIterationTime((t1 - t0) / 1e3);
    }
    // Target: under 50 ms (vs_target below 1).
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["ms"] = total / n;
    state.counters["vs_target"] = total / n / 50.0;
    state.counters["wall_ms"] = wall / n;
    TZkCompileStats stats;
    compiler.GetStatistics(stats);
    state.counters["blocks"] = stats.Blocks;
    state.counters["words"] = compiler.GetImageWordCount();
    state.counters["text_bytes"] = double(QFileInfo(zlp).size());
    InstallPrompter(nullptr);
}
BENCHMARK(BM_CompileFullBlockStore)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    KeepFreedMemoryForReuse();
    return bench::RunBenchmarks(argc, argv);
}
