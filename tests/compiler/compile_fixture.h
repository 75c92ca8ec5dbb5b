/*
 * Builds the blocks section of an intermediate text one line per call, enciphers it into the
 * fixture's file and compiles it, keeping every message the compiler reports. A test fills a
 * ZlpText and passes it to Compile, which writes the full text through WriteZlp, sets the device
 * model and runs the compiler. Errors, Texts, Code and Word then read back what that run produced.
 * SetUp must run first: it writes the device file into the temporary directory and wires the
 * compiler's file names and message callback.
 */
#pragma once

// Intermediate texts written line by line for the compiler tests, enciphered as the pre-compiler
// writes them, and a compiler that records every message.

#include "compiler/cpl_compiler.h"
#include "compiler/zk_cipher.h"
#include "compiler/zlp_writer.h"
#include "tests/support/scripted_prompter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The blocks part of a text; Text() adds the header the pre-compiler writes.
class ZlpText {
public:
    // The block number is incremented before it is formatted, so the first Op of a text carries
    // 00000001 as eight hex digits and the second 00000002. The compiler reports that number back
    // as a message's block id.
    ZlpText& Op(int code, const QString& name = QStringLiteral("Bloco")) {
        m_lines << QStringLiteral("OP \t%1 \tSIM-SR:0000002A \t SIM-BK:%2 \t;%3")
                       .arg(code)
                       .arg(++m_id, 8, 16, QLatin1Char('0'))
                       .arg(name);
        return *this;
    }
    // Fields are joined by space-tab. The default empty value leaves the operand absent, which
    // several tests use to reach fallbacks and errors.
    ZlpText& Par(const QString& name, const QString& type, int node, const QString& value = {}) {
        m_lines << QStringLiteral("PAR \t") + ZlpPad(name, 15) + QStringLiteral(" \t") + ZlpPad(type, 10) +
                       QStringLiteral(" \t") + ZlpNodeField(node) + QStringLiteral(" \t") + value;
        return *this;
    }
    // Same columns as Par, with the type defaulting to Lógico and the value field always empty
    // after its separator.
    ZlpText& Con(const QString& name, int node, const QString& type = QStringLiteral("Lógico")) {
        m_lines << QStringLiteral("CON \t") + ZlpPad(name, 15) + QStringLiteral(" \t") + ZlpPad(type, 10) +
                       QStringLiteral(" \t") + ZlpNodeField(node) + QStringLiteral(" \t");
        return *this;
    }
    ZlpText& Esp(int type, const QString& text) {
        m_lines << QStringLiteral("ESP \t%1 \t").arg(type) + text;
        return *this;
    }
    ZlpText& Line(const QString& line) {
        m_lines << line;
        return *this;
    }
    // The empty line closes the current block; without it the block runs into the next OP line.
    ZlpText& End() {
        m_lines << QString();
        return *this;
    }
    // The header is rebuilt on every call and m_lines is left unchanged, so one ZlpText can be
    // compiled more than once.
    QStringList Text() const {
        QStringList all{QStringLiteral(";QUORIN"),
                        QStringLiteral(";"),
                        QStringLiteral(";Controlador Programável Zlk"),
                        QStringLiteral(";"),
                        QStringLiteral(";Pré-compilação"),
                        QStringLiteral(";01/março/2024 - 10:00:00"),
                        QString(),
                        QStringLiteral(";------------------------------------"),
                        QStringLiteral(";FONTE(S)"),
                        QStringLiteral(";"),
                        QStringLiteral(";teste.zkg"),
                        QString(),
                        QStringLiteral(";------------------------------------"),
                        QStringLiteral(";BLOCOS"),
                        QString()};
        return all + m_lines;
    }

private:
    QStringList m_lines;
    int m_id = 0;
};

// Any failed step returns false at once, without removing what was already written.
inline bool WriteZlp(const QString& fileName, const QStringList& lines) {
    if (lines.isEmpty()) { // an unmodified cipher file writes nothing
        QFile empty(fileName);
        return empty.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    std::unique_ptr<TZkCipher> cipher;
    if (!ZkCipherCreate(cipher, fileName)) return false;
    for (const QString& line : lines)
        if (!ZkCipherWriteLn(cipher.get(), line)) return false;
    return cipher->Save();
}

// The device file the tests install beside the program.
inline const char* const kTestI2cDesc =
    "; dispositivos de teste\r\n"
    "SENSOR_TEMP\r\n"
    "I 3 A C W R K F\r\n";

struct CompileFixture : ::testing::Test {
    struct Message {
        QString text;
        int severity;
        std::uint32_t blockId;
    };

    QTemporaryDir dir;
    ScopedPrompter prompter;
    TCplAeeCompiler compiler;
    std::vector<Message> messages;
    QString zlp;

    // An ASSERT failure here ends SetUp, and gtest then skips the test body.
    void SetUp() override {
        zlp = dir.filePath(QStringLiteral("teste.zlp"));
        QFile i2c(dir.filePath(QStringLiteral("i2c_desc.txt")));
        ASSERT_TRUE(i2c.open(QIODevice::WriteOnly));
        i2c.write(kTestI2cDesc);
        i2c.close();
        compiler.SetDeviceFileName(i2c.fileName());
        // Only the text, block id and severity are kept; the two middle arguments are dropped.
        compiler.SetOnMessage([this](const QString& text, std::uint32_t blockId, std::uint32_t, int, int severity) {
            messages.push_back({text, severity, blockId});
        });
        compiler.SetFileName(zlp);
    }

    // Messages are cleared first so Errors reflects this run alone. A failed write is only an
    // EXPECT, so the compile still runs on whatever the file holds.
    bool Compile(const ZlpText& text, TZkModel model = mdl200) {
        messages.clear();
        EXPECT_TRUE(WriteZlp(zlp, text.Text()));
        compiler.SetDeviceModel(model);
        return compiler.Compile();
    }

    QStringList Texts(int severity) const {
        QStringList out;
        for (const Message& m : messages)
            if (m.severity == severity) out << m.text;
        return out;
    }
    // Severity 3 marks errors; tests read severity 2 through Texts for a notice that does not fail
    // the compile.
    QStringList Errors() const { return Texts(3); }

    // The code words of block i (in text order).
    std::vector<std::uint16_t> Code(int i) const { return compiler.Store().Blocks()[std::size_t(i)].Code; }
    // The index counts words of the whole image, not of one block.
    std::uint16_t Word(int i) const { return compiler.GetImageWord(i); }
};

// Readable failures: QStrings print as their text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
