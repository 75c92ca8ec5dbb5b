#pragma once

// The program's link object: the communicator of the link library behind the main window's
// narrow view of it. The main window owns it for the whole run; the communicator belongs to it
// alone (no QObject parent), so it goes exactly when the link object does.

#include "link/net_comm_vexa.h"
#include "shell/collaborators.h"

#include <memory>

class ProgramLink final : public LinkObject {
public:
    // The remembered programming password reaches the communicator at once.
    explicit ProgramLink(const QString& rememberedPassword);
    ~ProgramLink() override;

    TZkNetCommVexa* netComm() override { return m_comm.get(); }
    void setSettings(const QByteArray& settings) override;
    void setDriveKind(int kind) override;
    void setModel(TZkModel model) override;
    void setTraceHandler(std::function<void(const QString&)> handler) override;

private:
    std::unique_ptr<TZkNetCommVexa> m_comm;
};
