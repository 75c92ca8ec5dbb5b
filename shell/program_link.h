#pragma once

// The program's link object: the communicator of the link library behind the main window's
// narrow view of it. The main window owns it for the whole run.

#include "link/net_comm_vexa.h"
#include "shell/collaborators.h"

#include <memory>

class ProgramLink final : public LinkObject {
public:
    // The remembered programming password reaches the communicator at once.
    ProgramLink(QObject* owner, const QString& rememberedPassword);
    ~ProgramLink() override;

    TZkNetCommVexa* netComm() override { return m_comm; }
    void setSettings(const QByteArray& settings) override;
    void setDriveKind(int kind) override;
    void setModel(TZkModel model) override;
    void setTraceHandler(std::function<void(const QString&)> handler) override;

private:
    // Owned here; the QObject owner only keeps it in the main window's tree.
    TZkNetCommVexa* m_comm;
};
