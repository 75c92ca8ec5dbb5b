/*
 * Compiles the program file named by SetFileName into the store's image for the chosen device
 * model. It uses hardware settings loaded from a companion file and writes those settings back
 * after a successful compilation. Any failure, exception or model change discards the image. The
 * enumerators report node names, variables and RAM tables from whatever the store holds after the
 * last compilation, to callbacks that may be empty.
 */
#include "compiler/cpl_compiler.h"

#include "compiler/logging.h"
#include "model/base/message_boxes.h"
#include "platform/program_folder.h"

#include <QDir>

#include <exception>

// The store starts with the companion file's current settings.
TCplAeeCompiler::TCplAeeCompiler() { m_store.Hw = m_zlq.Config(); }

void TCplAeeCompiler::SetFileName(const QString& name) {
    m_fileName = name;
    m_zlq.SetFileName(name);
}

void TCplAeeCompiler::SetDeviceModel(TZkModel model) {
    // Changing the model drops an image compiled for another model; setting the same model keeps
    // it.
    if (model != m_model) m_store.DiscardImage();
    m_model = model;
}

bool TCplAeeCompiler::Compile() {
    // A failed compilation leaves no image behind that could be sent.
    m_store.DiscardImage();
    try {
        bool missing = false;
        // A load failure returns false with no message. A missing file only informs the user, and
        // defaults are used.
        if (!m_zlq.LoadFromFile(false, missing)) return false;
        if (missing)
            ShowInfo(
                QStringLiteral("O arquivo de configurações de hardware não existe, ou não foi encontrado.\r\nSerão "
                               "utilizadas as configurações padrão."));
        m_store.Model = m_model;
        m_store.Hw = m_zlq.Config();
        m_store.FileName = m_fileName;
        m_store.DeviceFileName =
            m_deviceFile.isEmpty() ? QDir(ProgramFolder()).filePath(QStringLiteral("i2c_desc.txt")) : m_deviceFile;
        const bool ok = m_store.AeeCompileZlp() && !m_store.Failed();
        if (!ok) {
            m_store.DiscardImage();
            return false;
        }
        // Settings as the compilation left them are written back, and the save result becomes the
        // result.
        m_zlq.Config() = m_store.Hw;
        return m_zlq.SaveToFile();
    } catch (const std::exception& e) {
        qCWarning(lcCompiler) << "compilation ended by an exception:" << e.what();
        m_store.DiscardImage();
        return false;
    }
}

// Addresses are 2 x index. Only the four numeric types are listed. Names starting with '~' are
// skipped, and '%' names are shown as "(interna)" only when m_showInternal is set.
void TCplAeeCompiler::EnumNodes(const TZkEnumNodeEvent& event) const {
    if (!event) return;
    const auto& names = m_store.NodeNames();
    for (int i = kAeeFirstNodeName; i < int(names.size()); ++i) {
        const TAeeNodeName& n = names[std::size_t(i)];
        const TZkDataType type = AeeTypeFromName(n.TypeName);
        if (type != dtInteger && type != dtWord && type != dtLongInt && type != dtReal) continue;
        const QString name = n.Name.trimmed();
        if (name.isEmpty() || name.startsWith(u'~')) continue;
        if (name.startsWith(u'%')) {
            if (m_showInternal) event(QStringLiteral("(interna)"), 2 * i, type);
            continue;
        }
        event(name, 2 * i, type);
    }
}

void TCplAeeCompiler::EnumVariables(const TZkEnumVariableEvent& event) const {
    if (!event) return;
    const auto& vars = m_store.Variables();
    // The loop stops at the list's end or at kAeeMaxVariables, whichever comes first.
    for (int i = kAeeFirstVariable; i < int(vars.size()) && i < kAeeMaxVariables; ++i) {
        const QString& name = vars[std::size_t(i)];
        if (name.isEmpty() || name.startsWith(u'~')) continue;
        event(name, i);
    }
}

void TCplAeeCompiler::EnumRamTables(const TZkEnumRamTableEvent& event) const {
    if (!event) return;
    for (const TAeeRamTable& t : m_store.RamTables()) event(t.Name, t.Address, t.Rows, t.ItemType);
}
