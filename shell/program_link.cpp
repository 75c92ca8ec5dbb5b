#include "shell/program_link.h"

#include "link/link_settings.h"

ProgramLink::ProgramLink(const QString& rememberedPassword)
    : m_comm(std::make_unique<TZkNetCommVexa>(nullptr, rememberedPassword)) {}

ProgramLink::~ProgramLink() {
    // The link closes before it goes; a transfer under way is not waited for.
    m_comm->SetActive(false);
}

void ProgramLink::setSettings(const QByteArray& settings) {
    // A short record covers only its first bytes; the rest keeps the defaults.
    QByteArray record = TZkLinkSettings::Defaults().ToBytes();
    const QByteArray given = settings.left(record.size());
    record.replace(0, given.size(), given);
    m_comm->SetSettings(TZkLinkSettings::FromBytes(record));
}

void ProgramLink::setDriveKind(int kind) { m_comm->SetDriveKind(TZkDriveKind(kind)); }

void ProgramLink::setModel(TZkModel model) { m_comm->SetModel(int(model)); }

void ProgramLink::setTraceHandler(std::function<void(const QString&)> handler) {
    if (!handler) {
        m_comm->OnTrace = nullptr;
        return;
    }
    m_comm->OnTrace = [handler = std::move(handler)](TZkNetComm*, const QString& text) { handler(text); };
}
