#pragma once

// The compiler as the rest of the program sees it: the compile window sets the file name, the
// model and the message event and calls Compile; the download takes the image through
// ICompiledImage; layouts, the RAM-table window and calibration use the enumerators.

#include "compiler/program_compiler.h"
#include "compiler/zlq_file.h"

#include <QString>

#include <cstdint>
#include <functional>

// What a program download needs of a compiled program. (The link keeps its own interface of
// the same shape, since it may not see the compiler; the compile window joins the two.)
class ICompiledImage {
public:
    virtual ~ICompiledImage() = default;
    // 0 when nothing is compiled.
    virtual int GetImageWordCount() const = 0;
    // Word i; 0 outside the image buffer.
    virtual std::uint16_t GetImageWord(int i) const = 0;
    // Zeroes the words from the count up to and including the next multiple of 8 above it.
    virtual void PadImage() = 0;
    virtual std::uint16_t GetCodeStartAddress() const = 0;
    virtual std::uint16_t GetProgramCRC() const = 0;
    virtual void GetHwConfig(TZkHardwareConfig& config) const = 0;
};

// Node-name table entry: a typed data word (the windows list these as variables).
using TZkEnumNodeEvent = std::function<void(const QString& name, int address, TZkDataType type)>;
// Variable-table entry: a named bit of the node image (the windows list these as nodes).
using TZkEnumVariableEvent = std::function<void(const QString& name, int index)>;
using TZkEnumRamTableEvent = std::function<void(const QString& name, int address, int rows, char itemType)>;

class TCplAeeCompiler final : public ICompiledImage {
public:
    TCplAeeCompiler();

    void SetOnMessage(TZkCompilerMessageEvent event) { m_store.OnMessage = std::move(event); }
    // The intermediate file; the hardware file is the same name with ".zlq".
    void SetFileName(const QString& name);
    const QString& FileName() const { return m_fileName; }
    // A new model discards the compiled image.
    void SetDeviceModel(TZkModel model);
    TZkModel DeviceModel() const { return m_model; }
    // The device descriptions (default: "i2c_desc.txt" in the program folder).
    void SetDeviceFileName(const QString& name) { m_deviceFile = name; }
    // Whether EnumNodes reports the "%" internal names (as "(interna)"); the user configuration
    // decides.
    void SetShowInternalNames(bool show) { m_showInternal = show; }

    // Loads the hardware file (defaults with an information box when it is missing), reads and
    // compiles the intermediate text, and on success saves the hardware file with what the
    // compiler set in it (module slots, bit 0x1000 of the serial format).
    bool Compile();

    void GetHwConfig(TZkHardwareConfig& config) const override { config = m_store.Hw; }
    void SetHwConfig(const TZkHardwareConfig& config) { m_store.Hw = config; }
    void SetHwConfigBit12() { m_store.Hw.SerialFormat = std::uint16_t(m_store.Hw.SerialFormat | 0x1000); }

    int GetImageWordCount() const override { return m_store.ImageWordCount(); }
    std::uint16_t GetImageWord(int i) const override { return m_store.ImageWord(i); }
    void PadImage() override { m_store.PadImage(); }
    std::uint16_t GetCodeStartAddress() const override { return m_store.CodeStartAddress(); }
    std::uint16_t GetProgramCRC() const override { return m_store.ProgramCrc(); }
    void GetStatistics(TZkCompileStats& stats) const { stats = m_store.Stats(); }

    // Named after the compiler's own tables; the windows call them the other way round:
    // EnumNodes yields the typed data words of the node-name table (listed as variables),
    // EnumVariables yields the named bits of the variable table (listed as nodes).
    void EnumNodes(const TZkEnumNodeEvent& event) const;
    void EnumVariables(const TZkEnumVariableEvent& event) const;
    void EnumRamTables(const TZkEnumRamTableEvent& event) const;

    const TAeeIsolatedCompiler& Store() const { return m_store; }
    const TZLQFile& HardwareFile() const { return m_zlq; }

private:
    TZLQFile m_zlq;
    QString m_fileName;
    QString m_deviceFile;
    TZkModel m_model = mdl200;
    bool m_showInternal = false;
    TAeeIsolatedCompiler m_store;
};
